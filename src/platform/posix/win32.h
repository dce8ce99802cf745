// Declarations of the Win32 calls, records and constants that the tool uses,
// as the native layer provides them on Linux. Written from the platform's
// public documentation: names, argument orders, record layouts and numeric
// values are the documented ones, so the core compiles unchanged against
// either this header or the Windows SDK.
#ifndef LSTINST_POSIX_WIN32_H
#define LSTINST_POSIX_WIN32_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define WINAPI
#define CALLBACK
// The linkage and visibility sit in one prefix so that each call keeps its unmangled C name and
// stays exported from a build that hides symbols by default. Without braces, extern "C" covers
// just the one declaration that follows, so each prototype needs the prefix.
#define WINBASEAPI extern "C" __attribute__((visibility("default")))

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
// Fixed at 32 bits because long is 64 bits wide on 64-bit Linux; a plain long here would change
// the record layouts and the wraparound that Win32 code counts on.
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef UINT* PUINT;
typedef size_t SIZE_T;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef int HFILE;

// The handle kinds below are all the same void*, so the compiler accepts one kind where another is
// meant.
typedef void* HANDLE;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HWND;
typedef HANDLE HGLOBAL;
// A generic pointer: cast it to the function's real signature before calling through it.
typedef INT_PTR (*FARPROC)(void);

#ifndef NULL
// <stddef.h>, included above, already defines NULL, so this is only a fallback.
#define NULL 0
#endif
#define TRUE 1
#define FALSE 0
// Counts the closing NUL, so a buffer of this size holds a path of at most 259 characters.
#define MAX_PATH 260

// The argument is narrowed to 32 bits before it is split: for 0x00050001 LOWORD gives 1 and HIWORD
// gives 5.
#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define ZeroMemory(dest, len) memset((dest), 0, (len))
// This is memcpy, so the source and destination must not overlap.
#define CopyMemory(dest, src, len) memcpy((dest), (src), (len))

// Going through INT_PTR widens -1 to pointer size, which sets every bit of the handle. The result
// is not NULL, so a null test does not catch a failed CreateFileA.
#define INVALID_HANDLE_VALUE ((HANDLE)(INT_PTR)-1)

// CreateFileA
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x4
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
// The dispositions are plain numbers, not bits: pass exactly one, since 1 | 2 would read as
// OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// SetFilePointer
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// The same bits can be the low half of a real position past 4 GiB, so a caller that uses the high
// half needs GetLastError to tell the two apart.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// File attributes
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_HIDDEN 0x2
#define FILE_ATTRIBUTE_SYSTEM 0x4
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_COMPRESSED 0x800
// Has every attribute bit set, so compare with it before masking; otherwise a failed query looks
// like a directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// MoveFileExA
#define MOVEFILE_REPLACE_EXISTING 0x1
#define MOVEFILE_COPY_ALLOWED 0x2
#define MOVEFILE_WRITE_THROUGH 0x8

// GetLastError codes the layer sets
#define ERROR_SUCCESS 0
// The version calls start from this code: a null or empty path keeps it, and a path that leads to
// a folder is given it too.
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_NOT_READY 21
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_FILE_EXISTS 80
#define ERROR_BAD_DEV_TYPE 66
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_CALL_NOT_IMPLEMENTED 120
// GetFileVersionInfoA sets this when dwLen is under 6 bytes, before it opens the file. A larger
// block that is still too small for the resource gets a cut copy and TRUE instead.
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_NOT_LOCKED 158
#define ERROR_BAD_PATHNAME 161
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_DIRECTORY 267
#define ERROR_NOT_OWNER 288
// FindPeVersionResource reports this until the headers and section table have been read, so a
// descriptor that is not a regular file ends here as well.
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_ENVVAR_NOT_FOUND 203
// The type, name and language levels were walked, but the data entry or the block it points to
// does not fit. A resource shorter than its 6-byte header also gives this code.
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
// Covers a file with no usable resource directory and a failure at any of the three tree levels,
// not just a missing type.
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_CANT_RESOLVE_FILENAME 1921

// WaitForSingleObject
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x0u
// The wait did succeed and the caller now owns the mutex, but its last owner ended without
// releasing it, so the data it guards may be half changed.
#define WAIT_ABANDONED 0x80u
#define WAIT_TIMEOUT 0x102u
#define WAIT_FAILED 0xFFFFFFFFu

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Two 32-bit halves, aligned to 4 bytes only: join them by shifting rather than by casting the
// record to a 64-bit pointer.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes first. The size is high * 2^32 + low: a 5 GiB file has 1 here and
    // 1073741824 in the low half.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

#define STARTF_USESHOWWINDOW 0x1
#define SW_SHOWDEFAULT 10

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    // Has meaning only when dwFlags contains STARTF_USESHOWWINDOW.
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

