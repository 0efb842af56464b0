/* Drawing for C: device contexts, bitmaps, brushes, regions, blits, alpha
 * blending, fonts and text, and PNG pictures loaded into bitmaps. Plain C99.
 *
 * Bitmaps are device-independent, rows top to bottom; 32-bit pixels are
 * blue, green, red, alpha. Pictures loaded with LoadImage are premultiplied
 * by their alpha, ready for AlphaBlend with AC_SRC_ALPHA. Text is drawn with
 * grey anti-aliasing in the DC's font and text colour; a face name that is not
 * installed is replaced by the closest installed face. */
#ifndef VORLANE_WINGDI_H
#define VORLANE_WINGDI_H

#include "vorlane/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef VORLANE_CAPI_NO_MACROS
#define OBJ_BRUSH  2
#define OBJ_DC     3
#define OBJ_FONT   6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC  10

#define SRCCOPY      0x00CC0020u
#define BLACKNESS    0x00000042u
#define WHITENESS    0x00FF0062u
#define COLORONCOLOR 3
#define HALFTONE     4

#define AC_SRC_OVER  0x00
#define AC_SRC_ALPHA 0x01

#define TRANSPARENT 1
#define OPAQUE      2

#define ERROR         0
#define NULLREGION    1
#define SIMPLEREGION  2
#define COMPLEXREGION 3
#define RGN_AND       1
#define RGN_OR        2
#define RGN_XOR       3
#define RGN_DIFF      4
#define RGN_COPY      5

#define FW_NORMAL       400
#define FW_BOLD         700
#define DEFAULT_CHARSET 1

#define DT_TOP           0x0000u
#define DT_LEFT          0x0000u
#define DT_CENTER        0x0001u
#define DT_RIGHT         0x0002u
#define DT_VCENTER       0x0004u
#define DT_BOTTOM        0x0008u
#define DT_WORDBREAK     0x0010u
#define DT_SINGLELINE    0x0020u
#define DT_EXPANDTABS    0x0040u
#define DT_NOCLIP        0x0100u
#define DT_CALCRECT      0x0400u
#define DT_NOPREFIX      0x0800u
#define DT_PATH_ELLIPSIS 0x4000u
#define DT_END_ELLIPSIS  0x8000u
#define DT_WORD_ELLIPSIS 0x40000u

/* LoadImage. */
#define IMAGE_BITMAP        0
#define LR_DEFAULTCOLOR     0x0000u
#define LR_LOADFROMFILE     0x0010u
#define LR_CREATEDIBSECTION 0x2000u
#endif

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes; /* bytes per row */
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits; /* the top row */
} BITMAP;

typedef struct tagBLENDFUNCTION {
  BYTE BlendOp;             /* AC_SRC_OVER */
  BYTE BlendFlags;          /* 0 */
  BYTE SourceConstantAlpha; /* 255: the source as it is */
  BYTE AlphaFormat;         /* AC_SRC_ALPHA: the source has premultiplied alpha */
} BLENDFUNCTION;

typedef struct tagLOGFONTW {
  LONG lfHeight; /* > 0: cell height in pixels; < 0: character height; 0: default */
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight; /* FW_NORMAL, FW_BOLD */
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[32];
} LOGFONTW;

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32]; /* UTF-8 */
} LOGFONTA;

/* The metrics the text engine knows (a subset of the platform's record). */
typedef struct tagTEXTMETRICW {
  LONG tmHeight; /* ascent + descent */
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
} TEXTMETRICW;

/* ---- Objects ------------------------------------------------------------------ */

/* Deletes a bitmap, brush, font or region; a bitmap selected into a DC is not
 * deleted (FALSE). */
BOOL DeleteObject(HGDIOBJ object);
/* Selects a bitmap, brush or font and returns the one selected before; for a
 * region, selects a copy as the clip and returns the region's complexity. */
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
/* A bitmap's BITMAP record; the bytes written, 0 on failure. */
int GetObjectW(HGDIOBJ object, int size, void* out);

/* A zero-filled 32-bit top-down bitmap (the argument `dc` is not used). */
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
/* A zero-filled top-down bitmap of 8, 24 or 32 bits per pixel; `bits`, when
 * not null, receives the address of its top row. */
HBITMAP VlCreateBitmap(int width, int height, int bitsPerPixel, void** bits);

/* A PNG file into a new 32-bit premultiplied bitmap: `type` IMAGE_BITMAP,
 * `flags` with LR_LOADFROMFILE, `cx` and `cy` 0 (the picture's own size;
 * other sizes fail). 0 when the file is missing, not a PNG or damaged; no
 * message is shown. The caller deletes the bitmap. `instance` is not used. */
HANDLE32 LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HANDLE32 LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

HBRUSH CreateSolidBrush(COLORREF color);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);

/* ---- Device contexts -------------------------------------------------------------- */

/* A memory DC drawing into the bitmap selected into it. */
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);

/* ---- Drawing ---------------------------------------------------------------------- */

/* On 32-bit targets alpha becomes 255. */
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y); /* 0xFFFFFFFF outside */
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop);
/* Premultiplied source-over with a constant alpha (see BLENDFUNCTION). */
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend);

/* ---- Fonts and text ----------------------------------------------------------------- */

HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);

/* Draws (or with DT_CALCRECT measures into `rect`) `count` units of text (-1:
 * up to the zero); returns the height of the text, 0 on failure. */
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
/* The text with its top left at (x, y), on one line. */
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);

/* ---- Rectangles ----------------------------------------------------------------------- */

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* rect);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL PtInRect(const RECT* rect, POINT point);

#ifdef __cplusplus
}
#endif

#endif
