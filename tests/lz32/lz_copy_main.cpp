// lz_copy SOURCE TARGET: expands SOURCE into TARGET through LZ32 as the tool
// does (OF_READ source, OF_CREATE|OF_WRITE target) and prints LZCopy's
// result. Built against the native layer and against Windows' lz32.dll, so
// the same program checks both.
#include <stdio.h>

#include "platform/platform.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: lz_copy SOURCE TARGET\n", stderr);
        return 2;
    }
    OFSTRUCT record = {};
    record.cBytes = sizeof(record);
    INT source = LZOpenFileA(argv[1], &record, OF_READ);
    if (source < 0) {
        printf("open source: %d\n", source);
        return 1;
    }
    INT target = LZOpenFileA(argv[2], &record, OF_CREATE | OF_WRITE);
    LONG copied = LZCopy(source, target);
    LZClose(source);
    LZClose(target);
    printf("%ld\n", (long)copied);
    return copied < 0 ? 1 : 0;
}
