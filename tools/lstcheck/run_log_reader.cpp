/*
 * Turns the JSON lines of a run log into records and picks out the last run. The parsing functions
 * share one Cursor, move it past what they accept and return false at the first mismatch; nothing
 * backs up to try again. A line that fails is dropped and counted, so a damaged log still yields
 * its readable records. The run is chosen only after the whole file has been read, since a later
 * "run" record replaces an earlier one.
 */
#include "run_log_reader.h"

#include <stdio.h>

#include "winrules/win_names.h"

namespace {

// The Windows-1252 byte of a Unicode character; '?' where there is none.
char AnsiByteOf(unsigned codePoint)
{
    int c = UnicodeToWindows1252(codePoint);
    return c < 0 ? '?' : (char)c;
}

// `s` is a reference, so the line must outlive the cursor. `at` never passes s.size():
// ParseValue's compare would throw on a start beyond the end.
struct Cursor {
    const std::string& s;
    size_t at;

    void SkipBlanks()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r'))
            ++at;
    }
    bool Take(char c)
    {
        SkipBlanks();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseString(Cursor& in, std::string& out)
{
    if (!in.Take('"'))
        return false;
    out.clear();
    const std::string& s = in.s;
    while (in.at < s.size() && s[in.at] != '"') {
        char c = s[in.at++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (in.at >= s.size())
            return false;
        char e = s[in.at++];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '"':
        case '\\':
        case '/': out += e; break;
        case 'u': {
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) {
                int digit = in.at < s.size() ? HexDigit(s[in.at++]) : -1;
                if (digit < 0)
                    return false;
                unit = unit * 16 + (unsigned)digit;
            }
            out += AnsiByteOf(unit);
            break;
        }
        default: return false;
        }
    }
    // The loop stops at a quote or at the end of the line; only the quote lets this succeed, so an
    // unclosed string is refused.
    return in.Take('"');
}

bool ParseValue(Cursor& in, LogValue& value)
{
    in.SkipBlanks();
    const std::string& s = in.s;
    if (s.compare(in.at, 4, "null") == 0) {
        in.at += 4;
        value = LogValue();
        return true;
    }
    if (in.at < s.size() && s[in.at] == '"') {
        value.isNull = false;
        value.isNumber = false;
        return ParseString(in, value.text);
    }
    size_t start = in.at;
    // The digits stay text, so a long number cannot overflow. A fraction stops at its point, where
    // ParseLogLine finds neither ',' nor '}' and refuses the line; true, false, objects and arrays
    // fail at once.
    while (in.at < s.size() && ((s[in.at] >= '0' && s[in.at] <= '9') || s[in.at] == '-'))
        ++in.at;
    if (in.at == start)
        return false;
    value.isNull = false;
    value.isNumber = true;
    value.text = s.substr(start, in.at - start);
    return true;
}

}  // namespace

std::string LogRecord::Text(const std::string& name) const
{
    auto found = fields.find(name);
    if (found == fields.end())
        return "";
    return found->second.isNull ? "null" : found->second.text;
}

bool LogRecord::IsNull(const std::string& name) const
{
    // A missing field counts as null here. Text() gives "null" both for null and for a string of
    // those letters, so only this tells the two apart.
    auto found = fields.find(name);
    return found == fields.end() || found->second.isNull;
}

bool ParseLogLine(const std::string& line, LogRecord& record)
{
    Cursor in{line, 0};
    record.fields.clear();
    if (!in.Take('{'))
        return false;
    if (in.Take('}'))
        return true;
    // A comma must be followed by another field: {"a":1,} fails in ParseString.
    do {
        std::string name;
        LogValue value;
        if (!ParseString(in, name) || !in.Take(':') || !ParseValue(in, value))
            return false;
        // A name that comes twice keeps its last value.
        record.fields[name] = value;
    } while (in.Take(','));
    if (!in.Take('}'))
        return false;
    in.SkipBlanks();
    return in.at == line.size();
}

int ReadLastRun(const std::string& hostPath, std::vector<LogRecord>& run, int* unreadable)
{
    *unreadable = 0;
    FILE* file = fopen(hostPath.c_str(), "rb");
    if (file == NULL)
        return RUN_LOG_CANNOT_READ;
    std::vector<LogRecord> records;
    std::string line;
    int lineNumber = 0;
    for (int c = fgetc(file);; c = fgetc(file)) {
        // The end of the file closes a line just as '\n' does, so a last line without a line break
        // still counts.
        if (c != EOF && c != '\n') {
            line += (char)c;
            continue;
        }
        ++lineNumber;
        LogRecord record;
        record.logLine = lineNumber;
        if (!line.empty() && ParseLogLine(line, record))
            records.push_back(record);
        else if (!line.empty())
            ++*unreadable;
        line.clear();
        if (c == EOF)
            break;
    }
    fclose(file);

    size_t start = records.size();
    for (size_t i = records.size(); i-- > 0;)
        if (records[i].Text("event") == "run") {
            start = i;
            break;
        }
    if (start == records.size())
        return RUN_LOG_NO_RUN;
    // The caller's `run` is left as it was until a "run" record has been found.
    run.clear();
    for (size_t i = start; i < records.size(); ++i) {
        run.push_back(records[i]);
        if (records[i].Text("event") == "end")
            break;
    }
    return RUN_LOG_READ_OK;
}
