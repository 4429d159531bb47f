/*
 * Telport3 - the library's exports, for C and C++ hosts on Windows (32- and 64-bit).
 * The full guide for host developers is docs/INTEGRATION.en.md (Japanese:
 * docs/INTEGRATION.md). This header compiles as C89 to C17 and C++98 to C++20.
 *
 * Binding. Either link against the import library shipped beside the DLL
 * (libTelport3.dll.a for mingw, Telport3.lib for link-style linkers, Telport3.def to
 * make your own) and call the functions declared below, or load the DLL yourself by
 * its FULL path (LoadLibrary with a bare name searches the current folder and PATH)
 * and bind every export at once with Telport3BindAll (end of this header): no cast
 * at the call site, no -Wcast-function-type warning; define TELPORT3_NO_PROTOTYPES
 * then if your own names are the export names. The declarations carry no dllimport
 * unless you define TELPORT3_API as __declspec(dllimport) yourself.
 *
 * Calling order expected of a host:
 *   1. load the library; optionally GetTelport3Version;
 *   2. GetKinds2(mode, &count, NULL) with count = 0, allocate count * 68 bytes,
 *      GetKinds2(mode, &count, buffer);
 *   3. OpenCommLine / OpenCommLineEx for the chosen type code, port and window;
 *   4. on 0: handle WM_CALLERNUMBER and WM_LINEERROR until done; optionally
 *      GetHistoryEx or TelportDialEx on that line;
 *   5. CloseCommLine / CloseCommLineEx once, only for a line whose open returned 0;
 *   6. unload the library (close every line first: unloading closes nothing).
 *
 * Threads. Call every export from ONE thread, the one that loaded the library and
 * owns the host window(s): the exports are not synchronised with each other.
 * Each open line has a receive thread in the library that SENDS (SendMessage) its
 * notifications to the host window; the handler therefore runs on the window's own
 * thread, which must keep pumping messages, and the receive thread waits until the
 * handler returns. So:
 *   - in the handler, copy Code and the Text bytes and return at once;
 *   - calls that come meanwhile are not lost: a serial line handles them after the
 *     handler returns, each once and in the order they came (about 0.1 s apart);
 *   - a close performed on the thread that loaded the library keeps delivering the
 *     messages sent to that thread while it waits for the receive thread; on any
 *     other thread it is a plain wait;
 *   - so never call CloseCommLine[Ex] from inside that line's notification handler
 *     (the receive thread waits for the handler, the close waits for the receive
 *     thread: for ever), nor while the thread whose window receives the line's
 *     notifications is not pumping (a notification in flight never completes). A
 *     close on the thread that loaded the library keeps its own windows pumped; a
 *     close on another thread that owns the notified window does not. To close in
 *     reaction to a notification, PostMessage your window a message of your own and
 *     close from that message's handler, on the thread that loaded the library.
 */
#ifndef TELPORT3_H
#define TELPORT3_H

#include <windows.h>
#include "telport3_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef TELPORT3_API
#ifdef TELPORT3_BUILD
#define TELPORT3_API __declspec(dllexport)
#else
#define TELPORT3_API /* plain declarations: the import library resolves them */
#endif
#endif

/* Exported data needs dllimport when it is reached through an import library. */
#ifndef TELPORT3_DATA
#ifdef TELPORT3_BUILD
#define TELPORT3_DATA __declspec(dllexport)
#else
#define TELPORT3_DATA __declspec(dllimport)
#endif
#endif

#ifndef TELPORT3_NO_PROTOTYPES

/* GetTelport3Version
 *   out: *version = TELPORT3_VERSION (0x02000009, 2.0.0.9); nothing when version is
 *        null. Compare versions as unsigned numbers.
 *   result: none.  thread: any. */
TELPORT3_API void WINAPI GetTelport3Version(int32_t *version);

