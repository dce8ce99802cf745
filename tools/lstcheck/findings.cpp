#include "findings.h"

#include <algorithm>

namespace {

struct CodeInfo {
    const char* name;
    Severity severity;
};

// In the order of FindingCode.
const CodeInfo kCodes[] = {
    {"missing-source", SEVERITY_ERROR},      {"damaged-compressed", SEVERITY_ERROR},
    {"no-extractor", SEVERITY_ERROR},        {"lsz-refused", SEVERITY_ERROR},
    {"last-line-unread", SEVERITY_ERROR},    {"line-cut", SEVERITY_ERROR},
    {"target-is-source", SEVERITY_ERROR},    {"device-name", SEVERITY_ERROR},
    {"name-too-long", SEVERITY_ERROR},       {"no-target", SEVERITY_ERROR},
    {"header-with-blank", SEVERITY_WARNING}, {"outside-section", SEVERITY_WARNING},
    {"after-mfcdll", SEVERITY_WARNING},      {"ctrl-z", SEVERITY_WARNING},
    {"nul-byte", SEVERITY_WARNING},          {"duplicate-target", SEVERITY_WARNING},
    {"runtime-dll-missing", SEVERITY_INFO},  {"mfcdll-not-swept", SEVERITY_INFO},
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

const char* SeverityName(Severity severity)
{
    switch (severity) {
    case SEVERITY_ERROR: return "error";
    case SEVERITY_WARNING: return "warning";
    default: return "info";
    }
}

void Findings::Add(FindingCode code, int line, const std::string& message)
{
    for (const Finding& f : found_)
        if (f.code == code && f.line == line && f.message == message)
            return;
    found_.push_back(Finding{code, line, message});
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
        if (FindingSeverity(f.code) == SEVERITY_ERROR)
            return true;
    return false;
}
