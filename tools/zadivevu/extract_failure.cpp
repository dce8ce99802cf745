/*
 * Turns a problem code and the names around it into one English sentence or more, either for a
 * caller's buffer or for a message box. Both public routes go through DescribeProblem, which looks
 * up a template in kProblemTexts and expands its % marks into a MessageText on the stack.
 * ProblemNamesMember tells a caller beforehand whether to fill in the subject's memberName.
 */
#include "extract_failure.h"

namespace {

// A message assembled in a fixed buffer; whatever does not fit is cut.
struct MessageText {
    // Holds at most 767 characters and the NUL; both Add methods keep the text terminated, so it
    // can be read at any moment.
    CHAR text[768];
    int length;

    MessageText() : length(0) { text[0] = '\0'; }

    // A null part adds nothing, so an unset subject field leaves a gap in the sentence instead of
    // a crash.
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
        // The BYTE cast keeps characters from 0x80 up out of the control range where CHAR is
        // signed.
        for (; name != NULL && *name != '\0' && length < (int)sizeof(text) - 1; ++name)
            text[length++] = ((BYTE)*name < 0x20 || *name == 0x7F) ? '?' : *name;
        text[length] = '\0';
        return *this;
    }
};

// The text of each problem. In a text, %A stands for the archive's path, %M
// for the member's name, %W for the member's name or, without a member, the
// archive's path, and %O for the file being written; %N ends the texts of
// problems found before anything was written.
struct ProblemText {
    ArchiveProblem problem;
    LPCSTR text;
};

// Rows are found by their code, so their order is free. A code without a row, such as ARCHIVE_OK,
// gives an empty message.
const ProblemText kProblemTexts[] = {
    {ARCHIVE_CANNOT_OPEN, "Cannot open the archive %A."},
    {ARCHIVE_NOT_LSZ, "%A is not an LSZ archive.%N"},
    {ARCHIVE_UNKNOWN_VERSION,
     "%A is an LSZ archive of a format version this extractor does not read.%N"},
    {ARCHIVE_TOO_MANY_MEMBERS, "The archive %A lists more than 256 members.%N"},
    {ARCHIVE_TABLE_CUT_SHORT, "The archive %A is damaged: its member table is cut short.%N"},
    {ARCHIVE_TABLE_CHECKSUM, "The archive %A is damaged: its member table fails its checksum.%N"},
    {ARCHIVE_BAD_NAME, "The archive %A names a member \"%M\" that is not a plain file name.%N"},
    {ARCHIVE_DUPLICATE_NAME, "The archive %A holds the member %M twice.%N"},
    {ARCHIVE_MEMBER_CUT_SHORT, "The archive %A is damaged: member %M is cut short.%N"},
    {ARCHIVE_MEMBER_CHECKSUM, "The archive %A is damaged: member %M fails its checksum.%N"},
    {ARCHIVE_TRAILING_DATA, "The archive %A is damaged: it goes on past its last member.%N"},
    {ARCHIVE_CHANGED, "The archive %A changed while member %M was being extracted.%N"},
    {ARCHIVE_WRITE_FAILED, "Cannot write %O.%N"},
    {ARCHIVE_REPLACE_FAILED,
     "Cannot replace %O. The members before it are extracted; it and those after it are not."},
    {ARCHIVE_PATH_TOO_LONG, "The path of %W is too long."},
    {ARCHIVE_OVERWRITES_ITSELF,
     "The archive %A holds a member %M that would overwrite the archive itself.%N"},
    {ARCHIVE_BAD_CALL,
     "ZKExtractFile was called with arguments it does not know (a null string, a reserved value "
     "other than 0 or a mode other than 0 and 1)."},
};

void DescribeProblem(MessageText& m, ArchiveProblem problem, const FailureSubject& s)
{
    LPCSTR text = NULL;
    for (const ProblemText& row : kProblemTexts)
        if (row.problem == problem)
            text = row.text;
    for (; text != NULL && *text != '\0'; ++text) {
        if (*text != '%') {
            CHAR piece[2] = {*text, '\0'};
            m.Add(piece);
            continue;
        }
        // Steps onto the letter after the %, and the loop's own increment then passes it. With the
        // path C:\\a.lsz, "%A is" becomes "C:\\a.lsz is". A % at the very end meets the NUL and
        // returns here, before the loop could step beyond it.
        switch (*++text) {
        case 'A': m.Add(s.archivePath); break;
        case 'M': m.AddName(s.memberName); break;
        // A path can be too long before any member is known, and then the archive's path is what
        // gets named.
        case 'W': m.AddName(s.memberName ? s.memberName : s.archivePath); break;
        case 'O': m.Add(s.outputPath); break;
        case 'N': m.Add(" Nothing was extracted."); break;
        default: return;  // the texts above use no other
        }
    }
}

}  // namespace

bool ProblemNamesMember(ArchiveProblem problem)
{
    switch (problem) {
    case ARCHIVE_BAD_NAME:
    case ARCHIVE_DUPLICATE_NAME:
    case ARCHIVE_MEMBER_CUT_SHORT:
    case ARCHIVE_MEMBER_CHECKSUM:
    case ARCHIVE_CHANGED:
    case ARCHIVE_WRITE_FAILED:
    case ARCHIVE_REPLACE_FAILED:
    case ARCHIVE_PATH_TOO_LONG:
    case ARCHIVE_OVERWRITES_ITSELF: return true;
    default: return false;
    }
}

// Composes the full message first, then copies what fits: a size of 5 gives four characters and
// the NUL, a size of 1 an empty string, and 0 or less leaves `text` untouched.
void FormatExtractFailure(LPSTR text, int size, ArchiveProblem problem,
                          const FailureSubject& subject)
{
    MessageText message;
    DescribeProblem(message, problem, subject);
    int i = 0;
    for (; i < size - 1 && message.text[i] != '\0'; ++i)
        text[i] = message.text[i];
    if (size > 0)
        text[i] = '\0';
}

// MessageBoxA returns only once the user has dismissed the box, so the strings in `subject` need
// to live no longer than this call.
void ShowExtractFailure(HWND owner, ArchiveProblem problem, const FailureSubject& subject)
{
    MessageText message;
    DescribeProblem(message, problem, subject);
    MessageBoxA(owner, message.text, EXTRACT_FAILURE_CAPTION, MB_OK | MB_ICONERROR);
}