/* GetKinds2 - the device kinds a host lists, in the order to list them.
 *   in:  mode TP_KINDS_EXTENDED (1): all 48 kinds; any other value: the first 46.
 *   *count == 0: stores the number of kinds (46 or 48) in *count; buffer is not
 *                touched and may be null.
 *   *count > 0:  fills the 46 or 48 TKindRecord in buffer, zero-padded, or only the
 *                first *count of them when *count is smaller (never more records
 *                than *count); *count is not changed.
 *   *count < 0:  nothing is written.
 *   count null: nothing happens; *count > 0 with buffer null: nothing is written.
 *   result: none.  thread: any (the table is constant). */
TELPORT3_API void WINAPI GetKinds2(int32_t mode, int32_t *count, TKindRecord *buffer);

/* OpenCommLine(host, port, type) = OpenCommLineEx(0, host, port, type, TP_CTISET_ON). */
TELPORT3_API int32_t WINAPI OpenCommLine(HWND host, int32_t port, int32_t type);

/* OpenCommLineEx - opens line index for one device.
 *   in:  index  line slot, 0 or 1 (TP_LINE_COUNT); each open line notifies its own
 *               window, so with two lines give each its own window;
 *        host   window that receives WM_CALLERNUMBER / WM_LINEERROR of this line;
 *               it must exist (IsWindow): NULL or a destroyed window gives 13.
 *               Destroyed while the line is open, later calls go nowhere; close
 *               still returns at once;
 *        port   COM port NUMBER 0..255: 0..9 open "COM0".."COM9", 10..255 open
 *               the device path \\.\COM10 .. \\.\COM255; any other number fails
 *               with 1 (so does a number no port of the machine has); ignored for
 *               USB kinds (USBFlag 1);
 *        type   a TP_TYPE_* code from GetKinds2;
 *        CTISet TP_CTISET_ON (1) or TP_CTISET_PLAIN (0): the set-up command form
 *               sent to INS and Aterm devices (any value but 0 acts as 1); other
 *               families ignore it.
 *   result: TP_OPEN_OK (0): open, its receive thread runs; close it later, once.
 *           TP_OPEN_PORT_FAILED (1): port absent or used by another program;
 *           2..6: the port refused a setting (queue, time-outs, read/apply
 *           settings, event mask); 7: raising DTR failed (NDA-P1);
 *           TP_OPEN_UNSUPPORTED (10): unknown type code;
 *           TP_OPEN_BAD_LINE (11) / TP_OPEN_LINE_BUSY (12): index not 0/1, or
 *           the line is open already (the open line is left as it is);
 *           TP_OPEN_NO_WINDOW (13): host names no window; nothing is opened;
 *           TP_OPEN_USB_DRIVER_MISSING (31): the USB vendor driver is missing.
 *           On any result but 0 the line stays closed: do not close it.
 *   Several bad arguments: checked in the order index (11), line open (12), type
 *   (10), window (13), then port and the port's failures (1..7) or, for USB kinds,
 *   the driver (31); the first failing check gives the result.
 *   A serial device that goes away while its line is open (DSR and DCD, seen high
 *   on this line, both fall; or the port fails under the receive thread's wait)
 *   gives one WM_LINEERROR TP_LINEERROR_DEVICE_GONE (321) per going; close the
 *   line and open it again once the device is back.
 *   thread: the host's calling thread (the one that loaded the library). */
TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t index, HWND host, int32_t port, int32_t type,
                                           int32_t CTISet);

/* CloseCommLine() = CloseCommLineEx(0). */
TELPORT3_API int32_t WINAPI CloseCommLine(void);

/* CloseCommLineEx - closes line index: stops its receive thread and releases its
 * port (MN128: sends "ATZ" first; NDA-P1: lowers DTR). Returns when the receive
 * thread has ended; no notification of this line arrives afterwards.
 *   result: TP_CLOSE_DONE (1), always.
 *   thread: the thread that loaded the library, outside that line's notification
 *           handler (see "Threads" above). */
TELPORT3_API int32_t WINAPI CloseCommLineEx(int32_t index);

