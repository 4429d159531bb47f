/*
 * Telport3 — the library's exports, for C and C++ hosts on Windows.
 *
 * Calling order expected of a host (all calls from one thread):
 *   1. load the library; optionally GetTelport3Version;
 *   2. GetKinds2(mode, &count, NULL) with count = 0, allocate count * 68 bytes,
 *      GetKinds2(mode, &count, buffer);
 *   3. OpenCommLine / OpenCommLineEx for the chosen type code, port and window;
 *   4. on 0: handle WM_CALLERNUMBER and WM_LINEERROR until done;
 *   5. CloseCommLine / CloseCommLineEx once, only for a line whose open returned 0;
 *   6. unload the library.
 *
 * Notifications are sent with SendMessage from the line's receive thread: copy the
 * text and return promptly; never close the line from inside that handler.
 * Hosts close their lines before unloading the library.
 */
#ifndef TELPORT3_H
#define TELPORT3_H

#include <windows.h>
#include "telport3_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef TELPORT3_BUILD
#define TELPORT3_API __declspec(dllexport)
#else
#define TELPORT3_API __declspec(dllimport)
#endif

/* Stores TELPORT3_VERSION through version (ignored when null). */
TELPORT3_API void WINAPI GetTelport3Version(int32_t *version);

/* mode 1: all 48 kinds; any other value: the first 46.
 * *count == 0: stores the number of kinds in *count; buffer is not touched (may be null).
 * otherwise: fills that many TKindRecord in buffer, zero-padded; *count is not changed. */
TELPORT3_API void WINAPI GetKinds2(int32_t mode, int32_t *count, TKindRecord *buffer);

/* Opens line 0 (OpenCommLineEx(0, host, port, type, 1)). */
TELPORT3_API int32_t WINAPI OpenCommLine(HWND host, int32_t port, int32_t type);

/* Opens line index (0 or 1) for device kind type on COM<port> (port 0..9, one digit;
 * ignored for USB kinds). CTISet (0/1) picks the set-up command form of INS and Aterm
 * devices. Returns a TP_OPEN_* code; 0 means open with its receive thread running. */
TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t index, HWND host, int32_t port, int32_t type,
                                           int32_t CTISet);

/* Close line 0 / line index. Return 1 in every case; wait for the receive thread,
 * still delivering messages sent to the calling thread meanwhile. */
TELPORT3_API int32_t WINAPI CloseCommLine(void);
TELPORT3_API int32_t WINAPI CloseCommLineEx(int32_t index);

/* Read the device's stored calls into count THistoryRecord (TP_HISTORY_* result). */
TELPORT3_API int32_t WINAPI GetHistory(int32_t reserved, int32_t *count, THistoryRecord *buffer);
TELPORT3_API int32_t WINAPI GetHistoryEx(int32_t index, int32_t *count, THistoryRecord *buffer);

/* Dial number (digits only are used) on the device's telephone port (1..3). */
TELPORT3_API void WINAPI TelportDial(int32_t port, const char *number);
TELPORT3_API void WINAPI TelportDialEx(int32_t index, int32_t port, const char *number);

/* The open dial prompt window object, or null while no prompt exists. */
extern TELPORT3_API void *_DialForm;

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

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TELPORT3_H */
