// mkpe: writes a minimal PE DLL with a chosen file version, or with none.
//   mkpe [--file-version A.B.C.D] [--product A.B.C.D] [--pe32plus] OUT.DLL
//   mkpe --no-version [--pe32plus] OUT.DLL
// The product version defaults to the file version.
#include <stdio.h>

#include <string>

#include "pe_image.h"
#include "tool_args.h"

namespace {

enum OptionId { OPT_FILE_VERSION, OPT_PRODUCT, OPT_NO_VERSION, OPT_PE32PLUS };

const toolargs::Option kOptions[] = {
    {OPT_FILE_VERSION, 0, "file-version", "A.B.C.D", "the file version (default 0.0.0.0)"},
    {OPT_PRODUCT, 0, "product", "A.B.C.D", "the product version (default: the file version)"},
    {OPT_NO_VERSION, 0, "no-version", NULL, "write no version resource at all"},
    {OPT_PE32PLUS, 0, "pe32plus", NULL, "a 64-bit (x86-64) image instead of a 32-bit one"},
};

const toolargs::Command kMkpe(
    "mkpe", "[OPTION]... OUT.DLL",
    "Writes a minimal PE DLL (one section, no code, no imports) with a chosen\n"
    "file version, for trials of the version rule. OUT.DLL is replaced whole or\n"
    "not at all.",
    kOptions);

}  // namespace

int main(int argc, char** argv)
{
    const char* out = NULL;
    mkpe::DllOptions options;
    // Remembers that --product was seen, as the version alone could not tell a given value equal
    // to the default from one never given.
    bool productGiven = false;
    toolargs::Scanner args(kMkpe, argc, argv);
    for (toolargs::Next next; (next = args.Read()) != toolargs::ARG_END;) {
        // The scanner has settled the outcome by itself, so the program ends with its exit code
        // and writes nothing.
        if (next == toolargs::ARG_EXIT)
            return args.ExitCode();
        if (next == toolargs::ARG_OPERAND) {
            // A second operand is refused instead of silently replacing the first.
            if (out != NULL)
                return args.Refuse("one output file only");
            out = args.Value();
            continue;
        }
        switch (args.Id()) {
        case OPT_FILE_VERSION:
        // Both version options share one parser and one message; the id only picks the field to
        // fill.
        case OPT_PRODUCT: {
            const bool product = args.Id() == OPT_PRODUCT;
            if (!mkpe::ParseVersion(args.Value(),
                                    product ? &options.productVersion : &options.fileVersion)) {
                std::string why =
                    std::string("option '") + args.Spelling() + "' needs a version such as 3.1.0.5";
                return args.Refuse(why.c_str());
            }
            productGiven |= product;
            break;
        }
        // This is not checked against the version options: a version given beside it is still
        // parsed, and a malformed one is still refused.
        case OPT_NO_VERSION: options.withVersion = false; break;
        case OPT_PE32PLUS: options.pe32plus = true; break;
        }
    }
    if (out == NULL)
        return args.Refuse("no output file named");
    if (!productGiven)
        options.productVersion = options.fileVersion;
    if (!mkpe::WriteDll(out, options)) {
        fprintf(stderr, "mkpe: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
