/* quillon.h — the Quillon engine's C interface: one image record and five calls.
 *
 *   Quillon_Init(block)              settings for later calls; 0, or negative for a bad block
 *   Quillon_GetVersion(text, size)   "MAJOR.MINOR.PATCH"; its length, or negative
 *   Quillon_ProcessPage(...)         runs an operation text on a page; 0 or a negative status
 *   Quillon_ReleaseImage(out)        frees an output image; safe on a zeroed record and twice
 *   Quillon_GetProperties(text, size)  the properties as JSON; its length, or negative
 *
 * Quillon_GetProperties writes one compact JSON array, NUL-terminated, with an object per
 * property in the engine's order:
 *   {"name":"brightness","kind":"number","range":"-100..100","choices":[],"default":"0",
 *    "help":"..."}
 * `kind` is "bool", "number" or "choice"; `range` is the text a listing shows ("0/1",
 * "-100..100", "0, 3..1001" for a range that also takes 0, "keep, gray, bw"); `choices`
 * holds a choice property's names and is empty for the other kinds; `default` is the value
 * as it would be typed ("1", "0.3", "keep"). It returns the text's length. When `text` is
 * null or `size` cannot hold the text and its terminator, it returns the size needed, as a
 * negative number (so a call with a null text and 0 asks for the size), after writing ""
 * into a text of at least one byte. QUILLON_ERR_MEMORY when memory runs short.
 *
 * The record is eleven 32-bit fields on a 32-bit build; on a 64-bit build `rows` is
 * pointer-sized in the same position and the other fields keep their order and types.
 */
#ifndef QUILLON_H
#define QUILLON_H

#include <stdint.h>

#if defined(_WIN32)
#define QUILLON_CALL __stdcall
#if defined(QUILLON_BUILDING)
#define QUILLON_API __declspec(dllexport)
#else
#define QUILLON_API __declspec(dllimport)
#endif
#else
#define QUILLON_CALL
#define QUILLON_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuillonImage {
    int32_t reserved0;
    int32_t reserved1;
    unsigned char** rows; /* `height` row addresses, top row first */
    int32_t reserved3;
    int32_t height;
    int32_t width;
    int32_t bytesPerRow; /* input: padded row length; output rows hold at least (bpp*width+7)/8 */
    int32_t samplesPerPixel;
    int32_t bpp; /* 1 (0 is black), 8 (grey, 0 black) or 24 (blue, green, red) */
    int32_t xDpi;
    int32_t yDpi;
} QuillonImage;

typedef struct QuillonInit {
    int32_t size;    /* sizeof(QuillonInit): 136 */
    int32_t flags;   /* 0 */
    int32_t threads; /* 0: the engine decides */
    unsigned char reserved[124];
} QuillonInit;

enum {
    QUILLON_OK = 0,
    QUILLON_ERR_MEMORY = -1,
    QUILLON_ERR_DEPTH = -2,
    QUILLON_ERR_DPI = -3,
    QUILLON_ERR_SIZE = -4,
    QUILLON_ERR_ROWS = -5,
    QUILLON_ERR_SAMPLES = -6,
    QUILLON_ERR_NULL_RECORD = -7,
    QUILLON_ERR_RESULT_SIZE = -8
};

QUILLON_API int QUILLON_CALL Quillon_Init(QuillonInit block);
QUILLON_API int QUILLON_CALL Quillon_GetVersion(char* text, int size);
QUILLON_API int QUILLON_CALL Quillon_ProcessPage(const char* ops, char* result, int resultSize, const QuillonImage* in,
                                                 QuillonImage* out, int reserved1, int reserved2, int reserved3,
                                                 int reserved4, int reserved5, int reserved6);
QUILLON_API int QUILLON_CALL Quillon_ReleaseImage(QuillonImage* out);
QUILLON_API int QUILLON_CALL Quillon_GetProperties(char* text, int size);

#ifdef __cplusplus
}
#endif

#endif
