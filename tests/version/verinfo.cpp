// verinfo PATH...: prints, for each Windows path, the 13 fields of its fixed
// version record in hex, or "none". Built for both builds, so the native
// version library and the platform's can be compared line by line.
#include <stdio.h>
#include <stdlib.h>

#include "platform/platform.h"

static void PrintOne(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    void* block = size != 0 ? calloc(1, size) : nullptr;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (block == nullptr || !GetFileVersionInfoA(path, handle, size, block) ||
        !VerQueryValueA(block, "\\", (LPVOID*)&info, &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        printf("%s none\n", path);
    } else {
        const DWORD* f = &info->dwSignature;
        printf("%s", path);
        for (int i = 0; i < 13; i++)
            printf(" %08lx", (unsigned long)f[i]);
        printf("\n");
    }
    free(block);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        PrintOne(argv[i]);
    return 0;
}
