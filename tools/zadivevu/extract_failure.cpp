#include "extract_failure.h"

namespace {

// A message assembled in a fixed buffer; whatever does not fit is cut.
struct MessageText {
    CHAR text[768];
    int length;

    MessageText() : length(0) { text[0] = '\0'; }

    MessageText& Add(LPCSTR part)
    {
        for (; part != NULL && *part != '\0' && length < (int)sizeof(text) - 1; ++part)
            text[length++] = *part;
        text[length] = '\0';
        return *this;
    }

    // A member name from a hostile archive: control characters shown as '?'.
    MessageText& AddName(LPCSTR name)
    {
        for (; name != NULL && *name != '\0' && length < (int)sizeof(text) - 1; ++name)
            text[length++] = ((BYTE)*name < 0x20 || *name == 0x7F) ? '?' : *name;
        text[length] = '\0';
        return *this;
    }
};

void DescribeProblem(MessageText& m, ArchiveProblem problem, const FailureSubject& s)
{
    const char* kNothing = " Nothing was extracted.";
    switch (problem) {
    case ARCHIVE_CANNOT_OPEN: m.Add("Cannot open the archive ").Add(s.archivePath).Add("."); return;
    case ARCHIVE_NOT_LSZ: m.Add(s.archivePath).Add(" is not an LSZ archive.").Add(kNothing); return;
    case ARCHIVE_UNKNOWN_VERSION:
        m.Add(s.archivePath)
            .Add(" is an LSZ archive of a format version this extractor does not read.")
            .Add(kNothing);
        return;
    case ARCHIVE_TOO_MANY_MEMBERS:
        m.Add("The archive ").Add(s.archivePath).Add(" lists more than 256 members.").Add(kNothing);
        return;
    case ARCHIVE_TABLE_CUT_SHORT:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" is damaged: its member table is cut short.")
            .Add(kNothing);
        return;
    case ARCHIVE_TABLE_CHECKSUM:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" is damaged: its member table fails its checksum.")
            .Add(kNothing);
        return;
    case ARCHIVE_BAD_NAME:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" names a member \"")
            .AddName(s.memberName)
            .Add("\" that is not a plain file name.")
            .Add(kNothing);
        return;
    case ARCHIVE_DUPLICATE_NAME:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" holds the member ")
            .AddName(s.memberName)
            .Add(" twice.")
            .Add(kNothing);
        return;
    case ARCHIVE_MEMBER_CUT_SHORT:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" is damaged: member ")
            .AddName(s.memberName)
            .Add(" is cut short.")
            .Add(kNothing);
        return;
    case ARCHIVE_MEMBER_CHECKSUM:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" is damaged: member ")
            .AddName(s.memberName)
            .Add(" fails its checksum.")
            .Add(kNothing);
        return;
    case ARCHIVE_TRAILING_DATA:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" is damaged: it goes on past its last member.")
            .Add(kNothing);
        return;
    case ARCHIVE_CHANGED:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" changed while member ")
            .AddName(s.memberName)
            .Add(" was being extracted.")
            .Add(kNothing);
        return;
    case ARCHIVE_WRITE_FAILED:
        m.Add("Cannot write ").Add(s.outputPath).Add(".").Add(kNothing);
        return;
    case ARCHIVE_REPLACE_FAILED:
        m.Add("Cannot replace ")
            .Add(s.outputPath)
            .Add(". The members before it are extracted; it and those after it are not.");
        return;
    case ARCHIVE_PATH_TOO_LONG:
        m.Add("The path of ")
            .AddName(s.memberName ? s.memberName : s.archivePath)
            .Add(" is too long.");
        return;
    case ARCHIVE_OVERWRITES_ITSELF:
        m.Add("The archive ")
            .Add(s.archivePath)
            .Add(" holds a member ")
            .AddName(s.memberName)
            .Add(" that would overwrite the archive itself.")
            .Add(kNothing);
        return;
    case ARCHIVE_BAD_CALL:
        m.Add(
            "ZKExtractFile was called with arguments it does not know (a null string, a "
            "reserved value other than 0 or a mode other than 0 and 1).");
        return;
    case ARCHIVE_OK: return;
    }
}

}  // namespace

void ShowExtractFailure(HWND owner, ArchiveProblem problem, const FailureSubject& subject)
{
    MessageText message;
    DescribeProblem(message, problem, subject);
    MessageBoxA(owner, message.text, EXTRACT_FAILURE_CAPTION, MB_OK | MB_ICONERROR);
}
