// ZADIVEVU.DLL: unpacks an LSZ archive into a directory. It reaches files
// and the user only through Win32 calls, so the same source runs as a
// Windows DLL and, natively, over the setup tool's own Win32 layer.
//
// LONG ZKExtractFile(owner, sourceDir, destDir, sourceName, reserved, mode)
//   owner       owner window of the failure box (may be null)
//   sourceDir   directory of the archive; a backslash is added where missing
//   destDir     directory that receives every member under its own name
//   sourceName  the archive's file name in sourceDir
//   reserved    must be 0
//   mode        1 extracts, overwriting files of the same names; 0 only
//               checks the archive and writes nothing
// Returns 1 on success. On failure it shows one box of its own under the
// caption "Extractor" and returns 0. The whole archive (names, sizes,
// checksums, its end) is checked before the first file is written, so a
// damaged or hostile archive leaves nothing behind; and the members are
// written under temporary names and renamed into place only once all of them
// are written, so a full disk or a file in the way leaves every file of the
// destination as it was.
#include "archive_reader.h"
#include "extract_failure.h"
#include "winrules/win_names.h"

#ifdef _WIN32
#define ZK_EXPORT extern "C" __declspec(dllexport)
#else
#define ZK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#define ZK_MODE_CHECK 0
#define ZK_MODE_EXTRACT 1

// Members are written under "LSZ<hex>.tmp" first.
#define ZK_TEMP_PREFIX "LSZ"

