/*
 * Finds out what a file of the medium becomes by actually expanding it, loading it or reading its
 * version, and returns codes and values instead of findings. ProbeSource leaves its expanded copy
 * behind so that DecideSystemCopy can read a version from it, with ReadInstalledFile supplying the
 * installed side. CheckArchive may be called only once LoadMediumExtractor has reached
 * EXTRACTOR_READY, and UnloadMediumExtractor releases the library afterwards.
 */
#include "medium_probe.h"

#include <string.h>

#include "expand/expand_file.h"
#include "expand/source_header.h"
#include "paths/path_ops.h"
#include "sysdll/version_rule.h"

#define CHECK_MODE 0
#define CHECK_RESERVED 0

// Gives 0 when the file does not open, so a 0 from here does not prove an empty file.
static DWORD PlainSize(LPCSTR path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD size = GetFileSize(file, NULL);
    CloseHandle(file);
    return size;
}

int ProbeSource(LPCSTR sourcePath, LPCSTR scratchPath, DWORD* size, LONG* copied)
{
    DWORD named = 0;
    // A damaged header ends the probe before LZ32 runs: no scratch file is made, and `*size` and
    // `*copied` keep the caller's values.
    int header = ReadSourceHeader(sourcePath, &named);
    if (header == SOURCE_DAMAGED)
        return PROBE_DAMAGED;

    OFSTRUCT openBuffer;
    ZeroMemory(&openBuffer, sizeof(openBuffer));
    openBuffer.cBytes = sizeof(openBuffer);
    CHAR source[MAX_PATH];
    CHAR scratch[MAX_PATH];
    lstrcpyA(source, sourcePath);
    lstrcpyA(scratch, scratchPath);
    INT in = LZOpenFileA(source, &openBuffer, OF_READ);
    // The scratch file is created only once the source is open. If either open fails, `*copied`
    // gets a negative LZERROR code, which the tests below treat like a failed copy.
    INT out = in >= 0 ? LZOpenFileA(scratch, &openBuffer, OF_CREATE | OF_WRITE) : -1;
    *copied = in >= 0 && out >= 0 ? LZCopy(in, out) : LZERROR_BADINHANDLE;
    if (in >= 0)
        LZClose(in);
    if (out >= 0)
        LZClose(out);
    // Tested before any verdict on the source, because a scratch file that cannot be written says
    // nothing about the source.
    if (in >= 0 && (out < 0 || *copied == LZERROR_WRITE))
        return PROBE_SCRATCH_FAILED;

    // An uncompressed source stays PROBE_PLAIN even when LZCopy fails; its size is then taken from
    // the file itself.
    if (header == SOURCE_NOT_COMPRESSED) {
        *size = *copied >= 0 ? (DWORD)*copied : PlainSize(sourcePath);
        return PROBE_PLAIN;
    }
    // The tool's own test: fewer bytes than the header names is damage.
    if (*copied < 0 || IsDamagedSource(sourcePath, *copied)) {
        *size = named;
        // With a header naming 5000 bytes and 4200 expanded, `*size` is 5000 and `*copied` 4200,
        // so the caller has both numbers.
        return PROBE_SHORT;
    }
    *size = (DWORD)*copied;
    return PROBE_SZDD;
}

// A library this build cannot load by its format: natively a PE file ("MZ"),
// on Windows an ELF one.
static bool IsOtherBuildLibrary(LPCSTR path)
{
#ifdef _WIN32
    // Split in two because a hex escape takes every hex digit after it, and the E of "ELF" is one.
    static const char kOther[] =
        "\x7f"
        "ELF";
#else
    static const char kOther[] = "MZ";
#endif
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // One less than the literal's array, to leave out its ending NUL: two bytes for "MZ".
    char magic[sizeof(kOther) - 1];
    DWORD got = 0;
    // The count is compared first, so a file shorter than the magic is never matched against
    // unread bytes.
    bool other = ReadFile(file, magic, sizeof(magic), &got, NULL) && got == sizeof(magic) &&
                 memcmp(magic, kOther, sizeof(magic)) == 0;
    CloseHandle(file);
    return other;
}

