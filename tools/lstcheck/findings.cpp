/*
 * Looks up what is printed for a finding code and collects the findings of a run. Add drops
 * repeats as they arrive, so Sorted and HasErrors work on distinct findings, and Sorted orders a
 * copy, leaving the stored order alone.
 */
#include "findings.h"

#include <algorithm>

namespace {

struct CodeInfo {
    const char* name;
    Severity severity;
    const char* summary;
};

// Indexed by FindingCode, whose values expand from the same .def file in the same order.
// FINDING_CODE_COUNT has no row here and must not be looked up.
const CodeInfo kCodes[] = {
#define LSTCHECK_FINDING(id, name, severity, summary) {name, severity, summary},
#include "finding_codes.def"
#undef LSTCHECK_FINDING
};

}  // namespace

const char* FindingName(FindingCode code)
{
    return kCodes[code].name;
}

Severity FindingSeverity(FindingCode code)
{
    return kCodes[code].severity;
}

const char* FindingSummary(FindingCode code)
{
    return kCodes[code].summary;
}

const char* SeverityName(Severity severity)
{
    switch (severity) {
    case FINDING_ERROR: return "error";
    case FINDING_WARNING: return "warning";
    default: return "info";
    }
}

void Findings::Add(FindingCode code, int line, const std::string& message)
{
    // The disk is part of the key, so the same message for disks 1 and 2 is kept twice.
    std::string key = std::to_string(code) + ":" + std::to_string(line) + ":" +
                      std::to_string(disk_) + ":" + message;
    if (!seen_.insert(key).second)
        return;
    found_.push_back(Finding{code, line, message, disk_});
}

std::vector<Finding> Findings::Sorted() const
{
    std::vector<Finding> sorted = found_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return sorted;
}

bool Findings::HasErrors() const
{
    for (const Finding& f : found_)
        if (FindingSeverity(f.code) == FINDING_ERROR)
            return true;
    return false;
}
