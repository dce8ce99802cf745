// mkpe: writes a minimal PE DLL with a chosen file version, or with none.
//   mkpe OUT.DLL [--version A.B.C.D] [--product A.B.C.D] [--pe32plus]
//   mkpe OUT.DLL --no-version [--pe32plus]
// The product version defaults to the file version.
#include <stdio.h>
#include <string.h>

#include "pe_image.h"

static int Usage()
{
    fprintf(stderr,
            "usage: mkpe OUT.DLL [--version A.B.C.D] [--product A.B.C.D] [--no-version] "
            "[--pe32plus]\n");
    return 2;
}

int main(int argc, char** argv)
{
    const char* out = NULL;
    mkpe::DllOptions options;
    bool productGiven = false;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--version") == 0 || strcmp(arg, "--product") == 0) {
            const bool product = arg[2] == 'p';
            if (i + 1 == argc || !mkpe::ParseVersion(argv[++i], product ? &options.productVersion
                                                                        : &options.fileVersion)) {
                fprintf(stderr, "mkpe: %s needs a version such as 3.1.0.5\n", arg);
                return 2;
            }
            productGiven |= product;
        } else if (strcmp(arg, "--no-version") == 0) {
            options.withVersion = false;
        } else if (strcmp(arg, "--pe32plus") == 0) {
            options.pe32plus = true;
        } else if (arg[0] == '-' || out != NULL) {
            return Usage();
        } else {
            out = arg;
        }
    }
    if (out == NULL)
        return Usage();
    if (!productGiven)
        options.productVersion = options.fileVersion;
    if (!mkpe::WriteDll(out, options)) {
        fprintf(stderr, "mkpe: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
