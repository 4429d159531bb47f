/*
 * Telport3 - the texts to show a user for each result and line error, in Japanese and
 * English, as data a host links: add telport3_texts.c to your build beside this file.
 * Plain C (C89 to C17, C++98 to C++20), no Windows headers; the source is ASCII only,
 * so it compiles under any code page.
 *
 * Japanese texts are Shift-JIS bytes (code page 932), the encoding of every text that
 * crosses the library boundary: show them as you show a WM_LINEERROR Text
 * (MultiByteToWideChar(932, ...)). A line error's Japanese text is byte for byte the
 * Text the library sends with that WM_LINEERROR, and the USB dial boxes' texts are the
 * library's own boxes' texts; the library itself shows and sends Japanese only. English
 * texts are ASCII.
 *
 * The text of TP_OPEN_USB_DRIVER_MISSING (31) holds "%s" where the device's name
 * belongs (its TKindRecord.Name): format it with sprintf or wsprintfA (no other '%'
 * occurs in any text, and no Shift-JIS byte of a Japanese text is a '%').
 * Line breaks inside a text are "\n".
 */
#ifndef TELPORT3_TEXTS_H
#define TELPORT3_TEXTS_H

#include "telport3_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Telport3Text {
    int32_t Code;         /* the result, line error or box */
    const char *Japanese; /* Shift-JIS, zero-terminated */
    const char *English;  /* ASCII, zero-terminated */
} Telport3Text;

/* The two message boxes of a USB dial (types 32, 34), caption "Telport3.dll". */
#define TELPORT3_DIAL_BOX_FAILED    1 /* the dial request failed */
#define TELPORT3_DIAL_BOX_NOT_READY 2 /* the device refused, failed or was not ready */

/* Every code, ascending: each table ends with a record whose texts are null. */
extern const Telport3Text Telport3OpenResultTexts[];  /* OpenCommLine[Ex]: 0..7, 10..13, 31 */
extern const Telport3Text Telport3CloseResultTexts[]; /* CloseCommLine[Ex]: 1 */
extern const Telport3Text Telport3LineErrorTexts[];   /* WM_LINEERROR: 1..10, 311..313, 320, 321 */
extern const Telport3Text Telport3DialBoxTexts[];     /* TELPORT3_DIAL_BOX_* */

/* The record of code in table, or null when the code has none. */
const Telport3Text *Telport3FindText(const Telport3Text *table, int32_t code);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TELPORT3_TEXTS_H */
