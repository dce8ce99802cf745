#include "against_log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lstcheck_api.h"
#include "messages/string_ids.h"
#include "sysdll/version_rule.h"
#include "report.h"
#include "target_names.h"

namespace {

// The findings whose entry fails in the tool, so that its pass stops there
// (device-name: a device that refuses the write).
const char* const kStoppingCodes[] = {
    "missing-source",        "damaged-compressed", "damaged-archive", "no-extractor",
    "lsz-refused",           "name-too-long",      "no-target",       "bad-target-name",
    "target-folder-missing", "not-a-file",         "device-name",
};

// Whether the plan fails the entry at `line`; with no destination directory
// every entry fails.
bool StopsPassAt(const std::vector<Finding>& found, int line)
{
    for (const Finding& f : found) {
        if (strcmp(FindingName(f.code), "dest-missing") == 0)
            return true;
        for (const char* code : kStoppingCodes)
            if (f.line == line && strcmp(FindingName(f.code), code) == 0)
                return true;
    }
    return false;
}

std::string VersionText(BOOL known, DWORD version)
{
    if (!known)
        return "null";
    return std::to_string(HIWORD(version)) + "." + std::to_string(LOWORD(version));
}

// The version rule's decision for an installed "a.b" against a new one; ""
// for no installed version (then "new" for no file, "replace" for a file
// without a version record).
std::string RuleDecision(const std::string& installed, const std::string& offered)
{
    if (installed == "null")
        return "";
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (sscanf(installed.c_str(), "%u.%u", &a, &b) != 2)
        return "keep";
    if (offered != "null" && sscanf(offered.c_str(), "%u.%u", &c, &d) != 2)
        return "keep";
    return NewVersionWins((DWORD)a << 16 | (b & 0xFFFF), (DWORD)c << 16 | (d & 0xFFFF)) ? "replace"
                                                                                        : "keep";
}

std::string Shown(const std::string& text)
{
    return text == "null" ? text : "\"" + text + "\"";
}

class Comparison {
public:
    Comparison(const std::vector<Finding>& found, Findings& out) : found_(found), out_(out) {}

    void Differs(int line, const std::string& message)
    {
        out_.Add(FOUND_LOG_DIFFERS, line, message);
    }

    // One field of a record against what the plan says.
    void Field(int line, const std::string& what, const LogRecord& record, const char* name,
               const std::string& planned)
    {
        std::string logged = record.Text(name);
        if (logged != planned)
            Differs(line, what + ": the run's " + name + " is " + Shown(logged) + ", the plan's " +
                              Shown(planned));
    }

    // A DLL offered to the system directory. lstcheck looks at the system
    // directory after the run: the plan's installed version is what the run
    // left there. So the run's own record of the installed version stands for
    // the directory before the run: its decision must be the version rule's
    // for that version and the medium's, and the directory must now hold what
    // that decision put there.
    void SystemFields(int line, const std::string& what, const LogRecord& record,
                      const SystemDecision& system)
    {
        Field(line, what, record, "new", VersionText(system.newHasVersion, system.newVersion));
        std::string decision = record.Text("decision");
        std::string before = record.Text("installed");
        std::string rule = RuleDecision(before, record.Text("new"));
        if (rule.empty() ? decision != "new" && decision != "replace" : decision != rule)
            Differs(line, what + ": the run's decision is " + Shown(decision) +
                              ", the version rule's for " + Shown(before) + " against " +
                              Shown(record.Text("new")) + " is " +
                              (rule.empty() ? "\"new\" or \"replace\"" : Shown(rule)));
        Field(line, what, record, "result", "ok");
        bool replaced = record.Text("result") == "ok" && decision != "keep";
        std::string left = replaced ? record.Text("new") : before;
        std::string now = VersionText(system.installedHasVersion, system.installedVersion);
        // A file there whose version cannot be read says nothing of which
        // copy it is: Wine reads its built-in msvcrt20.dll for an installed
        // MSVCRT20.DLL.
        bool unreadable = system.decision != DECISION_NEW && !system.installedHasVersion;
        if (left != now && !unreadable)
            Differs(line, what + ": the run left version " + Shown(left) +
                              " in the system directory, which now holds " + Shown(now));
    }

