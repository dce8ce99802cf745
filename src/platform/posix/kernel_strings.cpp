// kernel32's and user32's string calls over Windows-1252 text.
#include "platform/posix/fault_seam.h"
#include "platform/posix/layer.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

// GetLastError / SetLastError: the calling thread's last error code.
extern "C" DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}
extern "C" void WINAPI SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}

// lstrcpyA: unbounded copy, returns the destination; null arguments give null
// as Windows' guarded version does.
extern "C" LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2)
{
    if (lpString1 == NULL || lpString2 == NULL)
        return NULL;
    return strcpy(lpString1, lpString2);
}

// lstrcatA: unbounded append, returns the destination.
extern "C" LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2)
{
    if (lpString1 == NULL || lpString2 == NULL)
        return NULL;
    return strcat(lpString1, lpString2);
}

// lstrlenA: length in bytes; a null pointer has length 0.
extern "C" int WINAPI lstrlenA(LPCSTR lpString)
{
    return lpString == NULL ? 0 : (int)strlen(lpString);
}

// lstrcmpiA: comparison ignoring letter case. Windows compares by the
// locale's collation; for the equality tests the tool makes, comparing the
// upper-cased bytes gives the same answer, once the soft hyphen (0xAD), the
// one byte of Windows-1252 that collation gives no weight, is passed over.
extern "C" int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2)
{
    const unsigned char kSoftHyphen = 0xAD;
    const unsigned char* a = (const unsigned char*)(lpString1 ? lpString1 : "");
    const unsigned char* b = (const unsigned char*)(lpString2 ? lpString2 : "");
    for (;; ++a, ++b) {
        while (*a == kSoftHyphen)
            ++a;
        while (*b == kSoftHyphen)
            ++b;
        unsigned char ua = UpperWindows1252(*a), ub = UpperWindows1252(*b);
        if (ua != ub)
            return ua < ub ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

// CharUpperA: upper-cases a string in place, or, when the high word of the
// argument is zero, one character passed in its low byte.
extern "C" LPSTR WINAPI CharUpperA(LPSTR lpsz)
{
    if (((UINT_PTR)lpsz >> 16) == 0)
        return (LPSTR)(UINT_PTR)UpperWindows1252((unsigned char)(UINT_PTR)lpsz);
    for (unsigned char* p = (unsigned char*)lpsz; *p != 0; ++p)
        *p = UpperWindows1252(*p);
    return lpsz;
}

// IsDBCSLeadByte: Windows-1252 is a single-byte code page; the fault seam
// can put Shift-JIS's lead bytes in its place for tests.
extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE TestChar)
{
    if (fault_seam::LeadByteCodePage() == 932)
        return (TestChar >= 0x81 && TestChar <= 0x9F) || (TestChar >= 0xE0 && TestChar <= 0xFC);
    return FALSE;
}
