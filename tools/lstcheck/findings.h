// What lstcheck reports: the finding codes, their severities, and the list
// of findings of one run.
#ifndef LSTCHECK_FINDINGS_H
#define LSTCHECK_FINDINGS_H

#include <string>
#include <vector>

enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_INFO };

enum FindingCode {
    FOUND_MISSING_SOURCE,
    FOUND_DAMAGED_COMPRESSED,
    FOUND_NO_EXTRACTOR,
    FOUND_LSZ_REFUSED,
    FOUND_LAST_LINE_UNREAD,
    FOUND_LINE_CUT,
    FOUND_TARGET_IS_SOURCE,
    FOUND_DEVICE_NAME,
    FOUND_NAME_TOO_LONG,
    FOUND_NO_TARGET,
    FOUND_HEADER_WITH_BLANK,
    FOUND_OUTSIDE_SECTION,
    FOUND_AFTER_MFCDLL,
    FOUND_CTRL_Z,
    FOUND_NUL_BYTE,
    FOUND_DUPLICATE_TARGET,
    FOUND_RUNTIME_DLL_MISSING,
    FOUND_MFCDLL_NOT_SWEPT,
};

// The code as it is printed ("missing-source") and its severity.
const char* FindingName(FindingCode code);
Severity FindingSeverity(FindingCode code);
const char* SeverityName(Severity severity);

struct Finding {
    FindingCode code;
    int line;  // 0: the medium as a whole
    std::string message;
};

class Findings {
public:
    // Adds a finding; the same finding again is dropped, so that a line cut
    // into pieces is reported once.
    void Add(FindingCode code, int line, const std::string& message);
    // Findings ordered by line; those of one line in the order found.
    std::vector<Finding> Sorted() const;
    bool HasErrors() const;

private:
    std::vector<Finding> found_;
};

#endif