// The state is set to the failure that the next step could end in, so each early return leaves the
// right one. With EXTRACTOR_NO_ENTRY the module is still loaded and needs UnloadMediumExtractor.
void LoadMediumExtractor(LPCSTR mediumDir, LPCSTR libraryName, LPCSTR copyDir,
                         MediumExtractor& extractor)
{
    extractor.state = EXTRACTOR_MISSING;
    extractor.module = NULL;
    extractor.entryPoint = NULL;

    CHAR onMedium[MAX_PATH];
    CHAR copy[MAX_PATH];
    if (!BuildFilePath(onMedium, mediumDir, libraryName) ||
        !BuildFilePath(copy, copyDir, libraryName) || !CopyFileA(onMedium, copy, FALSE))
        return;

    extractor.state = IsOtherBuildLibrary(copy) ? EXTRACTOR_OTHER_BUILD : EXTRACTOR_NOT_LOADED;
    if (extractor.state == EXTRACTOR_OTHER_BUILD)
        return;
#ifdef _WIN32
    // A library that does not load is a finding, not a box of Windows' own.
    UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    extractor.module = LoadLibraryA(copy);
    // The error mode belongs to the whole process, so the earlier one is restored at once.
    SetErrorMode(errorMode);
#else
    extractor.module = LoadLibraryA(copy);
#endif
    if (extractor.module == NULL)
        return;
    extractor.entryPoint =
        (ZKEXTRACTFILE)(void*)GetProcAddress(extractor.module, EXTRACTOR_ENTRY_NAME);
    extractor.state = extractor.entryPoint != NULL ? EXTRACTOR_READY : EXTRACTOR_NO_ENTRY;
}

void UnloadMediumExtractor(MediumExtractor& extractor)
{
    // Both pointers are cleared below, so a second call, or one after a failed load, frees
    // nothing.
    if (extractor.module != NULL)
        FreeLibrary(extractor.module);
    extractor.module = NULL;
    extractor.entryPoint = NULL;
}

LONG CheckArchive(const MediumExtractor& extractor, LPCSTR mediumDir, LPCSTR outDir,
                  LPCSTR sourceName)
{
    return extractor.entryPoint(NULL, mediumDir, outDir, sourceName, CHECK_RESERVED, CHECK_MODE);
}

// The installed side of ShouldReplace: found by FindFirstFileA, then its
// version record.
void ReadInstalledFile(LPCSTR installedFile, InstalledFile& out)
{
    out.version = 0;
    out.hasVersion = FALSE;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(installedFile, &found);
    out.exists = search != INVALID_HANDLE_VALUE;
    if (!out.exists)
        return;
    FindClose(search);
    // This field holds only major and minor: 6.42 is 0x0006002A, and two files that differ only in
    // the build number look the same.
    out.hasVersion = GetFixedVersionField(installedFile, VERSION_FILE_MS, &out.version) != 0;
}

// The rule of ShouldReplace, reading the new copy's version for the report
// also where the rule does not need it, and without the attribute change
// that prepares the installed file for the copy.
void DecideSystemCopy(LPCSTR newCopy, const InstalledFile& installed, SystemDecision& out)
{
    out.newVersion = 0;
    out.newHasVersion = GetFixedVersionField(newCopy, VERSION_FILE_MS, &out.newVersion) != 0;
    out.installedHasVersion = installed.hasVersion;
    out.installedVersion = installed.hasVersion ? installed.version : 0;
    // Absence is tested first: ReadInstalledFile also sets hasVersion to FALSE for a missing file,
    // which the next test would turn into DECISION_REPLACE.
    if (!installed.exists)
        out.decision = DECISION_NEW;
    else if (!installed.hasVersion || NewVersionWins(installed.version, out.newVersion))
        out.decision = DECISION_REPLACE;
    else
        out.decision = DECISION_KEEP;
}
