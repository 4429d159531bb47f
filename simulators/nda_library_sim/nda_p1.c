/*
 * NDA_P1.dll SIMULATOR - stand-in for the NDA-P1 adapter's vendor library (see
 * nda_p1.h). Built without the C runtime and without thread-local storage, so that
 * loading it while other threads of the host run is safe.
 */
#define NDA_SIM_BUILD
#include "nda_p1.h"

/* What NDA_GetHistoryData copies out. Only the first g_entryCount slots are set; the rest are kept
   zero. */
static NdaSimEntry g_entries[NDA_SIM_ENTRIES];
static int32_t g_entryCount;
/* Nonzero makes NDA_Init release the port it just opened and return 0. */
static int32_t g_failInit;
/* Nonzero makes NDA_GetHistoryData return 0 without writing. */
static int32_t g_failGetHistory;
/* Nonzero makes NDA_Exit leave the port open. */
static int32_t g_keepPort;
static NdaSimLog g_log;
/* INVALID_HANDLE_VALUE means no port is held; every function tests this handle to know the port
   state. */
static HANDLE g_port = INVALID_HANDLE_VALUE;

/* Plain byte loops, because the library is built without the C runtime. Writing through a volatile
   pointer keeps the compiler from turning the loop into a memset call. */
static void Fill(void *p, unsigned char byte, unsigned long n)
{
    volatile unsigned char *d = (volatile unsigned char *)p;
    while (n--)
        *d++ = byte;
}

static void Copy(void *to, const void *from, unsigned long n)
{
    volatile unsigned char *d = (volatile unsigned char *)to;
    const unsigned char *s = (const unsigned char *)from;
    while (n--)
        *d++ = *s++;
}

/* Builds one entry from a text and an eight-character MMDDHHMM string: "01050930" gives month 01,
   day 05, hour 09 and minute 30, with blanks after month and day, a colon before the minute, and
   Gap4 left zero. */
static void SetSample(NdaSimEntry *e, const char *text, const char *mmddhhmm)
{
    unsigned long i;
    Fill(e, 0, sizeof *e);
    /* Text longer than 23 bytes is cut, so the last byte stays zero. */
    for (i = 0; text[i] && i < sizeof e->Text - 1; ++i)
        e->Text[i] = text[i];
    Copy(e->Month, mmddhhmm, 2);
    Copy(e->Day, mmddhhmm + 2, 2);
    Copy(e->Hour, mmddhhmm + 4, 2);
    Copy(e->Minute, mmddhhmm + 6, 2);
    e->Gap1 = e->Gap2 = ' ';
    e->Gap3 = ':';
}

/* Restores the samples and clears the failures and the log, but leaves the port and g_keepPort as
   they are. PortOpenNow is set again from the handle so the log still shows a port held across the
   reset. */
void WINAPI NdaSim_Reset(void)
{
    Fill(g_entries, 0, sizeof g_entries);
    SetSample(&g_entries[0], "0312345678", "01050930");
    SetSample(&g_entries[1], "\xCB\xC2\xB3\xC1", "01041215"); /* withheld */
    SetSample(&g_entries[2], "09012345678", "01031800");
    g_entryCount = 3;
    g_failInit = 0;
    g_failGetHistory = 0;
    Fill(&g_log, 0, sizeof g_log);
    g_log.PortOpenNow = g_port != INVALID_HANDLE_VALUE;
}

/* The count is clamped to 0..10. With null entries and a positive count, that many zeroed entries
   are reported. */
void WINAPI NdaSim_SetEntries(const NdaSimEntry *entries, int32_t count)
{
    if (count < 0)
        count = 0;
    if (count > NDA_SIM_ENTRIES)
        count = NDA_SIM_ENTRIES;
    Fill(g_entries, 0, sizeof g_entries);
    if (entries)
        Copy(g_entries, entries, (unsigned long)count * sizeof *entries);
    g_entryCount = count;
}

void WINAPI NdaSim_SetFailures(int32_t failInit, int32_t failGetHistory)
{
    g_failInit = failInit;
    g_failGetHistory = failGetHistory;
}

void WINAPI NdaSim_GetLog(NdaSimLog *log)
{
    if (log)
        Copy(log, &g_log, sizeof *log);
}

/* Logs every call, failed ones included, before acting. A second Init while the port is held
   returns 1 without opening again. Share mode 0 makes the open fail while any other handle holds
   the port. That case, and a null name, count as InitPortBusy. With g_failInit set, the port is
   opened and then released, so a busy port still shows up as busy. */
int32_t WINAPI NDA_Init(const char *portName, const NdaSimLineParams *params)
{
    unsigned long i;
    ++g_log.InitCalls;
    Fill(g_log.LastPortName, 0, sizeof g_log.LastPortName);
    for (i = 0; portName && portName[i] && i < sizeof g_log.LastPortName - 1; ++i)
        g_log.LastPortName[i] = portName[i];
    if (params)
        Copy(&g_log.LastParams, params, sizeof g_log.LastParams);
    if (g_port != INVALID_HANDLE_VALUE)
        return 1; /* already initialised */
    /* The adapter talks over the COM port: the library needs it for itself. */
    g_port = portName ? CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL)
                      : INVALID_HANDLE_VALUE;
    if (g_port == INVALID_HANDLE_VALUE) {
        ++g_log.InitPortBusy;
        return 0;
    }
    g_log.PortOpenNow = 1;
    if (g_failInit) {
        CloseHandle(g_port);
        g_port = INVALID_HANDLE_VALUE;
        g_log.PortOpenNow = 0;
        return 0;
    }
    return 1;
}

/* Returns 0 without writing when no port is held, a failure is requested or entries is null. On
   success it clears all ten slots and then copies the configured entries, so the buffer must hold
   NDA_SIM_ENTRIES entries. A null mode is logged as -1. */
int32_t WINAPI NDA_GetHistoryData(NdaSimEntry *entries, int32_t *mode)
{
    ++g_log.GetHistoryCalls;
    g_log.LastMode = mode ? *mode : -1;
    if (g_port == INVALID_HANDLE_VALUE || g_failGetHistory || !entries)
        return 0;
    /* Reading the adapter's memory over the port takes a moment. */
    Sleep(100);
    Fill(entries, 0, NDA_SIM_ENTRIES * sizeof *entries);
    Copy(entries, g_entries, (unsigned long)g_entryCount * sizeof *entries);
    return 1;
}

static void ClosePort(void)
{
    if (g_port != INVALID_HANDLE_VALUE)
        CloseHandle(g_port);
    g_port = INVALID_HANDLE_VALUE;
    g_log.PortOpenNow = 0;
}

/* Zero closes any port held now, whether it was kept past NDA_Exit or NDA_Exit has not yet been
   called. */
void WINAPI NdaSim_SetKeepPort(int32_t keep)
{
    g_keepPort = keep;
    if (!keep)
        ClosePort();
}

void WINAPI NDA_Exit(void)
{
    /* Counted even when the port is kept. */
    ++g_log.ExitCalls;
    if (g_keepPort)
        return;
    if (g_port != INVALID_HANDLE_VALUE)
        CloseHandle(g_port);
    g_port = INVALID_HANDLE_VALUE;
    g_log.PortOpenNow = 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        NdaSim_Reset();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        ClosePort(); /* a port kept on purpose goes with the library */
    }
    return TRUE;
}
