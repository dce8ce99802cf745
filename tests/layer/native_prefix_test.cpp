// The native layer's own side: the prefix it lays out, drives as links or
// folders, the drive chosen for a host path, and the box log. Nothing here
// has a counterpart on Windows.
#include <stdlib.h>
#include <unistd.h>

#include "fault_plan.h"
#include "layer_test_support.h"
#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"

namespace {

namespace fs = std::filesystem;
using layer_test::Found;
using layer_test::ScratchDir;

fs::path Prefix()
{
    return fs::path(layer::PrefixDir());
}

// A drive letter mapped for one test, to a link or to a folder of its own.
class ExtraDrive {
public:
    ExtraDrive(char letter, const fs::path& target) : device_(Device(letter))
    {
        fs::create_directory_symlink(target, device_);
    }
    explicit ExtraDrive(char letter) : device_(Device(letter)) { fs::create_directory(device_); }
    ~ExtraDrive()
    {
        std::error_code ignored;
        if (fs::is_symlink(device_))
            fs::remove(device_, ignored);
        else
            fs::remove_all(device_, ignored);
    }
    const fs::path& Host() const { return device_; }

private:
    static fs::path Device(char letter)
    {
        return Prefix() / "dosdevices" / (std::string(1, letter) + ":");
    }
    fs::path device_;
};

TEST(Prefix, MissingDrivesAndSystemFolderAreMade)
{
    // The test prefix starts with drive M: only.
    EXPECT_EQ(Prefix(), fs::path(getenv("WINEPREFIX")));
    EXPECT_EQ(fs::read_symlink(Prefix() / "dosdevices/c:"), fs::path("../drive_c"));
    EXPECT_EQ(fs::read_symlink(Prefix() / "dosdevices/z:"), fs::path("/"));
    EXPECT_TRUE(fs::is_directory(Prefix() / "drive_c/windows/system32"));
    EXPECT_TRUE(fs::is_symlink(Prefix() / "dosdevices/m:"));  // left as it was
}

TEST(Prefix, DrivesResolveThroughDosdevices)
{
    ExtraDrive folderDrive('n');
    std::ofstream(folderDrive.Host() / "Inside.txt") << "n";
    struct Case {
        const char* win;
        bool found;
        std::string host;
    } cases[] = {
        {"N:\\inside.TXT", true, (folderDrive.Host() / "Inside.txt").string()},
        {"n:/Inside.txt", true, (folderDrive.Host() / "Inside.txt").string()},
        {"C:\\WINDOWS\\System32", true, (Prefix() / "dosdevices/c:/windows/system32").string()},
        {"Z:\\", true, (Prefix() / "dosdevices/z:").string()},
        {"Q:\\any.txt", false, ""},  // no such drive
        {"\\\\server\\share\\f", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.win);
        std::string host;
        DWORD error = 0;
        ASSERT_EQ(layer::ToHostPath(c.win, layer::Lookup::Existing, host, &error), c.found);
        if (c.found)
            EXPECT_TRUE(fs::equivalent(host, c.host)) << host;
        else
            EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
    }
}

TEST(Prefix, ReservedCharactersAreNoName)
{
    ScratchDir dir;
    for (const char* name : {"a<b", "a>b", "a|b", "a\"b", "a*b", "a?b", "a:b"}) {
        SCOPED_TRACE(name);
        std::string host;
        DWORD error = 0;
        EXPECT_FALSE(
            layer::ToHostPath(dir.Win(name).c_str(), layer::Lookup::MayCreate, host, &error));
        EXPECT_EQ(error, (DWORD)ERROR_INVALID_NAME);
    }
}

// A host path belongs to the drive with the longest target that holds it.
TEST(Prefix, HostPathGoesToTheClosestDrive)
{
    ScratchDir dir;
    dir.MakeSubdir("medium/disk1");
    ExtraDrive medium('n', dir.Host("medium"));
    struct Case {
        fs::path host;
        std::string win;
    } cases[] = {
        {dir.Host("medium/disk1/Setup.Lst"), "N:\\disk1\\Setup.Lst"},
        {dir.Host("medium"), "N:\\"},
        {dir.Host("other.txt"), dir.Win("other.txt")},  // M:
        {Prefix() / "drive_c/windows", "C:\\windows"},
        {"/usr/bin", "Z:\\usr\\bin"},
        {"/", "Z:\\"},
        {dir.Host() / u8"caf\u00e9", dir.Win("caf\xE9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.string());
        EXPECT_EQ(layer::ToWinPath(c.host.string()), c.win);
    }
}

TEST(Prefix, ModuleFileNameIsOnTheDriveOfTheProgramsFolder)
{
    fs::path self = fs::read_symlink("/proc/self/exe");
    CHAR name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, name, MAX_PATH), 0u);
    std::string onZ = "Z:" + self.string();
    for (char& c : onZ)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(std::string(name), onZ);

    ExtraDrive medium('n', self.parent_path());
    DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    EXPECT_EQ(std::string(name), "N:\\" + self.filename().string());
    EXPECT_EQ(length, self.filename().string().size() + 3);

    // Cut to the buffer, NUL-terminated.
    CHAR small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), sizeof(small));
    EXPECT_STREQ(small, std::string(name).substr(0, 4).c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

// ---- Message boxes ----------------------------------------------------------

void RunShell(const std::string& command)
{
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

// Folders one (holding A.TXT) and two (holding B.TXT), for a drive to lead
// to either.
void MakeTwoTargets(const ScratchDir& dir)
{
    dir.MakeSubdir("one");
    dir.MakeSubdir("two");
    dir.Write("one/A.TXT", "a");
    dir.Write("two/B.TXT", "b");
}

// Another process points a drive elsewhere between two calls: the layer's
// view of the drive links follows.
TEST(Prefix, DriveLinkChangedByAnotherProcess)
{
    ScratchDir dir;
    MakeTwoTargets(dir);
    ExtraDrive drive('n', dir.Host("one"));
    EXPECT_TRUE(Found("N:\\a.txt"));
    EXPECT_FALSE(Found("N:\\b.txt"));
    EXPECT_EQ(layer::ToWinPath(dir.Host("one")), "N:\\");

    RunShell("ln -sfn '" + dir.Host("two").string() + "' '" + drive.Host().string() + "'");
    EXPECT_FALSE(Found("N:\\a.txt"));
    EXPECT_TRUE(Found("N:\\B.TXT"));
    EXPECT_EQ(layer::ToWinPath(dir.Host("two")), "N:\\");
    EXPECT_EQ(layer::ToWinPath(dir.Host("one")), dir.Win("one"));
}

// The same before the folder index starts (a child of its own starts with
// no inotify descriptor, so the links are read at each lookup), at the
// lookup that starts it, and once the drives are watched.
TEST(Prefix, DriveLinkChangedBeforeAndAfterTheIndexStarts)
{
    ScratchDir dir;
    MakeTwoTargets(dir);
    ExtraDrive drive('n', dir.Host("one"));
    EXPECT_TRUE(Found("N:\\a.txt"));  // the fork handlers in place
    std::string seen = layer_test::InChild([&] {
        test_support::SeamGuard guard;
        std::string said;
        for (unsigned lookup = 0; lookup < 2 * layer::kIndexAtLookup; ++lookup) {
            std::string target = dir.Host(lookup % 2 ? "two" : "one").string();
            RunShell("ln -sfn '" + target + "' '" + drive.Host().string() + "'");
            said += Found("N:\\A.TXT") ? "a" : "";
            said += Found("N:\\b.txt") ? "b" : "";
        }
        return said + ", descriptors " +
               std::to_string(fault_seam::CallsMade(fault_seam::kInotifyInit1));
    });
    EXPECT_EQ(seen, "ababab, descriptors 1");
}

// A folder reached through a link (a drive's root, or a link inside a
// folder) is swapped by another process renaming a folder above its target:
// nothing inside the folder changed, yet the link now leads to another one.
TEST(Prefix, FolderBehindALinkSwappedFromAbove)
{
    ScratchDir dir;
    dir.MakeSubdir("real/inner");
    dir.Write("real/inner/X.TXT", "x");
    dir.MakeSubdir("tree");
    fs::create_directory_symlink(dir.Host("real/inner"), dir.Host("tree/Link"));
    ExtraDrive drive('n', dir.Host("real/inner"));
    EXPECT_TRUE(Found(dir.Win("tree\\link\\x.txt")));
    EXPECT_TRUE(Found("N:\\X.TXT"));

    const std::string real = dir.Host("real").string();
    RunShell("mv '" + real + "' '" + real + ".old' && mkdir -p '" + real + "/inner' && touch '" +
             real + "/inner/Y.TXT'");
    EXPECT_FALSE(Found(dir.Win("tree\\link\\x.txt")));
    EXPECT_TRUE(Found(dir.Win("TREE\\LINK\\Y.TXT")));
    EXPECT_FALSE(Found("N:\\X.TXT"));
    EXPECT_TRUE(Found("N:\\y.txt"));
}

// A drive's root is not looked at again at each lookup: the way to it is
// watched instead, so that another process moving or removing its target,
// a folder above that, or a link the way leads through, is seen all the
// same. Each case swaps the folder behind the drive for one holding Y.TXT.
TEST(Prefix, DriveRootWatchedNotCheckedAtEachLookup)
{
    struct Case {
        const char* name;
        const char* target;  // the drive link's, in the scratch folder; top/hop is a link to real
        const char* swap;    // shell commands, run there
    } cases[] = {
        {"its target moved away", "top/real/inner",
         "mv top/real/inner old && mkdir top/real/inner"},
        {"its target removed", "top/real/inner", "rm -r top/real/inner && mkdir top/real/inner"},
        {"the folder above moved", "top/real/inner", "mv top/real old && mkdir -p top/real/inner"},
        {"a folder two above moved", "top/real/inner", "mv top old && mkdir -p top/real/inner"},
        {"through a link, its target moved away", "top/hop/inner",
         "mv top/real/inner old && mkdir top/real/inner"},
        {"a link on the way re-pointed", "top/hop/inner",
         "mkdir -p top/other/inner && ln -sfn other top/hop"},
        {"a link on the way made a folder", "top/hop/inner",
         "rm top/hop && mkdir -p top/hop/inner"},
        {"the folder of a link on the way moved", "top/hop/inner",
         "mv top old && mkdir -p top/real/inner && ln -s real top/hop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.MakeSubdir("top/real/inner");
        dir.Write("top/real/inner/X.TXT", "x");
        fs::create_directory_symlink("real", dir.Host("top/hop"));
        std::error_code ignored;
        fs::path host = fs::canonical(dir.Host(), ignored);
        ExtraDrive drive('n', host / c.target);
        // The drive's root is indexed at its kIndexAtLookup-th lookup; the
        // next reads the links again, as they are watched only from then.
        for (unsigned lookup = 0; lookup <= layer::kIndexAtLookup; ++lookup)
            EXPECT_TRUE(Found("N:\\X.TXT"));
        {
            test_support::SeamGuard guard;
            EXPECT_TRUE(Found("N:\\x.txt"));
            EXPECT_EQ(fault_seam::CallsMade(fault_seam::kStat), 1u)
                << "the drive's root looked at again (or more than the file itself)";
        }
        RunShell("cd '" + host.string() + "' && " + c.swap + " && touch " + c.target + "/Y.TXT");
        EXPECT_FALSE(Found("N:\\X.TXT"));
        EXPECT_TRUE(Found("N:\\y.txt"));
    }
}

class BoxLog : public testing::Test {
protected:
    BoxLog() { setenv("LSTINST_BOXLOG", log_.Host("boxes.jsonl").c_str(), 1); }
    ~BoxLog() override { unsetenv("LSTINST_BOXLOG"); }
    std::string Log() const { return log_.Read("boxes.jsonl"); }
    ScratchDir log_;
};

TEST_F(BoxLog, EachBoxIsOneJsonLine)
{
    struct Case {
        const char* text;
        const char* caption;
        UINT style;
        std::string line;
    } cases[] = {
        {"No LST file specified", "Error", 0,
         R"({"kind":"box","caption":"Error","text":"No LST file specified","style":0})"},
        {"say \"M:\\DIR\\\"\nnow", "Q\"", MB_ICONWARNING,
         R"({"kind":"box","caption":"Q\"","text":"say \"M:\\DIR\\\"\nnow","style":48})"},
        {"caf\xE9 \x80\t\x01", "\xC9", MB_OK,
         "{\"kind\":\"box\",\"caption\":\"\u00c9\",\"text\":\"caf\u00e9 \u20ac\\t\\u0001\","
         "\"style\":0}"},
        {nullptr, nullptr, 0, R"({"kind":"box","caption":"","text":"","style":0})"},
    };
    std::string expected;
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.style), IDOK);
        expected += c.line + "\n";
    }
    EXPECT_EQ(Log(), expected);
}

TEST_F(BoxLog, BoxIsDrawnOnStandardError)
{
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "Failed to copy MFC DLLs", "Error", MB_ICONWARNING);
    std::string drawn = testing::internal::GetCapturedStderr();
    for (const char* part : {"Error", "Warning", "Failed to copy MFC DLLs", "[OK]"})
        EXPECT_NE(drawn.find(part), std::string::npos) << part << " missing in " << drawn;
}

}  // namespace
