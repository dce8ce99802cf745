#include "runlog/run_log.h"

#include "runlog/json_text.h"

#define RUN_LOG_VARIABLE "LSTINST_LOG"

// A record of five paths with every byte escaped (six characters each) fits;
// a longer string (the command line) is cut to what the record has room for.
#define RECORD_SIZE 16384
// Room kept for what closes a record after a string is cut.
#define RECORD_CLOSING_ROOM 64

static HANDLE s_log = INVALID_HANDLE_VALUE;
static JsonText s_record;

void OpenRunLog(void)
{
    CHAR path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(RUN_LOG_VARIABLE, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    // Append-only access: every write lands at the end of the file, whoever
    // else has it open.
    s_log = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

int RunLogActive(void)
{
    return s_log != INVALID_HANDLE_VALUE;
}

void RunLogStart(LPCSTR event)
{
    static CHAR buffer[RECORD_SIZE];
    if (!RunLogActive())
        return;
    StartJsonText(s_record, buffer, RECORD_SIZE - RECORD_CLOSING_ROOM);
    AppendJsonRaw(s_record, "{\"event\":");
    AppendJsonString(s_record, event);
}

static int AppendName(LPCSTR name)
{
    return AppendJsonRaw(s_record, ",") && AppendJsonString(s_record, name) &&
           AppendJsonRaw(s_record, ":");
}

// A field that does not fit whole (its value may be a cut string) is taken
// back out, so that the record stays valid JSON without it.
static void KeepFieldIf(int written, int fieldStart)
{
    if (!written)
        s_record.length = fieldStart;
}

void RunLogString(LPCSTR name, LPCSTR value)
{
    if (!RunLogActive())
        return;
    int fieldStart = s_record.length;
    int written = AppendName(name) && (value == NULL ? AppendJsonRaw(s_record, "null")
                                                     : AppendJsonString(s_record, value));
    KeepFieldIf(written, fieldStart);
}

void RunLogNumber(LPCSTR name, DWORD value)
{
    if (!RunLogActive())
        return;
    int fieldStart = s_record.length;
    KeepFieldIf(AppendName(name) && AppendJsonNumber(s_record, value), fieldStart);
}

void RunLogFinish(void)
{
    if (!RunLogActive())
        return;
    s_record.limit += RECORD_CLOSING_ROOM;
    AppendJsonRaw(s_record, "}\n");
    DWORD written = 0;
    WriteFile(s_log, s_record.text, (DWORD)s_record.length, &written, NULL);
}

void FormatVersionText(DWORD versionMs, CHAR (&text)[VERSION_TEXT_SIZE])
{
    JsonText out;
    StartJsonText(out, text, VERSION_TEXT_SIZE - 1);
    AppendJsonNumber(out, HIWORD(versionMs));
    AppendJsonRaw(out, ".");
    AppendJsonNumber(out, LOWORD(versionMs));
    text[out.length] = '\0';
}
