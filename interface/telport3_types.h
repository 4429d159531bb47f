/*
 * Telport3 - records, message numbers and codes shared by the library and its hosts.
 *
 * Plain C, no Windows headers: the library's portable core and native tests use it
 * as well as Windows hosts (through telport3.h). Every record here crosses the
 * library boundary; its layout is fixed (little-endian; the same in 32- and 64-bit
 * processes except TNotifyData, whose Text is a pointer). ASCII only, so that any
 * compiler reads it in any code page.
 */
#ifndef TELPORT3_TYPES_H
#define TELPORT3_TYPES_H

#include <stddef.h> /* offsetof */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Library version: major, minor, release, build, one byte each from the high byte down.
 * Hosts compare the whole value as an unsigned number. */
#define TELPORT3_VERSION 0x02000009u

/* ---- Notification messages --------------------------------------------------------
 * Sent with SendMessage to the window named at open, from the line's receive thread.
 * wParam: the module handle of the host's executable (GetModuleHandle(NULL)); it does
 *         NOT say which line sent the message: give each line a window of its own.
 * lParam: address of a TNotifyData, valid only until the handler returns. */
#define WM_CALLERNUMBER 0x06BE /* 1726: one incoming call; Code is TP_CODE_CALLERNUMBER */
#define WM_LINEERROR    0x06C0 /* 1728: a running line's error; Code is a TP_LINEERROR_* */
#define WM_LINEINFO     0x06C2 /* 1730: line information; part of the protocol (IP-line
                                  library), Telport3 itself never sends it */

#define TP_CODE_CALLERNUMBER 12 /* the Code of every WM_CALLERNUMBER */

/* Reason letters: a WM_CALLERNUMBER Text (and a THistoryRecord Number) of one letter
 * stands for a call without a number. A call without any number or letter is not
 * notified at all (except TP_REASON_RING_ONLY on ALEXON devices). */
#define TP_REASON_OUT_OF_AREA 'O' /* out of the display area, or not available */
#define TP_REASON_WITHHELD    'P' /* the caller withheld the number */
#define TP_REASON_PUBLIC      'C' /* public telephone */
#define TP_REASON_DEVICE_S    'S' /* passed through as the device sent it (serial devices) */
#define TP_REASON_RING_ONLY   '$' /* ALEXON devices: a ring without any number */

/* ---- Results of OpenCommLine / OpenCommLineEx ------------------------------------- */
#define TP_OPEN_OK              0  /* open; its receive thread runs */
#define TP_OPEN_PORT_FAILED     1  /* COM port absent or held by another program */
#define TP_OPEN_QUEUE_FAILED    2  /* setting the port's queue sizes failed */
#define TP_OPEN_TIMEOUTS_FAILED 3  /* setting the port's time-outs failed */
#define TP_OPEN_GETSTATE_FAILED 4  /* reading the port's settings failed */
#define TP_OPEN_SETSTATE_FAILED 5  /* applying the port's settings failed */
#define TP_OPEN_EVENTMASK_FAILED 6 /* setting the port's event mask failed */
#define TP_OPEN_DTR_FAILED      7  /* raising DTR failed (NDA family only) */
#define TP_OPEN_UNSUPPORTED     10 /* type code serves no family */
/* Refusals of calls outside the two-line contract (line index not 0 or 1, or the
 * line already open). No port is touched and the slot is left as it was. */
#define TP_OPEN_BAD_LINE        11
#define TP_OPEN_LINE_BUSY       12
/* The host window handle names no window (null, or a window already destroyed):
 * nothing is opened, as no call could reach the host. */
#define TP_OPEN_NO_WINDOW       13
#define TP_OPEN_USB_DRIVER_MISSING 31 /* USB kinds: ITUSB.DLL (or, on Windows 9x, a driver
                                         file) is missing from the system folder */

/* Result of CloseCommLine / CloseCommLineEx: always this value. */
#define TP_CLOSE_DONE 1

/* ---- Results of GetHistory / GetHistoryEx ------------------------------------------ */
#define TP_HISTORY_OK          0  /* read (also when empty); *count = records written */
#define TP_HISTORY_FAILED      1  /* the list could not be read (line not open, vendor
                                     library or driver missing, device call failed);
                                     *count unchanged */