/* GetHistory(reserved, count, buffer) = GetHistoryEx(0, count, buffer); reserved is
 * ignored.
 * GetHistoryEx - reads the calls the device of an open line keeps, into buffer.
 *   in:  index   line slot, 0 or 1;
 *        *count  number of records buffer holds (pass the kind's HistoryCount for
 *                the whole list); buffer zero-filled, *count * 34 bytes. Nothing is
 *                ever written past *count records.
 *   out: on TP_HISTORY_OK (0), *count = number of records written (0 is a valid
 *        answer: nothing stored, or nothing read - see below).
 *   result: TP_HISTORY_OK (0): read;
 *           TP_HISTORY_FAILED (1): the list could not be read, *count unchanged:
 *             index not 0/1, count or buffer null, *count negative, the line
 *             not open (or a USB or ITMUX line whose thread ended on a line
 *             error 311..313), NDA_P1.dll absent,
 *             not loadable (e.g. a 32-bit file in a 64-bit process) or lacking an
 *             entry, or one of its calls failed; a USB page that failed twice;
 *           TP_HISTORY_UNSUPPORTED (10): the line's family keeps no list (FSK,
 *             ALEXON, INS, Aterm, MN128), or the slot was never opened; buffer
 *             and *count untouched.
 *   by family (the family of the type code given to the line's last open):
 *     ND (types 1, 2, 4, 7, 9, 1010): queries records 1, 2, ... (at most 99) over
 *       the open line, about 115 ms each; the first blank reply, or none within
 *       200 ms, ends the list. Always 0 on an open line. Types 1, 4 and 7 have
 *       HistoryCount 0 but are queried all the same. A call arriving during the
 *       read: types 1, 2, 4, 7 end calls with ETX STX and replies with ETX, so
 *       the call is acknowledged, kept out of the list and notified after
 *       GetHistoryEx has returned (up to 4 per read). Types 9 and 1010 send
 *       calls in the very form of a reply: such a call cannot be told apart,
 *       is neither notified nor acknowledged and may appear in the list.
 *     NDA (type 3): loads NDA_P1.dll from the folder of Telport3.dll, else from the
 *       folder of the host's executable (never the current folder or PATH),
 *       CLOSES the serial line for the read and opens it again afterwards; calls
 *       during the read are lost. If that open fails (the port still held by
 *       another program), the host window gets WM_LINEERROR TP_LINEERROR_REOPEN
 *       (320) on the calling thread before GetHistoryEx returns, the records read
 *       are returned as usual, and the slot stays closed: OpenCommLineEx opens it
 *       again once the port is free. At most 10 records; entries whose text has
 *       fewer than 9 characters (and is no reason) are skipped.
 *     USB (types 32, 34): *count / 10 pages of 10 (at most 16 pages), so a *count
 *       below 10 reads nothing and returns 0 with *count 0.
 *     ITMUX (types 36, 38, 40, 42): one read of the device's 100 entries; waits
 *       up to 5 s, and a device that does not answer gives 0 records and result 0.
 *       With more stored calls than *count, the latest *count are returned.
 *     USB and ITMUX records come latest first (the device's last entry first);
 *     ND and NDA records in the adapter's order. ND and NDA adapters store no
 *     year: it is the PC's local year, or the year before when the month and day
 *     lie after today. Numbers longer than 15 characters keep their first 15.
 *   thread: the thread that loaded the library. Runs there and returns when the list
 *           has been read, WITHOUT delivering window messages meanwhile (ND about
 *           115 ms per record, ITMUX up to 5 s): the host's windows do not repaint
 *           and notifications of the other line wait until it returns. */
TELPORT3_API int32_t WINAPI GetHistory(int32_t reserved, int32_t *count, THistoryRecord *buffer);
TELPORT3_API int32_t WINAPI GetHistoryEx(int32_t index, int32_t *count, THistoryRecord *buffer);

