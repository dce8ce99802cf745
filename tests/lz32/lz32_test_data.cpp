/*
 * Makes repeatable test bytes from small wrapping 32-bit generators, so equal arguments give equal
 * data in any run.
 */
#include "lz32_test_data.h"

#include <string.h>

Bytes TextLike(size_t size)
{
    static const char* words[] = {"setup ", "install ", "the ",       "file ", "MFC30.DLL ",
                                  "\r\n",   "[Files] ", "directory ", "    "};
    Bytes out;
    uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) % 9];
        out.insert(out.end(), word, word + strlen(word));
    }
    // The last word may overshoot, by at most nine bytes, and is cut here; size 0 gives no bytes.
    out.resize(size);
    return out;
}

Bytes Noise(size_t size, uint32_t seed)
{
    Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = (uint8_t)(seed >> 24);
    }
    return out;
}
