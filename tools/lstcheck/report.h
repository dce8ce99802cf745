// lstcheck's output: findings in the compiler's form, or one JSON object
// with the findings and the plan.
#ifndef LSTCHECK_REPORT_H
#define LSTCHECK_REPORT_H

#include <stdio.h>

#include <string>
#include <vector>

#include "findings.h"
#include "list_check.h"

// "LIST:LINE: severity: code: message", one a line; a finding about the
// medium as a whole has no line number.
void WriteFindingLines(FILE* out, const std::string& listName, const std::vector<Finding>& found);

void WriteJson(FILE* out, const std::string& listName, const std::string& mediumName,
               const std::vector<Finding>& found, const std::vector<PlanEntry>& plan);

// `text`, bytes of the ANSI code page (Windows-1252), as a JSON string in
// plain ASCII.
std::string JsonString(const std::string& text);

#endif
