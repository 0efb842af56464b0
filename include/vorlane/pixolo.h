/* Pixolo.dll: the PNG reader and writer that ships in the program folder and
 * is loaded by name at run time. Usable from C and C++.
 *
 * Pixels are exchanged as rows of 8-bit samples in a PngData record. Reading
 * expands every PNG to 8 bits per sample: palette and grey images become RGB,
 * transparency (an alpha channel or a tRNS chunk) becomes an alpha sample,
 * 16-bit samples are scaled to 8 bits (rounded), interlaced images are
 * de-interlaced. Gamma and background chunks are not applied: samples are
 * returned as stored.
 *
 * Damaged or hostile files fail cleanly: a read returns 0 and leaves the
 * record zeroed. Images wider or taller than PIXOLO_MAX_DIMENSION, or with
 * more than PIXOLO_MAX_PIXELS pixels, are refused before any pixel memory is
 * allocated. */
#ifndef VORLANE_PIXOLO_H
#define VORLANE_PIXOLO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PIXOLO_COLOR_RGB  2 /* three samples a pixel: red, green, blue */
#define PIXOLO_COLOR_RGBA 6 /* four samples a pixel: red, green, blue, alpha (straight) */

#define PIXOLO_MAX_DIMENSION 32768u
/* 4096 x 4096: several screens' worth, and 64 MB as RGBA. */
#define PIXOLO_MAX_PIXELS (16u * 1024u * 1024u)

/* The image record. The caller provides it; ReadPngEx and AllocatePngData
 * fill it; FreePngData releases the memory behind `rows` and zeroes it.
 *                      32-bit  64-bit */
typedef struct PngData {
  uint32_t width;     /*  0       0 */
  uint32_t height;    /*  4       4 */
  uint32_t bitDepth;  /*  8       8: 8 */
  uint32_t colorType; /* 12      12: PIXOLO_COLOR_RGB or PIXOLO_COLOR_RGBA */
  uint32_t rowBytes;  /* 16      16: width * 3 or width * 4 */
  uint8_t** rows;     /* 20      24: `height` row pointers, row 0 at the top */
} PngData;            /* 24      32 */

/* Reads up to `count` bytes of the stream into `buffer`; returns the number
 * read (0 at the end of the stream, negative on error). */
typedef int32_t (*PngReadProc)(void* context, void* buffer, int32_t count);
/* Writes `count` bytes; returns the number written (anything else is an
 * error). */
typedef int32_t (*PngWriteProc)(void* context, const void* buffer, int32_t count);

/* Flags of WritePngEx. */
#define PIXOLO_WRITE_BGR 1u /* samples in the rows are blue, green, red (alpha): the platform's 32-bit bitmaps */

/* Reads one PNG through `read`. Non-zero on success; 0 (record zeroed) on
 * any failure. */
int32_t ReadPngEx(PngData* data, PngReadProc read, void* context);

/* Releases what ReadPngEx or AllocatePngData put in the record and zeroes
 * it. Non-zero when the record was valid. */
int32_t FreePngData(PngData* data);

/* Gives the record zeroed rows for an image of the given size and colour type
 * (PIXOLO_COLOR_RGB or PIXOLO_COLOR_RGBA), to be filled and written with
 * WritePngEx and released with FreePngData. Non-zero on success. */
int32_t AllocatePngData(PngData* data, uint32_t width, uint32_t height, uint32_t colorType);

/* Writes the record's rows as a non-interlaced 8-bit PNG (RGB or RGBA by
 * `colorType`) through `write`. `flags`: PIXOLO_WRITE_BGR. Non-zero on
 * success. The rows need not come from AllocatePngData. For example, to write
 * a file:
 *
 *     static int32_t ToFile(void* f, const void* p, int32_t n) {
 *       return (int32_t)fwrite(p, 1, (size_t)n, (FILE*)f);
 *     }
 *     ok = WritePngEx(&data, ToFile, file, PIXOLO_WRITE_BGR);
 */
int32_t WritePngEx(const PngData* data, PngWriteProc write, void* context, uint32_t flags);

/* The entry points as looked up by name. */
typedef int32_t (*ReadPngExProc)(PngData*, PngReadProc, void*);
typedef int32_t (*FreePngDataProc)(PngData*);
typedef int32_t (*AllocatePngDataProc)(PngData*, uint32_t, uint32_t, uint32_t);
typedef int32_t (*WritePngExProc)(const PngData*, PngWriteProc, void*, uint32_t);

#ifdef __cplusplus
#define PIXOLO_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define PIXOLO_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
PIXOLO_STATIC_ASSERT(offsetof(PngData, colorType) == 12, "PngData.colorType");
PIXOLO_STATIC_ASSERT(offsetof(PngData, rows) == (sizeof(void*) == 4 ? 20 : 24), "PngData.rows");
PIXOLO_STATIC_ASSERT(sizeof(PngData) == (sizeof(void*) == 4 ? 24 : 32), "PngData size");
#undef PIXOLO_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif
