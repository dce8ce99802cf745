// What lstcheck reports: the finding codes, their severities, and the list
// of findings of one run.
#ifndef LSTCHECK_FINDINGS_H
#define LSTCHECK_FINDINGS_H

#include <string>
#include <unordered_set>
#include <vector>

enum Severity { FINDING_ERROR, FINDING_WARNING, FINDING_INFO };

enum FindingCode {
#define LSTCHECK_FINDING(id, name, severity, summary) id,
#include "finding_codes.def"
#undef LSTCHECK_FINDING
    FINDING_CODE_COUNT
};

// The code as it is printed ("missing-source"), its severity and its short
// summary, from finding_codes.def.
const char* FindingName(FindingCode code);
Severity FindingSeverity(FindingCode code);
const char* FindingSummary(FindingCode code);
const char* SeverityName(Severity severity);

struct Finding {
    FindingCode code;
    int line;  // 0: the medium as a whole
    std::string message;
    int disk;  // from 1, the disk of a set the finding is about; 0: none
};

class Findings {
public:
    // Adds a finding; the same finding again is dropped, so that a line cut
    // into pieces is reported once.
    void Add(FindingCode code, int line, const std::string& message);
    // The disk of a set that the findings added from now on are about (0:
    // none), so that a check need not pass it to every Add.
    void SetDisk(int disk) { disk_ = disk; }
    // Findings ordered by line; those of one line in the order found.
    std::vector<Finding> Sorted() const;
    bool HasErrors() const;

private:
    std::vector<Finding> found_;
    std::unordered_set<std::string> seen_;  // code, line, disk and message of each
    int disk_ = 0;
};

#endif