// MessageBoxA styles and results
#define MB_OK 0x0
// The low hex digit picks the buttons and the next one the icon, so one of each is joined with |:
// MB_RETRYCANCEL | MB_ICONHAND is 0x15.
#define MB_RETRYCANCEL 0x5
#define MB_ICONHAND 0x10
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x20
// Equals the hand and question values together, so an icon is told by comparing the whole digit
// (style & 0xF0), not by testing single bits.
#define MB_ICONEXCLAMATION 0x30
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x40
#define MB_ICONINFORMATION MB_ICONASTERISK
#define IDOK 1
#define IDCANCEL 2
#define IDRETRY 4

// Global memory
#define GMEM_FIXED 0x0
#define GMEM_MOVEABLE 0x2
#define GMEM_ZEROINIT 0x40

// LZ32 (lzexpand.h)
#define OFS_MAXPATHNAME 128
typedef struct _OFSTRUCT {
    // The whole record is 8 + 128 = 136 bytes with no padding, which still fits this one-byte
    // size.
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

#define OF_READ 0x0
#define OF_WRITE 0x1
#define OF_READWRITE 0x2
#define OF_SHARE_COMPAT 0x0
#define OF_SHARE_EXCLUSIVE 0x10
#define OF_SHARE_DENY_WRITE 0x20
// The sharing modes are values of one field, not separate flags: 0x30 is also 0x10 | 0x20, so mask
// with 0x70 and compare.
#define OF_SHARE_DENY_READ 0x30
#define OF_SHARE_DENY_NONE 0x40
#define OF_PARSE 0x100
#define OF_DELETE 0x200
#define OF_VERIFY 0x400
#define OF_CANCEL 0x800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

// The error codes are negative, which keeps them apart from the handles and byte counts that the
// LZ calls return.
#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

// Version information (winver.h)
typedef struct tagVS_FIXEDFILEINFO {
    // The record is 13 DWORDs, 52 bytes. With the usual key it starts at offset 40 of the block,
    // so the root must be at least 92 bytes long for VerQueryValueA to return it.
    DWORD dwSignature;
    DWORD dwStrucVersion;
    // Each DWORD packs two version parts, the earlier in its high word: 5.1.2600.0 is 0x00050001
    // here and 0x0A280000 in the LS field.
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    // Tells which bits of dwFileFlags are valid; the others carry no meaning.
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
// VerQueryValueA does not compare the signature, so a caller that cares has to do it.
#define VS_FFI_SIGNATURE 0xFEEF04BDu

// kernel32: strings
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
WINBASEAPI int WINAPI lstrlenA(LPCSTR lpString);
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);

// kernel32: errors and process
WINBASEAPI DWORD WINAPI GetLastError(void);
// VerQueryValueA returns FALSE without calling this, so the last error says nothing about why it
// failed.
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);
WINBASEAPI LPSTR WINAPI GetCommandLineA(void);
WINBASEAPI void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo);
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
WINBASEAPI UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
WINBASEAPI DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                                         LPSTR* lpFilePart);
WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// kernel32: files
WINBASEAPI HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                     DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE hTemplateFile);
WINBASEAPI BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                LPDWORD lpNumberOfBytesRead, LPVOID lpOverlapped);
WINBASEAPI BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPVOID lpOverlapped);
WINBASEAPI DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINBASEAPI DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                                       PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                                 BOOL bFailIfExists);
WINBASEAPI BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
WINBASEAPI UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                        LPSTR lpTempFileName);
WINBASEAPI BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName,
                                        LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINBASEAPI DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
WINBASEAPI HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL WINAPI FindClose(HANDLE hFindFile);

// kernel32: mutexes
WINBASEAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                      LPCSTR lpName);
WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
WINBASEAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// kernel32: movable global memory
WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL hMem);
WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

// kernel32: code page
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);

// user32
WINBASEAPI LPSTR WINAPI CharUpperA(LPSTR lpsz);
WINBASEAPI int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
WINBASEAPI int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// kernel32: OpenFile, the open LZ32's own opens are made of
#define HFILE_ERROR ((HFILE)-1)
WINBASEAPI HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle);

// lz32
WINBASEAPI INT WINAPI LZInit(INT hfSource);
WINBASEAPI INT WINAPI LZOpenFileA(LPSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);
WINBASEAPI LONG WINAPI LZCopy(INT hfSource, INT hfDest);
WINBASEAPI void WINAPI LZClose(INT hFile);

// version
WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Opens and searches the file afresh, so the size from an earlier call may no longer match. If a
// 900-byte resource is copied with dwLen 64, the call succeeds and the root length becomes 64, but
// VerQueryValueA then finds no record, as it needs 92.
WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                           LPVOID lpData);
// The pointer it gives lies inside pBlock and is valid only as long as that block. On FALSE
// *lplpBuffer is left unwritten, so test the result before using it.
WINBASEAPI BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer,
                                      PUINT puLen);

#endif
