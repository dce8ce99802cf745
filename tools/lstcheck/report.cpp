/*
 * Formats the findings as text lines, or the findings and the plan as one JSON object. The writers
 * keep the order they are given and leave flushing to the caller. In the JSON, messages, names and
 * paths go through JsonString, while codes, passes and kinds are printed unescaped and so must
 * stay plain words.
 */
#include "report.h"

#include "winrules/json_escape.h"

namespace {

// Builds a JSON value, quotes included: 0x0004002A becomes "4.42". An unknown version is a bare
// null, which keeps it apart from a real "0.0".
std::string Version(BOOL known, DWORD version)
{
    if (!known)
        return "null";
    return "\"" + std::to_string(HIWORD(version)) + "." + std::to_string(LOWORD(version)) + "\"";
}

const char* DecisionName(int decision)
{
    switch (decision) {
    case DECISION_NEW: return "new";
    case DECISION_REPLACE: return "replace";
    default: return "keep";
    }
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, because a byte such as 0xE9 could be negative as a plain char and would not reach
    // the escaper as its Windows-1252 code.
    for (unsigned char c : text) {
        char escaped[JSON_ESCAPE_MAX];
        // The returned length decides how much is appended, so the buffer needs no ending NUL.
        out.append(escaped, JsonEscapeWindows1252(c, escaped));
    }
    return out + "\"";
}

void WriteFindingLines(FILE* out, const std::string& listName, const std::vector<Finding>& found)
{
    for (const Finding& f : found) {
        std::string where = listName + (f.line > 0 ? ":" + std::to_string(f.line) : "");
        std::string disk = f.disk > 0 ? "disk " + std::to_string(f.disk) + ": " : "";
        fprintf(out, "%s: %s: %s: %s%s\n", where.c_str(), SeverityName(FindingSeverity(f.code)),
                FindingName(f.code), disk.c_str(), f.message.c_str());
    }
}

void WriteJson(FILE* out, const std::string& listName, const std::string& mediumName,
               const std::vector<Finding>& found, const std::vector<PlanEntry>& plan)
{
    fprintf(out, "{\"list\": %s, \"medium\": %s, \"findings\": [", JsonString(listName).c_str(),
            JsonString(mediumName).c_str());
    for (size_t i = 0; i < found.size(); ++i) {
        const Finding& f = found[i];
        std::string disk = f.disk > 0 ? std::to_string(f.disk) : "null";
        fprintf(out,
                "%s\n  {\"code\": \"%s\", \"severity\": \"%s\", \"line\": %d, \"disk\": %s, "
                "\"message\": %s}",
                i ? "," : "", FindingName(f.code), SeverityName(FindingSeverity(f.code)), f.line,
                disk.c_str(), JsonString(f.message).c_str());
    }
    fprintf(out, "], \"plan\": [");
    for (size_t i = 0; i < plan.size(); ++i) {
        const PlanEntry& p = plan[i];
        // Null means the size is not known, whereas a device entry has a known size of 0.
        std::string size = p.sizeKnown ? std::to_string(p.size) : "null";
        std::string system = "null";
        // The decision is read only for entries offered to the system directory; for others the
        // value stays null.
        if (p.toSystem)
            system = "{\"installed\": " +
                     Version(p.system.installedHasVersion, p.system.installedVersion) +
                     ", \"new\": " + Version(p.system.newHasVersion, p.system.newVersion) +
                     ", \"decision\": \"" + DecisionName(p.system.decision) + "\"}";
        std::string members = "null";
        // An archive that was read but holds no members gives [], while null says its members are
        // not known.
        if (p.membersKnown) {
            members = "[";
            for (size_t m = 0; m < p.members.size(); ++m)
                members += std::string(m ? ", " : "") +
                           "{\"name\": " + JsonString(p.members[m].name) +
                           ", \"size\": " + std::to_string(p.members[m].size) + "}";
            members += "]";
        }
        // The comma goes in front of each element but the first, so an empty plan still gives
        // valid JSON.
        fprintf(out,
                "%s\n  {\"pass\": \"%s\", \"line\": %d, \"source\": %s, \"target\": %s, "
                "\"kind\": \"%s\", \"size\": %s, \"system\": %s, \"members\": %s}",
                i ? "," : "", p.pass, p.line, JsonString(p.source).c_str(),
                JsonString(p.target).c_str(), p.kind, size.c_str(), system.c_str(),
                members.c_str());
    }
    fprintf(out, "]}\n");
}
