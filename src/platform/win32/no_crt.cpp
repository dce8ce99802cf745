// What LSTINST.EXE and ZADIVEVU.DLL need without a C run-time: they are
// linked with -nostdlib, so the few functions the compiler may call on its
// own (block copies and fills, comparisons, the stack probe of a frame over
// one page) come from here. Built with -ffreestanding -fno-builtin, so that
// these loops are not turned back into calls of themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t size)
{
    unsigned char* d = (unsigned char*)to;
    const unsigned char* s = (const unsigned char*)from;
    while (size-- > 0)
        *d++ = *s++;
    return to;
}

void* memmove(void* to, const void* from, size_t size)
{
    unsigned char* d = (unsigned char*)to;
    const unsigned char* s = (const unsigned char*)from;
    if (d < s) {
        while (size-- > 0)
            *d++ = *s++;
    } else {
        while (size-- > 0)
            d[size] = s[size];
    }
    return to;
}

void* memset(void* to, int value, size_t size)
{
    unsigned char* d = (unsigned char*)to;
    while (size-- > 0)
        *d++ = (unsigned char)value;
    return to;
}

int memcmp(const void* a, const void* b, size_t size)
{
    const unsigned char* x = (const unsigned char*)a;
    const unsigned char* y = (const unsigned char*)b;
    for (; size > 0; --size, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}

size_t strlen(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

}  // extern "C"

// The stack probe gcc calls before it moves the stack pointer down by more
// than one page (EAX bytes): Windows grows a thread's stack one guard page
// at a time, so every page between the old and the new stack pointer is
// touched in order, top down. All registers are kept; the caller itself
// then subtracts EAX from ESP.
asm(".text\n"
    ".globl ___chkstk_ms\n"
    "___chkstk_ms:\n"
    "    pushl %ecx\n"
    "    pushl %eax\n"
    "    leal 12(%esp), %ecx\n"  // the caller's stack pointer
    "1:  cmpl $0x1000, %eax\n"
    "    jb 2f\n"
    "    subl $0x1000, %ecx\n"
    "    orl $0, (%ecx)\n"
    "    subl $0x1000, %eax\n"
    "    jmp 1b\n"
    "2:  subl %eax, %ecx\n"
    "    orl $0, (%ecx)\n"
    "    popl %eax\n"
    "    popl %ecx\n"
    "    ret\n");