namespace {

HANDLE OpenArchive(LPCSTR path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

// The first pass: the table and every member's bytes, read and checked.
ArchiveProblem CheckArchive(LPCSTR archivePath, ArchiveTable& table, DWORD* badMember)
{
    HANDLE archive = OpenArchive(archivePath);
    if (archive == INVALID_HANDLE_VALUE)
        return ARCHIVE_CANNOT_OPEN;
    ArchiveProblem problem = ReadArchiveTable(archive, table, badMember);
    for (DWORD i = 0; problem == ARCHIVE_OK && i < table.count; ++i) {
        *badMember = i;
        problem = CopyMemberData(archive, table.members[i], INVALID_HANDLE_VALUE);
    }
    if (problem == ARCHIVE_OK)
        problem = CheckArchiveEnd(archive);
    CloseHandle(archive);
    return problem;
}

// Every output path fits and none of them is the archive itself.
ArchiveProblem CheckOutputPaths(LPCSTR archivePath, LPCSTR destDir, const ArchiveTable& table,
                                DWORD* badMember)
{
    for (DWORD i = 0; i < table.count; ++i) {
        *badMember = i;
        CHAR outPath[MAX_PATH];
        if (!JoinWindowsPath(outPath, MAX_PATH, destDir, table.members[i].name))
            return ARCHIVE_PATH_TOO_LONG;
        if (lstrcmpiA(outPath, archivePath) == 0)
            return ARCHIVE_OVERWRITES_ITSELF;
    }
    return ARCHIVE_OK;
}

// Every member's own name is free, or holds a file that may be replaced:
// one that opens for writing (not read-only, no folder, no loaded library).
// Opened without truncating, so the file stays as it is.
ArchiveProblem CheckTargetsReplaceable(LPCSTR destDir, const ArchiveTable& table, DWORD* badMember,
                                       CHAR (&outPath)[MAX_PATH])
{
    for (DWORD i = 0; i < table.count; ++i) {
        *badMember = i;
        JoinWindowsPath(outPath, MAX_PATH, destDir, table.members[i].name);
        if (GetFileAttributesA(outPath) == INVALID_FILE_ATTRIBUTES)
            continue;
        HANDLE existing = CreateFileA(outPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (existing == INVALID_HANDLE_VALUE)
            return ARCHIVE_WRITE_FAILED;
        CloseHandle(existing);
    }
    return ARCHIVE_OK;
}

// The temporary files of one extraction, one for each member written so far.
struct TempFiles {
    DWORD count;
    CHAR paths[LSZ_MAX_MEMBERS][MAX_PATH];
};

void RemoveTempFiles(TempFiles& temps, DWORD from)
{
    for (DWORD i = from; i < temps.count; ++i)
        DeleteFileA(temps.paths[i]);
    temps.count = 0;
}

// The second pass: the archive read again and each member written into a
// temporary file of the destination. The archive must still be the one the
// first pass checked. On failure every temporary file is removed.
ArchiveProblem WriteTempFiles(LPCSTR archivePath, LPCSTR destDir, const ArchiveTable& checked,
                              TempFiles& temps, DWORD* badMember, CHAR (&outPath)[MAX_PATH])
{
    static ArchiveTable again;  // one call at a time: the tool is single-threaded
    HANDLE archive = OpenArchive(archivePath);
    if (archive == INVALID_HANDLE_VALUE)
        return ARCHIVE_CANNOT_OPEN;
    ArchiveProblem problem = ReadArchiveTable(archive, again, badMember);
    if (problem != ARCHIVE_OK || again.count != checked.count || again.tableCrc != checked.tableCrc)
        problem = ARCHIVE_CHANGED;
    for (DWORD i = 0; problem == ARCHIVE_OK && i < checked.count; ++i) {
        *badMember = i;
        JoinWindowsPath(outPath, MAX_PATH, destDir, checked.members[i].name);
        if (GetTempFileNameA(destDir, ZK_TEMP_PREFIX, 0, temps.paths[i]) == 0) {
            problem = ARCHIVE_WRITE_FAILED;
            break;
        }
        temps.count = i + 1;
        HANDLE out = CreateFileA(temps.paths[i], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
        if (out == INVALID_HANDLE_VALUE) {
            problem = ARCHIVE_WRITE_FAILED;
            break;
        }
        problem = CopyMemberData(archive, checked.members[i], out);
        if (!CloseHandle(out) && problem == ARCHIVE_OK)
            problem = ARCHIVE_WRITE_FAILED;
        if (problem != ARCHIVE_OK && problem != ARCHIVE_WRITE_FAILED)
            problem = ARCHIVE_CHANGED;
    }
    CloseHandle(archive);
    if (problem != ARCHIVE_OK)
        RemoveTempFiles(temps, 0);
    return problem;
}

// The last step: each temporary file renamed over its member's name, each in
// one step. Only a file that changed since CheckTargetsReplaceable can stop
// it; the members before it are then in place and the rest is removed.
ArchiveProblem RenameIntoPlace(LPCSTR destDir, const ArchiveTable& checked, TempFiles& temps,
                               DWORD* badMember, CHAR (&outPath)[MAX_PATH])
{
    for (DWORD i = 0; i < temps.count; ++i) {
        *badMember = i;
        JoinWindowsPath(outPath, MAX_PATH, destDir, checked.members[i].name);
        if (!MoveFileExA(temps.paths[i], outPath, MOVEFILE_REPLACE_EXISTING)) {
            RemoveTempFiles(temps, i);
            return ARCHIVE_REPLACE_FAILED;
        }
    }
    temps.count = 0;
    return ARCHIVE_OK;
}

// Writes every member, all or nothing: each into a temporary file first, and
// only once all of them are written, renamed into place.
ArchiveProblem WriteMembers(LPCSTR archivePath, LPCSTR destDir, const ArchiveTable& checked,
                            DWORD* badMember, CHAR (&outPath)[MAX_PATH])
{
    static TempFiles temps;  // 66 KiB: kept off the caller's stack
    temps.count = 0;
    ArchiveProblem problem = CheckTargetsReplaceable(destDir, checked, badMember, outPath);
    if (problem == ARCHIVE_OK)
        problem = WriteTempFiles(archivePath, destDir, checked, temps, badMember, outPath);
    if (problem == ARCHIVE_OK)
        problem = RenameIntoPlace(destDir, checked, temps, badMember, outPath);
    return problem;
}

}  // namespace

ZK_EXPORT LONG WINAPI ZKExtractFile(HWND owner, LPCSTR sourceDir, LPCSTR destDir, LPCSTR sourceName,
                                    LONG reserved, LONG mode)
{
    static ArchiveTable table;  // 18 KiB: kept off the caller's stack
    FailureSubject subject = {sourceName, NULL, NULL};
    if (sourceDir == NULL || destDir == NULL || sourceName == NULL || reserved != 0 ||
        (mode != ZK_MODE_CHECK && mode != ZK_MODE_EXTRACT)) {
        ShowExtractFailure(owner, ARCHIVE_BAD_CALL, subject);
        return 0;
    }

    CHAR archivePath[MAX_PATH];
    if (!JoinWindowsPath(archivePath, MAX_PATH, sourceDir, sourceName)) {
        ShowExtractFailure(owner, ARCHIVE_PATH_TOO_LONG, subject);
        return 0;
    }
    subject.archivePath = archivePath;

    table.count = 0;
    DWORD badMember = 0;
    CHAR outPath[MAX_PATH] = "";
    ArchiveProblem problem = CheckArchive(archivePath, table, &badMember);
    if (problem == ARCHIVE_OK)
        problem = CheckOutputPaths(archivePath, destDir, table, &badMember);
    if (problem == ARCHIVE_OK && mode == ZK_MODE_EXTRACT)
        problem = WriteMembers(archivePath, destDir, table, &badMember, outPath);
    if (problem == ARCHIVE_OK)
        return 1;

    if (ProblemNamesMember(problem) && badMember < table.count)
        subject.memberName = table.members[badMember].name;
    subject.outputPath = outPath;
    ShowExtractFailure(owner, problem, subject);
    return 0;
}
