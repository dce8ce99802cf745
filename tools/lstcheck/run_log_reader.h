// Reading a run log that LSTINST_LOG made: JSON lines of flat objects whose
// values are strings, numbers or null, strings written as plain ASCII with
// \u escapes of Windows-1252 text.
#ifndef LSTCHECK_RUN_LOG_READER_H
#define LSTCHECK_RUN_LOG_READER_H

#include <map>
#include <string>
#include <vector>

struct LogValue {
    bool isNull = true;
    bool isNumber = false;
    std::string text;  // a string's Windows-1252 bytes, or a number's digits
};

// One record: its fields by name, and its line in the log file.
struct LogRecord {
    int logLine = 0;
    std::map<std::string, LogValue> fields;

    // The field's text; "null" for null, "" for a missing field.
    std::string Text(const std::string& name) const;
    bool IsNull(const std::string& name) const;
};

#define RUN_LOG_READ_OK 0
#define RUN_LOG_CANNOT_READ 1  // the file does not open
#define RUN_LOG_NO_RUN 2       // no "run" record in it

// The records of the last run the log holds, from its "run" record up to its
// "end" (or the end of the file, for a run that did not end). Lines that do
// not parse are skipped and counted in *unreadable.
int ReadLastRun(const std::string& hostPath, std::vector<LogRecord>& run, int* unreadable);

// Parses one line; false when it is not a flat object.
bool ParseLogLine(const std::string& line, LogRecord& record);

#endif
