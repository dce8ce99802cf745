/*
 * Walks a command line one word at a time and prints the help, version and refusal messages that
 * go with it. Read sorts each word into operand or option and hands options to ReadLong or
 * ReadShort, which look them up and pass the match to TakeValue. The id, value, spelling and index
 * describe the latest word, so a caller must use them before the next Read. Help, version and each
 * refusal end in ARG_EXIT with the exit code set.
 */
#include "tool_args.h"

#include <string.h>

#include "lstinst_version.h"

namespace toolargs {

namespace {

// Read answers these two ids itself and does not return them as options, so a command's own
// options must not use -1 or -2.
const int kHelpId = -1;
const int kVersionId = -2;

#ifdef _WIN32
const char kHelpSpelling[] = "-h, --help, /?";
#else
const char kHelpSpelling[] = "-h, --help";
#endif

// Searched before the command's own options, so a command cannot redefine these names. The loops
// in ReadLong, ReadShort and PrintHelp count 2 rows here; a new row needs a new count there.
const Option kCommonOptions[] = {
    {kHelpId, 'h', "help", NULL, "print this help and exit"},
    {kVersionId, 'V', "version", NULL, "print the version and exit"},
};

// The first word of a command's name: "lstpack" of "lstpack szdd".
void PrintProgram(const char* name, FILE* out)
{
    fwrite(name, 1, strcspn(name, " "), out);
}

// The option's left column in the help: "-o, --output DIR".
void FormatOption(const Option& option, char* text, size_t size)
{
    if (option.id == kHelpId) {
        snprintf(text, size, "%s", kHelpSpelling);
        return;
    }
    char shortPart[8] = "";
    if (option.shortName != 0)
        snprintf(shortPart, sizeof(shortPart), "-%c", option.shortName);
    const char* comma = option.shortName != 0 && option.longName != NULL ? ", " : "";
    snprintf(text, size, "%s%s%s%s%s%s", shortPart, comma, option.longName ? "--" : "",
             option.longName ? option.longName : "", option.valueName ? " " : "",
             option.valueName ? option.valueName : "");
}

}  // namespace

Scanner::Scanner(const Command& command, int argc, char** argv)
    : command_(command), argc_(argc), argv_(argv)
{
}

int Refuse(const Command& command, const char* why)
{
    fprintf(stderr, "%s: %s\nTry '%s --help'.\n", command.name, why, command.name);
    return kExitUsage;
}

Next Scanner::RefuseOption(const char* format, const char* word, const char* valueName)
{
    // A very long word is cut to fit. Formats with a single %s ignore the extra valueName
    // argument.
    char why[320];
    snprintf(why, sizeof(why), format, word, valueName);
    exitCode_ = Refuse(why);
    return ARG_EXIT;
}

Next Scanner::Read()
{
    // Cleared on each call so that a flag has a NULL value and an operand has id 0, whatever came
    // before.
    value_ = NULL;
    id_ = 0;
    spelling_[0] = '\0';
    while (next_ < argc_) {
        index_ = next_;
        const char* word = argv_[next_++];
        // A lone "-" and an empty word are operands too. Because operandsOnly_ is tested first, a
        // second "--" is returned as an operand.
        if (operandsOnly_ || word[0] != '-' || word[1] == '\0') {
#ifdef _WIN32
            if (!operandsOnly_ && strcmp(word, "/?") == 0) {
                PrintHelp(command_, stdout);
                exitCode_ = 0;
                return ARG_EXIT;
            }
#endif
            value_ = word;
            return ARG_OPERAND;
        }
        if (strcmp(word, "--") == 0) {
            operandsOnly_ = true;
            continue;
        }
        Next next = word[1] == '-' ? ReadLong(word) : ReadShort(word);
        // Options before this one were already returned to the caller; words after it are not
        // read.
        if (next == ARG_OPTION && (id_ == kHelpId || id_ == kVersionId)) {
            if (id_ == kHelpId)
                PrintHelp(command_, stdout);
            else
                PrintVersion(command_.name, stdout);
            exitCode_ = 0;
            return ARG_EXIT;
        }
        return next;
    }
    index_ = argc_;
    return ARG_END;
}

Next Scanner::ReadLong(const char* word)
{
    const char* name = word + 2;
    const char* equals = strchr(name, '=');
    size_t length = equals ? (size_t)(equals - name) : strlen(name);
    // The value is left out: "--output=DIR" is remembered as "--output".
    snprintf(spelling_, sizeof(spelling_), "--%.*s", (int)length, name);
    for (int table = 0; table < 2; ++table) {
        const Option* options = table == 0 ? kCommonOptions : command_.options;
        int count = table == 0 ? 2 : command_.optionCount;
        for (int i = 0; i < count; ++i) {
            const Option& option = options[i];
            // Comparing lengths first is what rules out abbreviations: "--out" does not match
            // "output".
            if (option.longName == NULL || strlen(option.longName) != length ||
                strncmp(option.longName, name, length) != 0)
                continue;
            if (option.valueName == NULL && equals != NULL)
                return RefuseOption("option '%s' takes no value", spelling_);
            // "--output=" passes an empty string, not NULL, so the value is empty and the next
            // word is not taken.
            return TakeValue(option, equals ? equals + 1 : NULL);
        }
    }
    return RefuseOption("unknown option '%s'", equals ? spelling_ : word);
}

Next Scanner::ReadShort(const char* word)
{
    snprintf(spelling_, sizeof(spelling_), "-%c", word[1]);
    for (int table = 0; table < 2; ++table) {
        const Option* options = table == 0 ? kCommonOptions : command_.options;
        int count = table == 0 ? 2 : command_.optionCount;
        for (int i = 0; i < count; ++i) {
            const Option& option = options[i];
            // An option without a short name holds 0, which cannot match, since Read sends no word
            // here whose second character is the terminator.
            if (option.shortName != word[1])
                continue;
            // Leaves this table only; the search goes on in the next one and ends in the refusal
            // below if nothing fits.
            if (option.valueName == NULL && word[2] != '\0')
                break;  // no bundled flags: "-hV" is one unknown option
            // The rest of the word is the value as it stands: "-oDIR" gives "DIR", and "-o=DIR"
            // gives "=DIR".
            return TakeValue(option, word[2] != '\0' ? word + 2 : NULL);
        }
    }
    return RefuseOption("unknown option '%s'", word);
}

Next Scanner::TakeValue(const Option& option, const char* attached)
{
    id_ = option.id;
    if (option.valueName == NULL)
        return ARG_OPTION;
    if (attached != NULL) {
        value_ = attached;
        return ARG_OPTION;
    }
    if (next_ >= argc_)
        return RefuseOption("option '%s' needs a value (%s)", spelling_, option.valueName);
    // The next word is taken whatever it looks like, so "-o --help" gives the value "--help".
    // index_ stays on the option's own word.
    value_ = argv_[next_++];
    return ARG_OPTION;
}

void PrintHelp(const Command& command, FILE* out)
{
    const char* line = command.usage;
    const char* lead = "Usage:";
    while (true) {
        // Each line of the usage text gets the command's name in front, the first after "Usage:"
        // and later ones after "or:".
        size_t length = strcspn(line, "\n");
        fprintf(out, "%s %s %.*s\n", lead, command.name, (int)length, line);
        lead = "  or: ";
        if (line[length] == '\0')
            break;
        line += length + 1;
    }
    fprintf(out, "%s\n\nOptions:\n", command.description);
    // Runs backwards so that the command's own options come first and help and version last.
    for (int table = 1; table >= 0; --table) {
        const Option* options = table == 0 ? kCommonOptions : command.options;
        int count = table == 0 ? 2 : command.optionCount;
        for (int i = 0; i < count; ++i) {
            char left[96];
            FormatOption(options[i], left, sizeof(left));
            // A left column over 24 characters pushes the help text to the right and is not cut to
            // the column.
            fprintf(out, "  %-24s %s\n", left, options[i].help);
        }
    }
    if (command.more != NULL)
        fprintf(out, "\n%s\n", command.more);
}

void PrintVersion(const char* program, FILE* out)
{
    PrintProgram(program, out);
    fprintf(out, " (lstinst) %s\n", LSTINST_VERSION);
}

}  // namespace toolargs