#define TP_HISTORY_UNSUPPORTED 10 /* the line's family keeps no list (FSK, ALEXON, INS,
                                     Aterm, MN128) or the line was never opened */

/* ---- Line errors (WM_LINEERROR Code) ----------------------------------------------
 * 1..10: the serial port's error flags (one message per error event, the first flag
 * in this order); the line stays open and keeps receiving. 9 and 10 are flags that
 * only parallel ports set: a COM line does not report them in practice.
 * 311..313: the USB driver; the line's receive thread has ended, close the line.
 * 320: a serial line closed for a history read (NDA) could not be opened again; the
 *      line is closed, open it again once the port is free.
 * 321: a serial line's device went away: its DSR and DCD, seen high on this line,
 *      both fell (sent once per going; the line stays open and listens on, and a
 *      device that never raised DSR or DCD is not watched), or the port itself failed
 *      under the wait (the receive thread has ended). Close the line; open it again
 *      once the device is back. */
#define TP_LINEERROR_BREAK    1  /* CE_BREAK:    a break signal was received */
#define TP_LINEERROR_FRAME    2  /* CE_FRAME:    framing error */
#define TP_LINEERROR_RXPARITY 3  /* CE_RXPARITY: parity error */
#define TP_LINEERROR_RXOVER   4  /* CE_RXOVER:   input buffer overflow */
#define TP_LINEERROR_OVERRUN  5  /* CE_OVERRUN:  character-buffer overrun, data lost */
#define TP_LINEERROR_TXFULL   6  /* CE_TXFULL:   output buffer full */
#define TP_LINEERROR_IOE      7  /* CE_IOE:      I/O error talking to the device */
#define TP_LINEERROR_MODE     8  /* CE_MODE:     mode not supported */
#define TP_LINEERROR_PTO      9  /* CE_PTO:      parallel port time-out */
#define TP_LINEERROR_DNS      10 /* CE_DNS:      parallel device not selected */
#define TP_LINEERROR_USB_LOAD  311 /* ITUSB.DLL did not load */
#define TP_LINEERROR_USB_ENTRY 312 /* an entry of ITUSB.DLL is missing */
#define TP_LINEERROR_USB_OTHER 313 /* the device did not open or refused to notify calls, or polling it failed */
#define TP_LINEERROR_REOPEN    320 /* the line was not opened again after an NDA history read */
#define TP_LINEERROR_DEVICE_GONE 321 /* a serial line's device went away (DSR and DCD fell, or the port failed) */

/* ---- Line slots and OpenCommLineEx arguments --------------------------------------- */
#define TP_LINE_COUNT 2 /* line indexes 0 and 1; the plain exports use line 0 */

/* CTISet (last argument of OpenCommLineEx): which form of the set-up commands INS and
 * Aterm devices get when the line opens. Other families ignore it. */
#define TP_CTISET_PLAIN 0 /* "AT$D12" / "AT$A16", "AT$B16", "AT$C16" */
#define TP_CTISET_ON    1 /* "AT$D12=0" / "AT$A16=1", ... (what OpenCommLine passes) */

/* GetKinds2 mode. */
#define TP_KINDS_STANDARD 0 /* the first 46 kinds (any value but 1) */
#define TP_KINDS_EXTENDED 1 /* all 48: adds ALEXON ALEX-TD505 and ALEXON ALEX-128/HG */
#define TP_KINDS_STANDARD_COUNT 46
#define TP_KINDS_EXTENDED_COUNT 48

/* TKindRecord.DialFlags values (data for the host; 0: the kind cannot dial out). */
#define TP_DIAL_PORTS_1_2   0x8003
#define TP_DIAL_PORTS_1_2_3 0x8007

/* ---- Device type codes (TKindRecord.TypeCode, OpenCommLine's type) ----------------
 * Not consecutive, not sorted; 11, 12, 44, 46, 48 and 49 belong to no kind. */
