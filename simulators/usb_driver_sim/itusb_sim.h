/*
 * ITUSB.DLL SIMULATOR - the controls of the stand-in for the USB terminal adapters'
 * vendor driver library. Not the vendor's driver. A test or a demo loads the same
 * module the library loads (GetSystemDirectoryA + "\ITUSB.DLL") and calls these
 * exports to steer the one simulated adapter. docs/ITUSB-SIMULATOR.md describes them
 * and the script file ITUSB.SIM.
 */
#ifndef ITUSB_SIM_H
#define ITUSB_SIM_H

#include <windows.h>

/* Counters read with Sim_GetCounter. */
#define SIM_COUNT_STATUS_POLLS   0 /* Ev_USB_Control calls with code 17 */
#define SIM_COUNT_DEVICES_OPEN   1 /* devices opened and not closed */
#define SIM_COUNT_ARMED          2 /* event notifications waiting for a call event */
#define SIM_COUNT_DEVICE_OPENS   3 /* ITUSB_OpenDevice calls that returned a handle */
#define SIM_COUNT_DEVICE_CLOSES  4
#define SIM_COUNT_CONTROL_CALLS  5 /* Ev_USB_Control calls of any code */
#define SIM_COUNT_NOTIFICATIONS  6 /* ITUSB_EventNotificationRequest calls */
#define SIM_COUNT_EVENTS_CLOSED_BEFORE_DEVICE 7 /* closes that found the armed event closed */

typedef void(WINAPI *PFN_Sim_Reset)(void);
typedef void(WINAPI *PFN_Sim_SetCallStatus)(const BYTE *block43);
typedef void(WINAPI *PFN_Sim_RaiseCallEvent)(const BYTE *buffer67);
typedef void(WINAPI *PFN_Sim_FailNextCalls)(LONG count, DWORD word1, DWORD word2);
typedef void(WINAPI *PFN_Sim_FailNextDeviceOpens)(LONG count);
/* The next `count` ITUSB_EventNotificationRequest calls return 0 and arm nothing. */
typedef void(WINAPI *PFN_Sim_RefuseNextNotifications)(LONG count);
typedef void(WINAPI *PFN_Sim_SetUsbStoredCalls)(const BYTE *entries39, LONG count);
typedef void(WINAPI *PFN_Sim_SetTaStoredCalls)(const BYTE *entries66, LONG count);
typedef void(WINAPI *PFN_Sim_SetDialAnswers)(BYTE readyStatus, const BYTE *progress7);
typedef LONG(WINAPI *PFN_Sim_GetDialRequest)(BYTE *out, LONG size);
typedef LONG(WINAPI *PFN_Sim_GetCounter)(LONG which);
/* Answers to the next `count` readiness questions (0x80000016) in turn; then the
 * answer of Sim_SetDialAnswers again. */
typedef void(WINAPI *PFN_Sim_SetDialReadyScript)(const BYTE *answers, LONG count);
/* Nonzero: ITUSB_ReadBufferRequest and ITUSB_Control_TA take the request but never
 * complete it (their events stay unsignalled), as a device that does not answer. */
typedef void(WINAPI *PFN_Sim_SetSilent)(LONG silent);
/* The next `count` Ev_USB_Control calls with `code` fail (calls of other codes, such
 * as the receive thread's polls, are not affected). */
typedef void(WINAPI *PFN_Sim_FailNextOfCode)(DWORD code, LONG count);
/* Request `index` of those received since Sim_Reset (at most 64 kept): every
 * Ev_USB_Control call but the status polls, every ITUSB_ReadBufferRequest (code 20)
 * and ITUSB_Control_TA (code 67), with up to 54 bytes of its input. Returns the
 * number kept; code and out untouched when index is not below it. */
typedef LONG(WINAPI *PFN_Sim_GetRequest)(LONG index, DWORD *code, BYTE *out, LONG size);

#endif
