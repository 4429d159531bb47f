/*
 * Telport3 — records, message numbers and codes shared by the library and its hosts.
 *
 * Plain C, no Windows headers: the library's portable core and native tests use it
 * as well as Windows hosts (through telport3.h). Every record here crosses the
 * library boundary; its layout is fixed (little-endian, 32-bit Windows).
 */
#ifndef TELPORT3_TYPES_H
#define TELPORT3_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Library version: major, minor, release, build, one byte each from the high byte down.
 * Hosts compare the whole value as an unsigned number. */
#define TELPORT3_VERSION 0x02000009u

/* Notification messages sent to the host window (wParam: the host's module handle,
 * lParam: address of a TNotifyData valid only during the call). */
#define WM_CALLERNUMBER 0x06BE /* Code is always TP_CODE_CALLERNUMBER */
#define WM_LINEERROR    0x06C0 /* Code 1..10 (serial) or 311..313 (USB driver) */
#define WM_LINEINFO     0x06C2 /* part of the protocol; this library never sends it */

#define TP_CODE_CALLERNUMBER 12

/* Return codes of OpenCommLine / OpenCommLineEx. */
#define TP_OPEN_OK              0
#define TP_OPEN_PORT_FAILED     1  /* port absent or held by another program */
#define TP_OPEN_QUEUE_FAILED    2
#define TP_OPEN_TIMEOUTS_FAILED 3
#define TP_OPEN_GETSTATE_FAILED 4
#define TP_OPEN_SETSTATE_FAILED 5
#define TP_OPEN_EVENTMASK_FAILED 6
#define TP_OPEN_DTR_FAILED      7  /* NDA family only */
#define TP_OPEN_UNSUPPORTED     10 /* type code serves no family */
#define TP_OPEN_USB_DRIVER_MISSING 31
/* Refusals of calls outside the two-line contract (line index not 0 or 1, or the
 * line already open). No port is touched and the slot is left as it was. */
#define TP_OPEN_BAD_LINE        11
#define TP_OPEN_LINE_BUSY       12

/* Results of GetHistory / GetHistoryEx. */
#define TP_HISTORY_OK          0
#define TP_HISTORY_FAILED      1
#define TP_HISTORY_UNSUPPORTED 10

/* Line error codes (WM_LINEERROR). */
#define TP_LINEERROR_BREAK    1
#define TP_LINEERROR_FRAME    2
#define TP_LINEERROR_RXPARITY 3
#define TP_LINEERROR_RXOVER   4
#define TP_LINEERROR_OVERRUN  5
#define TP_LINEERROR_TXFULL   6
#define TP_LINEERROR_IOE      7
#define TP_LINEERROR_MODE     8
#define TP_LINEERROR_PTO      9
#define TP_LINEERROR_DNS      10
#define TP_LINEERROR_USB_LOAD  311
#define TP_LINEERROR_USB_ENTRY 312
#define TP_LINEERROR_USB_OTHER 313

#define TP_LINE_COUNT 2

/* The record whose address travels in lParam of every notification.
 * Text is zero-terminated Shift-JIS; Length is its byte length without the zero. */
typedef struct TNotifyData {
    int32_t Code;
    int32_t Length;
    const char *Text;
} TNotifyData;

/* One device kind as GetKinds2 writes it: 68 bytes. */
typedef struct TKindRecord {
    char Name[50];        /* Shift-JIS, zero-padded */
    char Reserved[2];     /* always zero */
    int32_t TypeCode;     /* passed to OpenCommLine / OpenCommLineEx */
    int32_t HistoryCount; /* stored calls the device returns through GetHistoryEx; 0: none */
    int32_t DialFlags;    /* 0, or 0x8003 / 0x8007 for kinds that TelportDialEx serves */
    int32_t USBFlag;      /* 1: attached by USB, the port number is ignored */
} TKindRecord;

/* One stored call as GetHistoryEx writes it: 34 bytes of ASCII, no terminators
 * inside the fixed fields except in Number. */
typedef struct THistoryRecord {
    char Number[16]; /* digits or "P"/"C"/"O", zero-terminated, at most 15 characters */
    char Year[4];
    char Month[2];
    char Day[2];
    char Zero1[2];
    char Hour[2];
    char Minute[2];
    char Second[2];
    char Zero2[2];
} THistoryRecord;

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(TKindRecord) == 68, "TKindRecord is 68 bytes");
static_assert(sizeof(THistoryRecord) == 34, "THistoryRecord is 34 bytes");
static_assert(__builtin_offsetof(TKindRecord, TypeCode) == 52, "TypeCode at 52");
static_assert(__builtin_offsetof(TKindRecord, USBFlag) == 64, "USBFlag at 64");
static_assert(__builtin_offsetof(THistoryRecord, Second) == 30, "Second at 30");
static_assert(sizeof(void *) != 4 || sizeof(TNotifyData) == 12, "TNotifyData is 12 bytes on 32-bit");
#endif

#endif /* TELPORT3_TYPES_H */
