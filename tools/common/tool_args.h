// The one command-line parser of the setup authors' tools (lstpack and each
// of its commands, lstcheck, mkpe), so that they all follow one set of rules:
//   -h, --help        the command's help on standard output, exit 0
//   -V, --version     "NAME (lstinst) VERSION" on standard output, exit 0
//   /?                (Windows builds) the same as --help
//   --                every word after it is an operand
//   -                 alone, an operand (standard input, by custom)
//   --name VALUE, --name=VALUE, -x VALUE, -xVALUE   an option's value
// Options and operands may come in any order. A word starting with '-' that
// names no option is refused by name, as is a missing or unwanted value:
// one line on standard error, "Try 'NAME --help'.", exit 2. Long names are
// matched whole (no abbreviations) and short flags are not bundled.
#ifndef TOOLS_COMMON_TOOL_ARGS_H
#define TOOLS_COMMON_TOOL_ARGS_H

#include <stdio.h>

namespace toolargs {

const int kExitUsage = 2;  // a wrong command line

struct Option {
    int id;                 // the caller's code for the option, returned by Next
    char shortName;         // 'o' for -o; 0 for none
    const char* longName;   // "output" for --output; NULL for none
    const char* valueName;  // "DIR" for an option with a value; NULL for a flag
    const char* help;       // one line for --help
};

struct Command {
    const char* name;         // "lstpack szdd": the command as messages name it
    const char* usage;        // after "Usage: NAME ", lines separated by '\n'
    const char* description;  // the paragraph after the usage lines
    const Option* options;    // the command's own options, without -h and -V
    int optionCount;
    const char* more;  // text after the options, or NULL

    // A command with options of its own, and one with only -h and -V.
    template <int N>
    Command(const char* name_, const char* usage_, const char* description_,
            const Option (&options_)[N], const char* more_ = NULL)
        : name(name_),
          usage(usage_),
          description(description_),
          options(options_),
          optionCount(N),
          more(more_)
    {
    }
    Command(const char* name_, const char* usage_, const char* description_)
        : name(name_),
          usage(usage_),
          description(description_),
          options(NULL),
          optionCount(0),
          more(NULL)
    {
    }
};

// Refuses the command line: "NAME: WHY" and "Try 'NAME --help'." on
// standard error. Returns kExitUsage.
int Refuse(const struct Command& command, const char* why);

enum Next { ARG_OPTION, ARG_OPERAND, ARG_END, ARG_EXIT };

// Reads argv[1] .. argv[argc - 1] (argv[0] is the command's own word).
class Scanner {
public:
    Scanner(const Command& command, int argc, char** argv);

    // ARG_OPTION: Id() is the option's code, Value() its value (NULL for a
    // flag). ARG_OPERAND: Value() is the word. ARG_END: nothing is left.
    // ARG_EXIT: help or the version was printed, or the command line was
    // refused with a message; ExitCode() is the process's exit code.
    Next Read();

    int Id() const { return id_; }
    const char* Value() const { return value_; }
    int ExitCode() const { return exitCode_; }
    // The position in argv of the word Read returned last.
    int Index() const { return index_; }
    // Spelling of the option Read returned last, as it was typed
    // ("--output", "-o"), for the caller's messages about its value.
    const char* Spelling() const { return spelling_; }

    // Refuses the command line for the caller's own reason (a missing
    // operand, two list files), as toolargs::Refuse.
    int Refuse(const char* why) const { return toolargs::Refuse(command_, why); }

private:
    // Prints `format` with the word and the value's name; ARG_EXIT.
    Next RefuseOption(const char* format, const char* word, const char* valueName = "");
    Next ReadLong(const char* word);
    Next ReadShort(const char* word);
    Next TakeValue(const Option& option, const char* attached);

    const Command& command_;
    int argc_;
    char** argv_;
    int next_ = 1;
    bool operandsOnly_ = false;
    int id_ = 0;
    const char* value_ = NULL;
    int exitCode_ = 0;
    int index_ = 0;
    char spelling_[64] = {0};
};

// The help text of `command`, as -h prints it.
void PrintHelp(const Command& command, FILE* out);

// "NAME (lstinst) VERSION", as -V prints it; `program` is the first word
// of the command's name.
void PrintVersion(const char* program, FILE* out);

}  // namespace toolargs

#endif
