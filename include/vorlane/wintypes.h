/* Basic types of the C interface: integers, handles, rectangles, colours.
 * Plain C99; usable from C++ and through any language's foreign-function
 * interface.
 *
 * Handles (windows, device contexts, bitmaps, brushes, fonts, regions, kit
 * controls) are 32-bit unsigned integers on every architecture; 0 is "none".
 * Pass 0, not NULL, where a handle is optional. Text is UTF-16 (WCHAR, 16-bit
 * units; u"..." literals in C11 and C++) in the ...W functions and UTF-8 in
 * the ...A functions. Strings are zero-terminated unless a count is given.
 *
 * The C interface and the C++ headers (platform/..., gui/...) are two views
 * of one implementation: a C++ plug-in uses either, but not both in one
 * source file (the constants here are macros, there enumerators). */
#ifndef VORLANE_WINTYPES_H
#define VORLANE_WINTYPES_H

#include <stddef.h>
#include <stdint.h>

#include "vorlane/msg.h"
#include "vorlane/version.h"

#ifdef __cplusplus
extern "C" {
typedef char16_t WCHAR;
#else
typedef uint16_t WCHAR;
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef int32_t BOOL;
typedef uint16_t ATOM;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uint32_t COLORREF; /* 0x00BBGGRR, red in the low byte */

typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;

typedef uint32_t HANDLE32;
typedef HANDLE32 HWND;
typedef HANDLE32 HDC;
typedef HANDLE32 HGDIOBJ;
typedef HANDLE32 HBITMAP;
typedef HANDLE32 HBRUSH;
typedef HANDLE32 HFONT;
typedef HANDLE32 HRGN;
typedef HANDLE32 HMENU;   /* for child windows: the child's id */
typedef HANDLE32 HICON;   /* not used by the window system: pass 0 */
typedef HANDLE32 HCURSOR; /* not used by the window system: pass 0 */
typedef void* HINSTANCE;  /* a loaded module; the window system ignores it */
typedef void* HMODULE;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE;

/* Right and bottom are exclusive. */
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT;

typedef VlMsg MSG;

#ifndef VORLANE_CAPI_NO_MACROS
#define TRUE  1
#define FALSE 0

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((COLORREF)((BYTE)(g)) << 8) | ((COLORREF)((BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

#define LOWORD(v)          ((WORD)(((uintptr_t)(v)) & 0xFFFF))
#define HIWORD(v)          ((WORD)((((uintptr_t)(v)) >> 16) & 0xFFFF))
#define LOBYTE(v)          ((BYTE)(((uintptr_t)(v)) & 0xFF))
#define MAKELPARAM(lo, hi) ((LPARAM)(uint32_t)((((uint32_t)(lo)) & 0xFFFF) | (((uint32_t)(hi)) << 16)))
/* Signed coordinates packed in an LPARAM, as mouse messages carry them. */
#define GET_X_LPARAM(l) ((int)(int16_t)((l)&0xFFFF))
#define GET_Y_LPARAM(l) ((int)(int16_t)(((l) >> 16) & 0xFFFF))
#endif

/* ---- Text conversion ---------------------------------------------------- */

#ifndef VORLANE_CAPI_NO_MACROS
/* The system code page is UTF-8: CP_ACP and CP_UTF8 mean the same. */
#define CP_ACP  0
#define CP_UTF8 65001
#endif

/* UTF-8 to UTF-16 and back. `srcLength` -1: `src` is zero-terminated and the
 * zero is converted too. `dstSize` 0: nothing is written and the result is
 * the number of units (bytes) needed. Otherwise the result is the number
 * written, or 0 when `dst` is too small (nothing useful is written then).
 * Invalid input (broken UTF-8, lone surrogates) becomes U+FFFD. Code pages
 * other than CP_ACP and CP_UTF8, and flags other than 0, fail with 0. */
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

/* Length in units of a zero-terminated UTF-16 string. */
size_t VlStrLenW(LPCWSTR text);

/* The SDK version of the library the plug-in runs with (VORLANE_SDK_VERSION
 * of the library's own headers). */
uint32_t VlSdkVersion(void);

#ifdef __cplusplus
}
#endif

#endif