/* TelportDial(port, number) = TelportDialEx(0, port, number).
 * TelportDialEx - dials number on an open line whose kind has DialFlags != 0; on any
 * other line it does nothing.
 *   in:  index  line slot, 0 or 1;
 *        port   the DEVICE's telephone port where the telephone to use is
 *               connected (1..3; DialFlags 0x8003: 1 or 2), NOT a COM port. Serial
 *               devices get the number as given, in decimal; USB and ITMUX adapters
 *               accept only 1..3 (any other: nothing is sent);
 *        number zero-terminated Shift-JIS text; only its ASCII digits "0".."9" are
 *               dialled, in order, at most 19 (later ones are dropped);
 *               "03-1234-5678" dials 0312345678. A NULL number or one without
 *               any digit dials nothing: no command, no USB prompt or box.
 *   result: none; the outcome is not reported (USB family: message boxes tell the
 *           user when the dial could not start).
 *   by family, and how long the call takes:
 *     ALEXON ("AT\D" P "/" digits): about 0.1 s;
 *     INS 17, 18, 20, 70 and serial Aterm ("AT!D" P ";" digits, DTR raised
 *       around it): about 5.5 s;
 *     MN128 ("AT!T2", then "ATD" digits ";" P): about 5.3 s;
 *     USB (types 32, 34): 0.5 s, then asks the device until it is ready (0.5 s per
 *       "not yet", at most 60 s), then shows its dial prompt (window class
 *       "TDialForm", a Cancel button) until the user lifts the handset, presses
 *       Cancel or closes the prompt (both cancel the dial); _DialForm is non-null
 *       meanwhile. The prompt's loop delivers this thread's window messages, so the host's
 *       windows stay live and its handlers run INSIDE this call. A dial on a USB
 *       line while a prompt is up does nothing;
 *     ITMUX (types 36, 38, 40, 42): one request, waits up to 5 s; no prompt.
 *   thread: the thread that loaded the library and owns the line's window, on an
 *           open line. Runs there and returns when the dial sequence has ended;
 *           outside the USB prompt it delivers no window messages. On ALEXON, INS,
 *           Aterm and MN128 lines a dial right after the open first waits until
 *           the line's set-up commands are out (about 300 ms, MN128 800 ms).
 *           Never close the line while its dial runs (e.g. from a handler during
 *           the USB prompt). */
TELPORT3_API void WINAPI TelportDial(int32_t port, const char *number);
TELPORT3_API void WINAPI TelportDialEx(int32_t index, int32_t port, const char *number);

/* The library's dial prompt window object while a USB dial waits for the handset,
 * null otherwise. Read only; the value is no window handle. Bound at run time,
 * GetProcAddress(lib, "_DialForm") gives the variable's ADDRESS: read it as
 * *(void *const *)address. */
extern TELPORT3_DATA void *_DialForm;

#endif /* TELPORT3_NO_PROTOTYPES */

/* Function pointer types for hosts that bind with GetProcAddress. */
typedef void(WINAPI *PFN_GetTelport3Version)(int32_t *);
typedef void(WINAPI *PFN_GetKinds2)(int32_t, int32_t *, TKindRecord *);
typedef int32_t(WINAPI *PFN_OpenCommLine)(HWND, int32_t, int32_t);
typedef int32_t(WINAPI *PFN_OpenCommLineEx)(int32_t, HWND, int32_t, int32_t, int32_t);
typedef int32_t(WINAPI *PFN_CloseCommLine)(void);
typedef int32_t(WINAPI *PFN_CloseCommLineEx)(int32_t);
typedef int32_t(WINAPI *PFN_GetHistory)(int32_t, int32_t *, THistoryRecord *);
typedef int32_t(WINAPI *PFN_GetHistoryEx)(int32_t, int32_t *, THistoryRecord *);
typedef void(WINAPI *PFN_TelportDial)(int32_t, const char *);
typedef void(WINAPI *PFN_TelportDialEx)(int32_t, int32_t, const char *);

/* ---- Run-time binding ----------------------------------------------------------------
 * Every export of a loaded Telport3.dll in one record, bound by Telport3BindAll:
 *
 *     Telport3Library tp;
 *     HMODULE lib = LoadLibraryW(fullPathOfTelport3Dll);    (never a bare name)
 *     if (Telport3BindAll(lib, &tp) != 0) { ... not this library, or not loaded ... }
 *     tp.GetKinds2(TP_KINDS_EXTENDED, &count, NULL);
 *     result = tp.OpenCommLineEx(0, window, 3, TP_TYPE_NTT_ND_ADAPTER30, TP_CTISET_ON);
 *
 * The members are named after the exports, so call sites read like linked calls. */