/* ND family (COM) */
#define TP_TYPE_NTT_ND_ADAPTER20   1    /* NTT number display adapter 20 */
#define TP_TYPE_NTT_ND_ADAPTER30   2    /* NTT number display adapter 30 */
#define TP_TYPE_NIKKO_ALOHA_PC1    4    /* Nikko Denki Aloha PC1 */
#define TP_TYPE_NIKKO_ALOHA_USB    7    /* Nikko Denki Aloha USB (a COM port) */
#define TP_TYPE_NIKKO_ALOHA_ND4    9    /* Nikko Denki Aloha ND4 */
#define TP_TYPE_NIKKO_ALOHA_ND5    1010 /* Nikko Denki Aloha ND5 */
/* NDA family (COM) */
#define TP_TYPE_IODATA_NDA_P1      3    /* I-O DATA NDA-P1 */
/* FSK family (COM) */
#define TP_TYPE_FSYSTEMS_FS_A01    5    /* F-Systems FS-A01 */
#define TP_TYPE_FSYSTEMS_FS_A02    8    /* F-Systems FS-A02 */
#define TP_TYPE_ITJUTAKU_USBCID3   6    /* USBCID3-JP (a COM port) */
/* ALEXON family (COM) */
#define TP_TYPE_ALEXON_TD503A      15   /* ALEXON ALEX-TD503 alpha */
#define TP_TYPE_ALEXON_TD603       19
#define TP_TYPE_ALEXON_TD601       22
#define TP_TYPE_ALEXON_TD451       23
#define TP_TYPE_ALEXON_TD101       24
#define TP_TYPE_ALEXON_TD121       25
#define TP_TYPE_ALEXON_TD480       26
#define TP_TYPE_ALEXON_TD580       27
#define TP_TYPE_ALEXON_TD680       28
#define TP_TYPE_ALEXON_TD780       29
#define TP_TYPE_ALEXON_TDC200      60
#define TP_TYPE_ALEXON_TD505       14   /* extended mode only */
#define TP_TYPE_ALEXON_128HG       10   /* ALEXON ALEX-128/HG, extended mode only */
/* INS family (COM) */
#define TP_TYPE_NTT_INSMATE_V8DSU    13 /* NTT INS-Mate V-8DSU */
#define TP_TYPE_NTT_INSMATE_D4       16 /* NTT INS-Mate D-4 */
#define TP_TYPE_NTT_INSMATE_V30DSU   17 /* NTT INS-Mate V-30DSU */
#define TP_TYPE_NTT_INSMATE_V30TOWER 20 /* NTT INS-Mate V30Tower */
#define TP_TYPE_NTT_INSMATE_V30SLIM  70 /* NTT INS-Mate V30Slim */
#define TP_TYPE_NTT_INSMATE_V70DSU   18 /* NTT INS-Mate V-70DSU */
#define TP_TYPE_NTT_INSMATE_V70MAX   21 /* NTT INS-Mate V70MAX */
#define TP_TYPE_NTT_INSMATE_V70GMAX  71 /* NTT INS-Mate V70G-MAX */
/* Aterm family (COM) */
#define TP_TYPE_ATERM_IT40D        30 /* NEC Aterm IT40/D */
#define TP_TYPE_ATERM_IT60D        31 /* NEC Aterm IT60(L)/D */
#define TP_TYPE_ATERM_IT75D        33 /* NEC Aterm IT75/D */
#define TP_TYPE_ATERM_ITX70D       35 /* NEC Aterm ITX70/D and ITX80/D */
#define TP_TYPE_ATERM_ITX92BT      37
#define TP_TYPE_ATERM_ITX72        39
#define TP_TYPE_ATERM_ITX62        41
#define TP_TYPE_ATERM_IT31L        43
#define TP_TYPE_ATERM_IT21L        45
#define TP_TYPE_ATERM_IT42         47
/* MN128 family (COM) */
#define TP_TYPE_NTTME_MN128        50 /* NTT-ME MN128 series */
/* USB family (USB; the port number is ignored) */
#define TP_TYPE_ATERM_IT60D_USB    32 /* NEC Aterm IT60(L)/D (USB) */
#define TP_TYPE_ATERM_IT75D_USB    34 /* NEC Aterm IT75/D (USB) */
/* ITMUX family (USB; the port number is ignored) */
#define TP_TYPE_ATERM_ITX70D_USB   36 /* NEC Aterm ITX70/D and ITX80/D (USB) */
#define TP_TYPE_ATERM_ITX92BT_USB  38
#define TP_TYPE_ATERM_ITX72_USB    40
#define TP_TYPE_ATERM_ITX62_USB    42

