// Whether a logged run of the tool did what the plan says: the same entries
// in the same order with the same results, each pass stopping where the plan
// stops it, and the same decisions for the system directory.
#ifndef LSTCHECK_AGAINST_LOG_H
#define LSTCHECK_AGAINST_LOG_H

#include <stdio.h>

#include <string>
#include <vector>

#include "findings.h"
#include "list_check.h"
#include "run_log_reader.h"

// Adds one log-differs finding for each difference between the records of
// one run and the plan. `found` are the plan's own findings, which say where
// a pass stops.
void CompareRunWithPlan(const std::vector<LogRecord>& run, const std::vector<PlanEntry>& plan,
                        const std::vector<Finding>& found, Findings& differences);

// lstcheck --against-log: reads the last run of the log at `logPath` (as
// typed), prints its differences from the plan (findings in the compiler's
// form, or with --json the JSON object) and returns the exit code: 0 when
// the run did what the plan says, 1 when it did not, 2 when the log cannot be
// read or holds no run.
int CheckAgainstLog(const std::string& logPath, const std::string& listName,
                    const std::string& mediumName, bool json, const std::vector<Finding>& found,
                    const std::vector<PlanEntry>& plan, FILE* out, FILE* err);

#endif
