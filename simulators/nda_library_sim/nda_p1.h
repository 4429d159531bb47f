/*
 * NDA_P1.dll SIMULATOR - stand-in for the I-O DATA NDA-P1 adapter's vendor library,
 * which is not part of this system. Test use only.
 *
 * The three entries Telport3 binds, with their argument forms:
 *   NDA_Init(port name, line parameters)   nonzero: the adapter is ready
 *   NDA_GetHistoryData(entries, mode)      fills ten 36-byte entries; nonzero: success
 *   NDA_Exit()
 * The simulator opens the named COM port itself in NDA_Init (exclusively, as the vendor
 * library must) and closes it in NDA_Exit, so an Init while another program holds the
 * port fails as it would with the real adapter.
 *
 * Simulator controls (NdaSim_*), for tests and demos: the entries the next reads
 * return, failures of Init and GetHistoryData, and a log of the calls received.
 * Without NdaSim_SetEntries the simulator returns three sample calls.
 */
#ifndef NDA_P1_SIM_H
#define NDA_P1_SIM_H

#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef NDA_SIM_BUILD
#define NDA_SIM_API __declspec(dllexport)
#else
#define NDA_SIM_API __declspec(dllimport)
#endif

/* 36 bytes: zero-terminated text at 0 (number or half-width katakana reason), month,
 * day, hour, minute as two characters at 24, 27, 30, 33. */
typedef struct NdaSimEntry {
    char Text[24];
    char Month[2];
    char Gap1;
    char Day[2];
    char Gap2;
    char Hour[2];
    char Gap3;
    char Minute[2];
    char Gap4;
} NdaSimEntry;

/* What NDA_Init receives: 0, the speed 4800, then 8 data bits, 1 stop bit, parity 0. */
typedef struct NdaSimLineParams {
    int32_t Reserved;
    int32_t Speed;
    uint8_t DataBits;
    uint8_t StopBits;
    uint8_t Parity;
} NdaSimLineParams;

#define NDA_SIM_ENTRIES 10

/* The calls the simulator received since the last NdaSim_Reset. */
typedef struct NdaSimLog {
    int32_t InitCalls;
    int32_t InitPortBusy;      /* Init calls that found the port held by someone else */
    int32_t GetHistoryCalls;
    int32_t ExitCalls;
    int32_t PortOpenNow;       /* 1 while the simulator holds the port */
    char LastPortName[16];
    NdaSimLineParams LastParams;
    int32_t LastMode;          /* the 32-bit value GetHistoryData's second argument pointed to */
} NdaSimLog;

NDA_SIM_API int32_t WINAPI NDA_Init(const char *portName, const NdaSimLineParams *params);
NDA_SIM_API int32_t WINAPI NDA_GetHistoryData(NdaSimEntry *entries, int32_t *mode);
NDA_SIM_API void WINAPI NDA_Exit(void);

/* Simulator controls. */
NDA_SIM_API void WINAPI NdaSim_Reset(void); /* sample entries, no failures, empty log */
NDA_SIM_API void WINAPI NdaSim_SetEntries(const NdaSimEntry *entries, int32_t count); /* count <= 10 */
NDA_SIM_API void WINAPI NdaSim_SetFailures(int32_t failInit, int32_t failGetHistory);
NDA_SIM_API void WINAPI NdaSim_GetLog(NdaSimLog *log);
/* Nonzero: NDA_Exit keeps the port open, as a library that does not let go of it; the
 * port stays refused to everyone else. Zero: a port so kept is closed now. */
NDA_SIM_API void WINAPI NdaSim_SetKeepPort(int32_t keep);

#ifdef __cplusplus
}
#endif

#endif