/* ---- Records ---------------------------------------------------------------------- */

/* The record whose address travels in lParam of every notification: 12 bytes in a
 * 32-bit process, 16 in a 64-bit one (Text is a pointer). It and its text belong to
 * the sending thread and live only until the handler returns: copy what you need.
 * Text is zero-terminated Shift-JIS (code page 932); Length is its byte length
 * without the zero. */
typedef struct TNotifyData {
    int32_t Code;
    int32_t Length;
    const char *Text;
} TNotifyData;

/* One device kind as GetKinds2 writes it: 68 bytes. */
typedef struct TKindRecord {
    char Name[50];        /* Shift-JIS, zero-padded (at most 34 bytes used) */
    char Reserved[2];     /* always zero */
    int32_t TypeCode;     /* passed to OpenCommLine / OpenCommLineEx */
    int32_t HistoryCount; /* stored calls the device keeps for GetHistoryEx; 0: none */
    int32_t DialFlags;    /* 0, or TP_DIAL_PORTS_1_2 / TP_DIAL_PORTS_1_2_3 */
    int32_t USBFlag;      /* 1: attached by USB, the port number is ignored */
} TKindRecord;

/* One stored call as GetHistoryEx writes it: 34 bytes of ASCII digits, no
 * terminators inside the fixed fields except in Number. */
typedef struct THistoryRecord {
    char Number[16]; /* digits or "P"/"C"/"O", zero-terminated, at most 15 characters */
    char Year[4];    /* "2026" */
    char Month[2];   /* "01".."12" */
    char Day[2];
    char Zero1[2];   /* zero bytes */
    char Hour[2];
    char Minute[2];
    char Second[2];  /* "00" where the device keeps no seconds */
    char Zero2[2];   /* zero bytes */
} THistoryRecord;

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks, in C and C++ of every standard ---------------------------------- */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define TP_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TP_LAYOUT_CHECK(cond, name) _Static_assert(cond, #name)
#else /* C89/C99/C++98: an array of negative size does not compile */
#define TP_LAYOUT_CHECK(cond, name) typedef char tp_layout_check_##name[(cond) ? 1 : -1]
#endif

TP_LAYOUT_CHECK(sizeof(TKindRecord) == 68, TKindRecord_is_68_bytes);
TP_LAYOUT_CHECK(offsetof(TKindRecord, Reserved) == 50, TKindRecord_Reserved_at_50);
TP_LAYOUT_CHECK(offsetof(TKindRecord, TypeCode) == 52, TKindRecord_TypeCode_at_52);
TP_LAYOUT_CHECK(offsetof(TKindRecord, HistoryCount) == 56, TKindRecord_HistoryCount_at_56);
TP_LAYOUT_CHECK(offsetof(TKindRecord, DialFlags) == 60, TKindRecord_DialFlags_at_60);
TP_LAYOUT_CHECK(offsetof(TKindRecord, USBFlag) == 64, TKindRecord_USBFlag_at_64);
TP_LAYOUT_CHECK(sizeof(THistoryRecord) == 34, THistoryRecord_is_34_bytes);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Year) == 16, THistoryRecord_Year_at_16);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Month) == 20, THistoryRecord_Month_at_20);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Day) == 22, THistoryRecord_Day_at_22);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Hour) == 26, THistoryRecord_Hour_at_26);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Minute) == 28, THistoryRecord_Minute_at_28);
TP_LAYOUT_CHECK(offsetof(THistoryRecord, Second) == 30, THistoryRecord_Second_at_30);
TP_LAYOUT_CHECK(offsetof(TNotifyData, Code) == 0, TNotifyData_Code_at_0);
TP_LAYOUT_CHECK(offsetof(TNotifyData, Length) == 4, TNotifyData_Length_at_4);
TP_LAYOUT_CHECK(offsetof(TNotifyData, Text) == 8, TNotifyData_Text_at_8);
TP_LAYOUT_CHECK(sizeof(TNotifyData) == 8 + sizeof(void *), TNotifyData_is_8_plus_a_pointer);

#endif /* TELPORT3_TYPES_H */