typedef struct Telport3Library {
    PFN_GetTelport3Version GetTelport3Version;
    PFN_GetKinds2 GetKinds2;
    PFN_OpenCommLine OpenCommLine;
    PFN_OpenCommLineEx OpenCommLineEx;
    PFN_CloseCommLine CloseCommLine;
    PFN_CloseCommLineEx CloseCommLineEx;
    PFN_GetHistory GetHistory;
    PFN_GetHistoryEx GetHistoryEx;
    PFN_TelportDial TelportDial;
    PFN_TelportDialEx TelportDialEx;
    /* The ADDRESS of the exported variable _DialForm: *DialForm is non-null while a
     * USB dial prompt is up. */
    void *const *DialForm;
} Telport3Library;

#define TELPORT3_EXPORT_COUNT 11 /* the ten functions and _DialForm */

/* GetProcAddress gives every export as FARPROC. A cast from it to the export's own
 * type is what -Wcast-function-type (in -Wextra) warns about; the compilers take
 * void (*)(void) as the type that fits every function, so the cast goes through it,
 * here once and not at each call site. */
typedef void(WINAPI *TELPORT3_ANY_FUNCTION_)(void);
#ifdef __cplusplus
#define TELPORT3_INLINE_ inline
#define TELPORT3_FUNCTION_(type, proc) \
    reinterpret_cast<type>(reinterpret_cast<TELPORT3_ANY_FUNCTION_>(proc))
#else
#define TELPORT3_INLINE_ static __inline /* C89 has no inline; every C compiler knows __inline */
#define TELPORT3_FUNCTION_(type, proc) ((type)(TELPORT3_ANY_FUNCTION_)(proc))
#endif

/* Telport3BindAll - fills *fns from the loaded library lib.
 *   in:  lib  the module handle of Telport3.dll (LoadLibrary by full path); NULL
 *             binds nothing (GetProcAddress(NULL, ...) would search the program
 *             itself);
 *   out: every member: the export, or NULL when lib lacks it.
 *   result: the number of exports lib lacks, 0 when all are bound;
 *           TELPORT3_EXPORT_COUNT for a NULL lib. The IP-line library Telport3ip.dll
 *           lacks 4 (CloseCommLineEx, GetHistoryEx, TelportDialEx, _DialForm): its
 *           seven members are bound all the same.
 *   thread: any; unloading lib makes every member invalid. */
TELPORT3_INLINE_ int Telport3BindAll(HMODULE lib, Telport3Library *fns)
{
    int missing = 0;
    /* FARPROC to the address of data: a union, as ISO C has no such cast. */
    union {
        FARPROC proc;
        void *const *data;
    } dialForm;
#define TELPORT3_BIND_(name)                                                              \
    fns->name = lib ? TELPORT3_FUNCTION_(PFN_##name, GetProcAddress(lib, #name)) : 0; \
    missing += !fns->name;
    TELPORT3_BIND_(GetTelport3Version)
    TELPORT3_BIND_(GetKinds2)
    TELPORT3_BIND_(OpenCommLine)
    TELPORT3_BIND_(OpenCommLineEx)
    TELPORT3_BIND_(CloseCommLine)
    TELPORT3_BIND_(CloseCommLineEx)
    TELPORT3_BIND_(GetHistory)
    TELPORT3_BIND_(GetHistoryEx)
    TELPORT3_BIND_(TelportDial)
    TELPORT3_BIND_(TelportDialEx)
#undef TELPORT3_BIND_
    dialForm.proc = lib ? GetProcAddress(lib, "_DialForm") : 0;
    fns->DialForm = dialForm.proc ? dialForm.data : 0;
    missing += !fns->DialForm;
    return missing;
}

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TELPORT3_H */
