// Windows' rules for file names, in one place for the tool, its native layer
// and the tools beside it. Plain bytes of the ANSI code page, Windows-1252; no
// platform call and of the C run-time only memcpy and strlen, which even the
// Windows programs without one have (src/platform/win32/no_crt.cpp), so that
// anything may include it.
// Predicates answer bool; the one operation that can fail, joining, answers
// an int, non-zero for success.
#ifndef LSTINST_WIN_NAMES_H
#define LSTINST_WIN_NAMES_H

#include <stddef.h>

// What each byte of the page is, worked out once from the rules in
// win_names.cpp: the per-character questions below are asked of every
// character of every path, so they read this table inline.
struct Windows1252Bytes {
    unsigned char upper[256];   // UpperWindows1252
    bool forbiddenInName[256];  // IsForbiddenNameChar
};
extern const Windows1252Bytes kWindows1252Bytes;

// a-z to A-Z; every other byte as it is.
constexpr char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// The capital of a byte in Windows-1252, as CharUpperA and Windows' file
// systems fold letters: ASCII, the accented letters 0xE0-0xFE but the
// division sign 0xF7, and the four whose capitals lie in 0x80-0x9F
// (s-caron, oe, z-caron, y-diaeresis). Bytes without a capital in the page
// (micro sign, sharp s) stay.
inline unsigned char UpperWindows1252(unsigned char c)
{
    return kWindows1252Bytes.upper[c];
}

// Whether two names are one file on Windows' case-blind file systems: each
// byte compared after UpperWindows1252.
bool SameWindowsName(const char* a, const char* b);

// The Unicode code point of a Windows-1252 byte. The five bytes the page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) give the C1 control of the
// same value, as MultiByteToWideChar gives them.
unsigned Windows1252ToUnicode(unsigned char c);

// The Windows-1252 byte of a code point, or -1 when the page lacks it.
int UnicodeToWindows1252(unsigned codePoint);

// How Linux file names (UTF-8) and Windows-1252 names map, one character at
// a time. The UTF-8 of byte `c` into `utf8`, unterminated; its length, 1-3.
int Windows1252ToUtf8(unsigned char c, char (&utf8)[3]);

// Reads the one UTF-8 sequence at the start of `utf8` (`length` bytes, at
// least 1): answers its length, 1-4, with `*codePoint` its character; 0
// when no whole sequence stands there.
int DecodeUtf8(const char* utf8, size_t length, unsigned* codePoint);

// Reads the one UTF-8 sequence at the start of `utf8` (`length` bytes, at
// least 1): answers its length, 1-4, with `*byte` the Windows-1252 byte of
// its character or -1 when the page lacks it; 0 when no whole sequence
// stands there.
int Utf8ToWindows1252(const char* utf8, size_t length, int* byte);

// The bytes a file name may not hold: control characters 0x01-0x1F (and
// the NUL that ends it) and < > : " / \ | ? *.
inline bool IsForbiddenNameChar(unsigned char c)
{
    return kWindows1252Bytes.forbiddenInName[c];
}

// Whether Windows opens a device in place of a file named `name` (one
// component, in any folder): CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or
// LPT with a digit 0-9 or a superscript digit of Windows-1252 (0xB9, 0xB2,
// 0xB3), in any ASCII letter case. Windows reads the name up to its first
// dot with trailing blanks dropped, so an extension and blanks or dots
// after the device's letters do not matter: "con", "NUL.txt", "COM1 .log",
// "AUX." are all devices; "CONSOLE" and "COM10" are not.
bool IsWindowsDeviceName(const char* name);

// The length of the first `length` bytes of `name` with their trailing dots
// and blanks dropped, as Windows drops them from the last component of a
// path: "README." and "README .." name README. A name of only dots and
// blanks gives 0.
size_t TrimmedNameLength(const char* name, size_t length);

// Writes `directory`, a backslash where it lacks one, then `name` into
// `out` (`outSize` bytes, NUL included). The backslash is the only
// separator; none is added after an empty directory or before an empty
// name. Returns non-zero, or 0 with `out` empty when the path does not fit.
// `out` must be a buffer of its own, apart from both inputs.
int JoinWindowsPath(char* out, size_t outSize, const char* directory, const char* name);

#endif