    void Runtime(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
                 const std::string& dll);
    void Pass(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
              const char* pass);
    void Sweep(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan);

private:
    const std::vector<Finding>& found_;
    Findings& out_;
};

const LogRecord* FindRecord(const std::vector<LogRecord>& run, const char* event,
                            const std::string& dll)
{
    const LogRecord* last = NULL;
    for (const LogRecord& r : run)
        if (r.Text("event") == event && ComparablePath(r.Text("dll")) == ComparablePath(dll))
            last = &r;
    return last;
}

void Comparison::Runtime(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
                         const std::string& dll)
{
    const PlanEntry* planned = NULL;
    for (const PlanEntry& p : plan)
        if (strcmp(p.pass, "runtime") == 0 && ComparablePath(p.target) == ComparablePath(dll))
            planned = &p;
    const LogRecord* logged = FindRecord(run, "runtime", dll);
    std::string what = dll;
    if (logged == NULL) {
        Differs(0, what + ": the log has no record of it");
        return;
    }
    if (planned != NULL) {
        SystemFields(0, what, *logged, planned->system);
        return;
    }
    // Not in the plan: not on the medium, or damaged; the run must not have
    // offered it.
    std::string result = logged->Text("result");
    if (result != "skipped" && result != "failed")
        Differs(0, what + ": the run offered it to the system directory (result " + Shown(result) +
                       "), the plan does not");
}

void Comparison::Pass(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
                      const char* pass)
{
    std::vector<const LogRecord*> logged;
    for (const LogRecord& r : run)
        if (r.Text("event") == "entry" && r.Text("pass") == pass)
            logged.push_back(&r);
    std::vector<const PlanEntry*> planned;
    for (const PlanEntry& p : plan)
        if (strcmp(p.pass, pass) == 0)
            planned.push_back(&p);

    // Both read the list from the top, so each pass's lines rise: the two
    // are merged by line, and an entry one of them lacks is one difference.
    size_t i = 0, j = 0;
    while (i < logged.size() || j < planned.size()) {
        int logLine = i < logged.size() ? atoi(logged[i]->Text("line").c_str()) : 0;
        if (i < logged.size() && j < planned.size() && logLine == planned[j]->line) {
            const LogRecord& r = *logged[i++];
            const PlanEntry& p = *planned[j++];
            std::string what = std::string(pass) + " entry " + Shown(p.source);
            Field(p.line, what, r, "source", p.source);
            Field(p.line, what, r, "target", p.target);
            Field(p.line, what, r, "kind", p.kind);
            Field(p.line, what, r, "size", p.sizeKnown ? std::to_string(p.size) : "null");
            Field(p.line, what, r, "result", "ok");
        } else if (i < logged.size() && (j == planned.size() || logLine < planned[j]->line)) {
            const LogRecord& r = *logged[i++];
            // The entry that stops the pass, where the plan stops it.
            if (j == planned.size() && i == logged.size() && r.Text("result") == "failed" &&
                StopsPassAt(found_, logLine))
                continue;
            Differs(
                logLine,
                std::string(pass) + " entry " + Shown(r.Text("source")) + ": the run " +
                    (r.Text("result") == "ok" ? "installed" : "failed at") + " it, the plan " +
                    (StopsPassAt(found_, logLine) ? "stops the pass there" : "has no such entry"));
        } else {
            const PlanEntry& p = *planned[j++];
            Differs(p.line, std::string(pass) + " entry " + Shown(p.source) +
                                ": the plan installs it, the run never did");
        }
    }
}

void Comparison::Sweep(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan)
{
    for (const PlanEntry& p : plan) {
        if (strcmp(p.pass, "mfcdll") != 0 || !p.toSystem)
            continue;
        std::string what = "the sweep's " + p.target;
        const LogRecord* logged = FindRecord(run, "sweep", p.target);
        if (logged == NULL)
            Differs(p.line, what + ": the plan offers it to the system directory, the run did not");
        else
            SystemFields(p.line, what, *logged, p.system);
    }
}

std::string RuntimeDllName(UINT id)
{
    CHAR name[MAX_PATH];
    ZeroMemory(name, sizeof(name));
    LoadStringA(GetModuleHandleA(NULL), id, name, MAX_PATH);
    return name;
}

}  // namespace

void CompareRunWithPlan(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
                        const std::vector<Finding>& found, Findings& differences)
{
    Comparison compare(found, differences);
    compare.Runtime(run, plan, RuntimeDllName(IDS_MFC30_DLL));
    compare.Runtime(run, plan, RuntimeDllName(IDS_MSVCRT20_DLL));
    compare.Pass(run, plan, "mfcdll");
    compare.Sweep(run, plan);
    compare.Pass(run, plan, "files");
    if (run.empty() || run.back().Text("event") != "end")
        differences.Add(FOUND_LOG_DIFFERS, 0, "the logged run has no end record: it did not end");
}

int CheckAgainstLog(const std::string& logPath, const std::string& listName,
                    const std::string& mediumName, bool json, const std::vector<Finding>& found,
                    const std::vector<PlanEntry>& plan, FILE* out, FILE* err)
{
    std::vector<LogRecord> run;
    int unreadable = 0;
    switch (ReadLastRun(logPath, run, &unreadable)) {
    case RUN_LOG_CANNOT_READ:
        fprintf(err, "lstcheck: cannot read the log %s\n", logPath.c_str());
        return LSTCHECK_TROUBLE;
    case RUN_LOG_NO_RUN:
        fprintf(err, "lstcheck: the log %s holds no run\n", logPath.c_str());
        return LSTCHECK_TROUBLE;
    }
    if (unreadable > 0)
        fprintf(err, "lstcheck: %s: %d lines that are no record were passed over\n",
                logPath.c_str(), unreadable);

    Findings differences;
    CompareRunWithPlan(run, plan, found, differences);
    std::vector<Finding> sorted = differences.Sorted();
    if (json)
        WriteJson(out, listName, mediumName, sorted, plan);
    else
        WriteFindingLines(out, listName, sorted);
    fflush(out);
    return differences.HasErrors() ? LSTCHECK_ERRORS : LSTCHECK_CLEAN;
}
