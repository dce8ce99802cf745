// Lookups stay right while folders change between two calls, on both builds:
// changes made by another process (a shell natively, cmd.exe on Windows) at
// once after a call, within the same tick of the file system's clock, and
// the layer's own creates, deletes and copies.
#include <stdlib.h>

#include <vector>

#include "layer_test_support.h"

namespace {

namespace fs = std::filesystem;
using layer_test::File;
using layer_test::Found;
using layer_test::HostNames;
using layer_test::PutInPlace;
using layer_test::ReadThrough;
using layer_test::ScratchDir;

struct Change {
    enum Kind { AddFile, AddFolder, Remove, RemoveFolder, Rename } kind;
    fs::path from;
    fs::path to;
};

Change AddFile(const fs::path& path)
{
    return {Change::AddFile, path, fs::path()};
}
Change AddFolder(const fs::path& path)
{
    return {Change::AddFolder, path, fs::path()};
}
Change Remove(const fs::path& path)
{
    return {Change::Remove, path, fs::path()};
}
Change RemoveFolder(const fs::path& path)
{
    return {Change::RemoveFolder, path, fs::path()};
}
Change Rename(const fs::path& from, const fs::path& to)
{
    return {Change::Rename, from, to};
}

std::string Quoted(const fs::path& path)
{
#ifdef _WIN32
    return "\"" + fs::path(path).make_preferred().string() + "\"";  // '/' starts a switch
#else
    return "'" + path.string() + "'";
#endif
}

// Makes the changes in one process of their own, as another program would
// between two calls of the layer.
void ChangeInAnotherProcess(const std::vector<Change>& changes)
{
    std::string command;
    for (const Change& c : changes) {
        if (!command.empty())
            command += " && ";
#ifdef _WIN32
        switch (c.kind) {
        case Change::AddFile: command += "type nul > " + Quoted(c.from); break;
        case Change::AddFolder: command += "mkdir " + Quoted(c.from); break;
        case Change::Remove: command += "del " + Quoted(c.from); break;
        case Change::RemoveFolder: command += "rmdir /s /q " + Quoted(c.from); break;
        case Change::Rename:
            command += "move " + Quoted(c.from) + " " + Quoted(c.to) + " >nul";
            break;
        }
#else
        switch (c.kind) {
        case Change::AddFile: command += "touch " + Quoted(c.from); break;
        case Change::AddFolder: command += "mkdir " + Quoted(c.from); break;
        case Change::Remove: command += "rm " + Quoted(c.from); break;
        case Change::RemoveFolder: command += "rm -r " + Quoted(c.from); break;
        case Change::Rename: command += "mv " + Quoted(c.from) + " " + Quoted(c.to); break;
        }
#endif
    }
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

class FolderChanges : public testing::Test {
protected:
    FolderChanges()
    {
        dir_.MakeSubdir("Sub");
        dir_.Write("Sub/Old.txt", "old");
    }
    // Each name, looked up in another spelling, is there or not.
    void ExpectFound(const std::vector<std::pair<std::string, bool>>& names)
    {
        for (const auto& [name, there] : names)
            EXPECT_EQ(Found(dir_.Win(name)), there) << name;
    }
    ScratchDir dir_;
};

TEST_F(FolderChanges, AnotherProcessAddsRemovesAndRenames)
{
    ExpectFound({{"SUB\\OLD.TXT", true}, {"sub\\new.txt", false}});

    ChangeInAnotherProcess({AddFile(dir_.Host("Sub/New.Txt"))});
    ExpectFound({{"SUB\\NEW.TXT", true}, {"Sub\\old.TXT", true}});
    {
        // Another spelling opens the file that is there: no second file.
        File again(dir_.Win("sub\\NEW.txt"), GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_EQ(again.error(), (DWORD)ERROR_ALREADY_EXISTS);
    }
    EXPECT_EQ(HostNames(dir_.Host("Sub")), (std::set<std::string>{"New.Txt", "Old.txt"}));

    ChangeInAnotherProcess({Rename(dir_.Host("Sub/Old.txt"), dir_.Host("Sub/Renamed.TXT")),
                            Remove(dir_.Host("Sub/New.Txt"))});
    ExpectFound({{"Sub\\OLD.txt", false}, {"SUB\\renamed.txt", true}, {"sub\\NEW.TXT", false}});
    {
        File made(dir_.Win("Sub\\new.txt"), GENERIC_WRITE, CREATE_NEW);
        EXPECT_TRUE(made.ok()) << "error " << made.error();
    }
    EXPECT_EQ(HostNames(dir_.Host("Sub")), (std::set<std::string>{"Renamed.TXT", "new.txt"}));

    // The folder itself moves away and another takes its name.
    ChangeInAnotherProcess({Rename(dir_.Host("Sub"), dir_.Host("Moved")),
                            AddFolder(dir_.Host("Sub")), AddFile(dir_.Host("Sub/Fresh.txt"))});
    ExpectFound({{"SUB\\RENAMED.TXT", false},
                 {"SUB\\FRESH.TXT", true},
                 {"moved\\renamed.txt", true},
                 {"MOVED\\NEW.TXT", true}});
}

// Files put in place, made and read in a folder, again and again, until
// another process replaces the folder: every call after goes to the folder
// that has its name now, and none to the one replaced.
TEST_F(FolderChanges, CallsAfterAFolderIsReplacedGoToTheNewOne)
{
    struct Case {
        const char* name;
        std::vector<Change> (*swap)(const fs::path& top);
    } cases[] = {
        {"removed and made again",
         [](const fs::path& top) {
             return std::vector<Change>{RemoveFolder(top / "Mid"), AddFolder(top / "Mid")};
         }},
        {"moved away and another made",
         [](const fs::path& top) {
             return std::vector<Change>{Rename(top / "Mid", top / "Old"), AddFolder(top / "Mid")};
         }},
        {"the folder above moved away and others made",
         [](const fs::path& top) {
             return std::vector<Change>{Rename(top, top.string() + "Old"), AddFolder(top),
                                        AddFolder(top / "Mid")};
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = "Top" + std::to_string(++number);
        dir_.MakeSubdir(top + "/Mid");
        const std::string mid = top + "\\MID";
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "A.TXT"})
            ASSERT_TRUE(PutInPlace(dir_.Win(mid), dir_.Win(mid + "\\" + name), name));
        ASSERT_EQ(ReadThrough(dir_.Win(mid + "\\a.txt")), "A.TXT");

        std::vector<Change> swap = c.swap(dir_.Host(top));
        swap.push_back(AddFile(dir_.Host(top + "/Mid/Theirs.txt")));
        ChangeInAnotherProcess(swap);
        EXPECT_TRUE(PutInPlace(dir_.Win(mid), dir_.Win(mid + "\\New.txt"), "new"));
        {
            File made(dir_.Win(mid + "\\Made.txt"), GENERIC_WRITE, CREATE_NEW);
            EXPECT_TRUE(made.ok()) << "error " << made.error();
        }
        EXPECT_EQ(ReadThrough(dir_.Win(mid + "\\THEIRS.TXT")), "");
        EXPECT_EQ(ReadThrough(dir_.Win(mid + "\\A.TXT")), "error 2");
        EXPECT_EQ(HostNames(dir_.Host(top + "/Mid")),
                  (std::set<std::string>{"Made.txt", "New.txt", "Theirs.txt"}));
    }
}

// A change made at once after the layer's own, in the same tick of the clock
// that stamps the folder's change time.
TEST_F(FolderChanges, AnotherProcessRightAfterTheLayersOwnChange)
{
    {
        File made(dir_.Win("Sub\\Quick.txt"), GENERIC_WRITE, CREATE_NEW);
        ASSERT_TRUE(made.ok()) << "error " << made.error();
    }
    ChangeInAnotherProcess({Rename(dir_.Host("Sub/Quick.txt"), dir_.Host("Sub/Slow.txt")),
                            AddFile(dir_.Host("Sub/Other.txt"))});
    ExpectFound({{"SUB\\QUICK.TXT", false}, {"SUB\\SLOW.TXT", true}, {"SUB\\OTHER.TXT", true}});

    ASSERT_TRUE(DeleteFileA(dir_.Win("sub\\slow.TXT").c_str()));
    ChangeInAnotherProcess({AddFile(dir_.Host("Sub/SLOW.txt"))});
    ExpectFound({{"Sub\\Slow.txt", true}});
    EXPECT_TRUE(dir_.Exists("Sub/SLOW.txt"));
}

TEST_F(FolderChanges, TheLayersOwnCreatesDeletesAndCopies)
{
    ExpectFound({{"SUB\\OLD.TXT", true}, {"SUB\\COPY.TXT", false}, {"SUB\\NEW\\X.TXT", false}});
    ASSERT_TRUE(
        CopyFileA(dir_.Win("Sub\\old.txt").c_str(), dir_.Win("Sub\\Copy.Txt").c_str(), TRUE));
    ASSERT_TRUE(CreateDirectoryA(dir_.Win("Sub\\New").c_str(), nullptr));
    {
        File made(dir_.Win("SUB\\NEW\\X.txt"), GENERIC_WRITE, CREATE_NEW);
        ASSERT_TRUE(made.ok()) << "error " << made.error();
    }
    ASSERT_TRUE(DeleteFileA(dir_.Win("SUB\\OLD.TXT").c_str()));
    ExpectFound({{"sub\\old.txt", false}, {"sub\\copy.txt", true}, {"sub\\new\\x.TXT", true}});
    EXPECT_EQ(HostNames(dir_.Host("Sub")), (std::set<std::string>{"Copy.Txt", "New"}));
    EXPECT_EQ(dir_.Read("Sub/Copy.Txt"), "old");
}

// Many names in one folder, made, removed and renamed by the layer and by
// another process in turn: each is found in another spelling while it is
// there, and only then.
TEST_F(FolderChanges, ManyNamesInOneFolder)
{
    const int kNames = 400;
    auto name = [](int i) { return "Sub\\Name" + std::to_string(i) + ".txt"; };
    auto other = [](int i) { return "SUB\\NAME" + std::to_string(i) + ".TXT"; };
    for (int i = 0; i < kNames; ++i) {
        File made(dir_.Win(name(i)), GENERIC_WRITE, CREATE_NEW);
        ASSERT_TRUE(made.ok()) << i << ": error " << made.error();
    }
    std::vector<Change> changes;
    for (int i = 0; i < kNames; ++i) {
        if (i % 3 == 0) {
            ASSERT_TRUE(DeleteFileA(dir_.Win(other(i)).c_str())) << i;
        } else if (i % 5 == 0) {
            changes.push_back(Remove(dir_.Host("Sub/Name" + std::to_string(i) + ".txt")));
        } else if (i % 7 == 0) {
            ASSERT_TRUE(MoveFileA(dir_.Win(other(i)).c_str(),
                                  dir_.Win("Sub\\Moved" + std::to_string(i) + ".txt").c_str()))
                << i;
        }
    }
    ChangeInAnotherProcess(changes);
    for (int i = kNames - 1; i >= 0; --i) {
        bool removed = i % 3 == 0 || i % 5 == 0;
        bool moved = !removed && i % 7 == 0;
        ExpectFound({{"sub\\name" + std::to_string(i) + ".TXT", !removed && !moved},
                     {"SUB\\MOVED" + std::to_string(i) + ".TXT", moved}});
    }
}

// More folders than the native layer keeps indexes of, each changed by
// another process after it was looked up.
TEST_F(FolderChanges, ManyFoldersInTurn)
{
    const int kFolders = 40;
    std::vector<Change> changes;
    for (int i = 0; i < kFolders; ++i) {
        std::string folder = "F" + std::to_string(i);
        dir_.MakeSubdir(folder);
        dir_.Write(folder + "/Name.txt", "x");
        ASSERT_TRUE(Found(dir_.Win(folder + "\\NAME.TXT"))) << folder;
        changes.push_back(
            Rename(dir_.Host(folder + "/Name.txt"), dir_.Host(folder + "/Other.txt")));
    }
    ChangeInAnotherProcess(changes);
    for (int i = kFolders - 1; i >= 0; --i) {
        std::string folder = "f" + std::to_string(i);
        ExpectFound({{folder + "\\name.txt", false}, {folder + "\\OTHER.TXT", true}});
    }
}

// A folder met for the first time, changed by another process before each
// lookup: the native layer answers its first lookups from the folder itself,
// lists it into an index at a later one and answers the rest from that, and
// each sees the change made just before it, a name added or removed.
TEST_F(FolderChanges, EachOfANewFoldersLookupsSeesAnotherProcesssChange)
{
    dir_.MakeSubdir("Fresh");
    auto host = [&](int i) { return dir_.Host("Fresh/Name" + std::to_string(i) + ".txt"); };
    for (int lookup = 1; lookup <= 8; ++lookup) {
        SCOPED_TRACE(lookup);
        bool adds = lookup % 2 == 1;  // then the next removes what it added
        int name = adds ? lookup : lookup - 1;
        ChangeInAnotherProcess({adds ? AddFile(host(name)) : Remove(host(name))});
        EXPECT_EQ(Found(dir_.Win("FRESH\\NAME" + std::to_string(name) + ".TXT")), adds);
    }
}

// The same folders looked up again and again, by the same spelling, while
// the folders on the way are renamed and replaced by another process and by
// the layer: each lookup goes where the folders lead now.
TEST_F(FolderChanges, TheWayThroughFoldersFollowsEachChangeToThem)
{
    dir_.MakeSubdir("Top");
    dir_.MakeSubdir("Top/Mid");
    dir_.Write("Top/Mid/File.txt", "x");
    for (int lookup = 0; lookup < 4; ++lookup)  // indexed, and the way known
        ASSERT_TRUE(Found(dir_.Win("TOP\\MID\\FILE.TXT")));

    ChangeInAnotherProcess({Rename(dir_.Host("Top/Mid"), dir_.Host("Top/Other"))});
    ExpectFound({{"TOP\\MID\\FILE.TXT", false}, {"TOP\\OTHER\\FILE.TXT", true}});

    ChangeInAnotherProcess(
        {AddFolder(dir_.Host("Top/Mid")), AddFile(dir_.Host("Top/Mid/New.txt"))});
    ExpectFound({{"TOP\\MID\\FILE.TXT", false}, {"TOP\\MID\\NEW.TXT", true}});

    ChangeInAnotherProcess({Rename(dir_.Host("Top"), dir_.Host("Moved"))});
    ExpectFound({{"TOP\\MID\\NEW.TXT", false},
                 {"TOP\\OTHER\\FILE.TXT", false},
                 {"MOVED\\MID\\NEW.TXT", true}});

    ASSERT_TRUE(MoveFileA(dir_.Win("moved\\mid").c_str(), dir_.Win("Moved\\Last").c_str()));
    ExpectFound({{"MOVED\\MID\\NEW.TXT", false}, {"MOVED\\LAST\\NEW.TXT", true}});
    ASSERT_TRUE(MoveFileA(dir_.Win("MOVED\\OTHER").c_str(), dir_.Win("Moved\\Mid").c_str()));
    ExpectFound({{"MOVED\\MID\\FILE.TXT", true}, {"MOVED\\OTHER\\FILE.TXT", false}});
}

#ifndef _WIN32
// A Linux folder may hold names that differ in letter case alone: a lookup
// takes the one of its own spelling once another process makes it, though
// the way went through the other before.
TEST_F(FolderChanges, AFolderOfTheWaysOwnSpellingMadeBesideIt)
{
    for (int lookup = 0; lookup < 4; ++lookup)
        ASSERT_TRUE(Found(dir_.Win("sub\\Old.txt")));
    ChangeInAnotherProcess({AddFolder(dir_.Host("sub")), AddFile(dir_.Host("sub/Own.txt"))});
    ExpectFound({{"sub\\Old.txt", false}, {"sub\\Own.txt", true}, {"Sub\\Old.txt", true}});
}
#endif

}  // namespace
