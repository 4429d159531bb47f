/*
 * ITUSB.DLL - a SIMULATOR standing in for the USB terminal adapters' vendor driver
 * library, which is not part of this system. It offers the driver's entries with
 * their argument forms and calling convention and simulates one adapter:
 *
 *   - the current call-status block (Ev_USB_Control code 17, USB family);
 *   - call events for the event notifications (ITUSB_EventNotificationRequest,
 *     ITMUX family), completed by setting the caller's event;
 *   - stored-call entries (Ev_USB_Control code 0x80000010, ITUSB_ReadBufferRequest);
 *   - dial state (codes 0x80000015 to 0x80000018, ITUSB_Control_TA);
 *   - failures on request: the next N control calls fail with given result words,
 *     the next N device opens fail.
 *
 * It is steered by the Sim_ exports (itusb_sim.h) and by the script file ITUSB.SIM
 * beside it, read at the first driver call after loading (docs/ITUSB-SIMULATOR.md).
 *
 * Built without the C runtime and without thread-local storage (kernel32 only): a
 * library's receive thread loads it while other threads run, and Wine 8 hangs in
 * LoadLibrary on a module with a .tls section in that situation.
 *
 * Built with ITUSB_SIM_MISSING_ENTRIES, it lacks Ev_USB_Control and
 * ITUSB_EventNotificationRequest: the variant that tests install to see a driver
 * whose entries cannot be found. Built with ITUSB_SIM_NO_TA_REQUESTS, it lacks
 * ITUSB_ReadBufferRequest and ITUSB_Control_TA: an ITMUX line runs and reports calls,
 * but its stored calls and dial-out find no entry.
 */
#include <windows.h>

#include "itusb_sim.h"

#define EXPORT __declspec(dllexport)

#define STATUS_SIZE 43
#define USB_ENTRY_SIZE 39
#define USB_PAGES 16
#define USB_PAGE_ENTRIES 10
#define TA_ENTRY_SIZE 66
#define TA_ENTRIES 100
#define NOTIFY_SIZE 67
#define QUEUE_SIZE 16
#define SCRIPT_MAX 64
#define KIND_NO_CALL 0x4E

/* The compiler may turn loops and struct copies into these calls. */
void *memset(void *dst, int value, size_t n)
{
    volatile unsigned char *d = (volatile unsigned char *)dst;
    while (n--)
        *d++ = (unsigned char)value;
    return dst;
}

void *memcpy(void *dst, const void *src, size_t n)
{
    volatile unsigned char *d = (volatile unsigned char *)dst;
    const unsigned char *s = (const unsigned char *)src;
    while (n--)
        *d++ = *s++;
    return dst;
}

/* One request the simulator received: every Ev_USB_Control call but the status polls
 * (code 17), every ITUSB_ReadBufferRequest (code 20) and ITUSB_Control_TA (code 67). */
#define REQUEST_LOG 64
typedef struct SimRequest {
    DWORD code;
    DWORD length; /* bytes of `in` kept (at most 54) */
    BYTE in[54];
} SimRequest;

/* One call of the script file: when it comes (ms after the previous one) and what. */
typedef struct ScriptCall {
    DWORD afterMs;
    BYTE kind;
    BYTE digitCount;
    char digits[32];
} ScriptCall;

static struct {
    HMODULE module;
    CRITICAL_SECTION lock;

    /* USB family */
    BYTE status[STATUS_SIZE];
    BYTE usbEntries[USB_PAGES * USB_PAGE_ENTRIES][USB_ENTRY_SIZE];
    LONG failCalls;
    DWORD failWord1, failWord2;

    /* ITMUX family: one device, one armed notification, queued call events */
    LONG failOpens;
    LONG refuseNotifications;
    DWORD device;       /* handle of the open device, 0 when closed */
    DWORD nextDevice;
    HANDLE armedEvent;  /* our duplicate of the caller's event */
    HANDLE callerEvent; /* the caller's handle, to see whether it was closed first */
    BYTE *armedBuffer;
    BYTE queue[QUEUE_SIZE][NOTIFY_SIZE];
    LONG queued;
    HANDLE timer;       /* script call due later */
    BYTE taEntries[TA_ENTRIES][TA_ENTRY_SIZE];

    /* dial state */
    BYTE dialReady;
    BYTE dialProgress[7];
    BYTE dialRequest[54];
    LONG dialRequestKind; /* 0 none, 1 USB dial, 2 USB dial cancelled, 3 ITMUX dial */
    BYTE readyScript[32];  /* answers to the next 0x80000016 questions, then dialReady */
    LONG readyCount, readyNext;
    BOOL silent;           /* ReadBufferRequest and Control_TA never complete */
    DWORD failCode;        /* Ev_USB_Control calls with this code fail ... */
    LONG failCodeCount;    /* ... this many times */
    SimRequest requests[REQUEST_LOG];
    LONG requestCount;

    /* the script */
    BOOL scriptRead;
    ScriptCall script[SCRIPT_MAX];
    LONG scriptCount;
    LONG scriptNext;
    DWORD scriptStart;
    DWORD scriptNextDue; /* ms after scriptStart */
    BYTE sequence;

    LONG counters[8];
} g;

static void Zero(void *p, size_t n) { memset(p, 0, n); }

static void ResetState(void)
{
    Zero(g.status, sizeof g.status);
    Zero(g.usbEntries, sizeof g.usbEntries);
    {
        LONG i;
        for (i = 0; i < USB_PAGES * USB_PAGE_ENTRIES; ++i)
            g.usbEntries[i][0] = KIND_NO_CALL;
        Zero(g.taEntries, sizeof g.taEntries);
    }
    g.failCalls = 0;
    g.failWord1 = g.failWord2 = 0;
    g.failOpens = 0;
    g.refuseNotifications = 0;
    g.queued = 0;
    g.dialReady = 1;
    Zero(g.dialProgress, sizeof g.dialProgress);
    Zero(g.dialRequest, sizeof g.dialRequest);
    g.dialRequestKind = 0;
    g.readyCount = g.readyNext = 0;
    g.silent = FALSE;
    g.failCode = 0;
    g.failCodeCount = 0;
    g.requestCount = 0;
    Zero(g.counters, sizeof g.counters);
}

/* Called with the lock held. */
static void LogRequest(DWORD code, const BYTE *in, DWORD length)
{
    SimRequest *r;
    if (g.requestCount >= REQUEST_LOG)
        return;
    r = &g.requests[g.requestCount++];
    r->code = code;
    r->length = in ? (length < sizeof r->in ? length : sizeof r->in) : 0;
    Zero(r->in, sizeof r->in);
    if (r->length)
        memcpy(r->in, in, r->length);
}

/* ---- the script file ------------------------------------------------------------ */

static BOOL IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

static const char *SkipBlanks(const char *p, const char *end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

/* The next word of a line into out (at most size-1 characters). */
static const char *Word(const char *p, const char *end, char *out, int size)
{
    int n = 0;
    p = SkipBlanks(p, end);
    while (p < end && !IsBlank(*p) && *p != '\n') {
        if (n < size - 1)
            out[n++] = *p;
        ++p;
    }
    out[n] = 0;
    return p;
}

static BOOL Same(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

static BOOL Number(const char *text, DWORD *out)
{
    DWORD v = 0;
    if (!*text)
        return FALSE;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        if (!*text)
            return FALSE;
        for (; *text; ++text) {
            const char c = *text;
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return FALSE;
            v = v * 16 + (DWORD)d;
        }
    } else {
        for (; *text; ++text) {
            if (*text < '0' || *text > '9')
                return FALSE;
            v = v * 10 + (DWORD)(*text - '0');
        }
    }
    *out = v;
    return TRUE;
}

/* "call MS KIND [DIGITS]": KIND is number, withheld, public, unavailable or a byte. */
static void ParseScriptLine(const char *p, const char *end)
{
    char word[40];
    DWORD ms, kind;
    ScriptCall *call;
    p = Word(p, end, word, sizeof word);
    if (!Same(word, "call") || g.scriptCount >= SCRIPT_MAX)
        return;
    p = Word(p, end, word, sizeof word);
    if (!Number(word, &ms))
        return;
    p = Word(p, end, word, sizeof word);
    if (Same(word, "number"))
        kind = 0xFF;
    else if (Same(word, "withheld"))
        kind = 0x01;
    else if (Same(word, "public"))
        kind = 0x03;
    else if (Same(word, "unavailable"))
        kind = 0xFE;
    else if (!Number(word, &kind) || kind > 0xFF)
        return;
    call = &g.script[g.scriptCount];
    Zero(call, sizeof *call);
    call->afterMs = ms;
    call->kind = (BYTE)kind;
    Word(p, end, word, sizeof word);
    {
        int i;
        for (i = 0; word[i] && call->digitCount < 30; ++i)
            if (word[i] >= '0' && word[i] <= '9')
                call->digits[call->digitCount++] = word[i];
    }
    ++g.scriptCount;
}

static void ReadScript(void)
{
    char path[MAX_PATH + 16];
    static char text[8192];
    DWORD length, got = 0;
    HANDLE file;
    int i;
    g.scriptRead = TRUE;
    g.scriptStart = GetTickCount();
    length = GetModuleFileNameA(g.module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    for (i = (int)length; i > 0 && path[i - 1] != '\\' && path[i - 1] != '/'; --i) {
    }
    lstrcpyA(path + i, "ITUSB.SIM");
    file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    ReadFile(file, text, sizeof text, &got, NULL);
    CloseHandle(file);
    {
        const char *p = text, *end = text + got;
        while (p < end) {
            const char *line = p;
            while (p < end && *p != '\n')
                ++p;
            if (*SkipBlanks(line, p) != '#')
                ParseScriptLine(line, p);
            if (p < end)
                ++p;
        }
    }
    g.scriptNext = 0;
    g.scriptNextDue = g.scriptCount > 0 ? g.script[0].afterMs : 0;
}

static void EnsureScript(void)
{
    if (!g.scriptRead)
        ReadScript();
}

/* The record of a script call: TUsbCallRecord (39 bytes) for the USB family. */
static __attribute__((unused)) void UsbRecordOf(const ScriptCall *call, BYTE *record)
{
    int k;
    Zero(record, USB_ENTRY_SIZE);
    record[0] = call->kind;
    record[1] = call->digitCount;
    for (k = 0; k < call->digitCount && k < 56; ++k) {
        const BYTE v = (BYTE)(call->digits[k] - '0');
        record[2 + k / 2] |= (BYTE)(k % 2 == 0 ? v << 4 : v);
    }
    record[30] = 0x26; /* year, month, day, hour, minute: a fixed date */
    record[31] = 0x12;
    record[32] = 0x14;
    record[34] = 0x10;
    record[35] = 0x00;
    /* The second counts calls, so two calls from the same number still differ. */
    ++g.sequence;
    record[36] = (BYTE)(((g.sequence / 10) % 6) << 4 | (g.sequence % 10));
}

/* The 67-byte notification of a script call for the ITMUX family. */
static void NotificationOf(const ScriptCall *call, BYTE *buffer)
{
    int k;
    Zero(buffer, NOTIFY_SIZE);
    buffer[0] = 1;
    buffer[2] = 1;
    buffer[3] = call->kind;
    for (k = 0; k < call->digitCount && k < 15; ++k)
        buffer[5 + k] = (BYTE)call->digits[k];
}

/* The script calls whose time has come, oldest first; false when none is due. */
static BOOL TakeDueScriptCall(ScriptCall *out, DWORD *waitMs)
{
    const DWORD elapsed = GetTickCount() - g.scriptStart;
    if (g.scriptNext >= g.scriptCount) {
        *waitMs = INFINITE;
        return FALSE;
    }
    if (elapsed < g.scriptNextDue) {
        *waitMs = g.scriptNextDue - elapsed;
        return FALSE;
    }
    *out = g.script[g.scriptNext++];
    if (g.scriptNext < g.scriptCount)
        g.scriptNextDue += g.script[g.scriptNext].afterMs;
    *waitMs = 0;
    return TRUE;
}

/* ---- ITMUX call events ------------------------------------------------------------ */

/* Fills the armed buffer and sets the caller's event. Called with the lock held. */
static void Complete(const BYTE *notification)
{
    memcpy(g.armedBuffer, notification, NOTIFY_SIZE);
    SetEvent(g.armedEvent);
    CloseHandle(g.armedEvent);
    g.armedEvent = NULL;
    g.callerEvent = NULL;
    g.armedBuffer = NULL;
    g.counters[SIM_COUNT_ARMED] = 0;
}

static void CALLBACK ScriptTimer(PVOID unused, BOOLEAN fired);

/* With an armed notification: deliver a queued or due call, or time the next one.
 * Called with the lock held. */
static void Deliver(void)
{
    ScriptCall call;
    DWORD waitMs;
    BYTE buffer[NOTIFY_SIZE];
    if (!g.armedBuffer)
        return;
    if (g.queued > 0) {
        LONG i;
        Complete(g.queue[0]);
        for (i = 1; i < g.queued; ++i)
            memcpy(g.queue[i - 1], g.queue[i], NOTIFY_SIZE);
        --g.queued;
        return;
    }
    if (TakeDueScriptCall(&call, &waitMs)) {
        NotificationOf(&call, buffer);
        Complete(buffer);
        return;
    }
    if (waitMs != INFINITE && !g.timer)
        CreateTimerQueueTimer(&g.timer, NULL, ScriptTimer, NULL, waitMs, 0, WT_EXECUTEONLYONCE);
}

static void CALLBACK ScriptTimer(PVOID unused, BOOLEAN fired)
{
    HANDLE timer;
    EnterCriticalSection(&g.lock);
    timer = g.timer;
    g.timer = NULL;
    Deliver();
    LeaveCriticalSection(&g.lock);
    /* A one-shot timer: let the pool drop it without waiting for this callback. */
    if (timer)
        DeleteTimerQueueTimer(NULL, timer, NULL);
}

/* Called without the lock: waits for a running timer callback. */
static void StopTimer(void)
{
    HANDLE timer;
    EnterCriticalSection(&g.lock);
    timer = g.timer;
    g.timer = NULL;
    LeaveCriticalSection(&g.lock);
    if (timer)
        DeleteTimerQueueTimer(NULL, timer, INVALID_HANDLE_VALUE);
}

/* ---- the driver's entries --------------------------------------------------------- */

#ifndef ITUSB_SIM_MISSING_ENTRIES
EXPORT BOOL WINAPI Ev_USB_Control(DWORD code, BYTE *out, DWORD outLength, const BYTE *in, DWORD inLength,
                                  DWORD *result1, DWORD *result2, DWORD reserved)
{
    BOOL ok = TRUE;
    EnterCriticalSection(&g.lock);
    EnsureScript();
    ++g.counters[SIM_COUNT_CONTROL_CALLS];
    if (code == 17)
        ++g.counters[SIM_COUNT_STATUS_POLLS];
    else
        LogRequest(code, in, inLength);
    if (g.failCodeCount > 0 && code == g.failCode) {
        --g.failCodeCount;
        LeaveCriticalSection(&g.lock);
        return FALSE;
    }
    if (g.failCalls > 0) {
        --g.failCalls;
        if (result1)
            *result1 = g.failWord1;
        if (result2)
            *result2 = g.failWord2;
        LeaveCriticalSection(&g.lock);
        return FALSE;
    }
    switch (code) {
    case 17: { /* the current call-status block; script calls that are due land in it */
        ScriptCall call;
        DWORD waitMs;
        while (TakeDueScriptCall(&call, &waitMs)) {
            g.status[0] = 1;
            UsbRecordOf(&call, g.status + 1);
        }
        if (out && outLength >= STATUS_SIZE)
            memcpy(out, g.status, STATUS_SIZE);
        else
            ok = FALSE;
        break;
    }
    case 0x80000010: /* a page of ten stored calls */
        if (out && outLength >= USB_PAGE_ENTRIES * USB_ENTRY_SIZE && in && inLength >= 1)
            memcpy(out, g.usbEntries[(in[0] & 0x0F) * USB_PAGE_ENTRIES], USB_PAGE_ENTRIES * USB_ENTRY_SIZE);
        else
            ok = FALSE;
        break;
    case 0x80000015: /* start a dial */
    case 0x80000017: /* cancel it */
        if (in && inLength >= 31) {
            memcpy(g.dialRequest, in, 31);
            g.dialRequestKind = code == 0x80000015 ? 1 : 2;
        } else {
            ok = FALSE;
        }
        break;
    case 0x80000016: /* may the dial go ahead */
        if (out && outLength >= 1)
            out[0] = g.readyNext < g.readyCount ? g.readyScript[g.readyNext++] : g.dialReady;
        else
            ok = FALSE;
        break;
    case 0x80000018: /* dial progress */
        if (out && outLength >= 7)
            memcpy(out, g.dialProgress, 7);
        else
            ok = FALSE;
        break;
    default:
        ok = FALSE;
    }
    LeaveCriticalSection(&g.lock);
    return ok;
}
#endif

EXPORT DWORD WINAPI ITUSB_OpenDevice(DWORD zero1, DWORD two, DWORD zero2, BYTE *block)
{
    DWORD device = 0;
    EnterCriticalSection(&g.lock);
    EnsureScript();
    if (g.failOpens > 0) {
        --g.failOpens;
    } else if (!g.device) {
        g.nextDevice = g.nextDevice ? g.nextDevice + 1 : 0x1001;
        g.device = device = g.nextDevice;
        ++g.counters[SIM_COUNT_DEVICE_OPENS];
        g.counters[SIM_COUNT_DEVICES_OPEN] = 1;
    }
    LeaveCriticalSection(&g.lock);
    return device;
}

#ifndef ITUSB_SIM_MISSING_ENTRIES
EXPORT DWORD WINAPI ITUSB_EventNotificationRequest(HANDLE event, DWORD device, DWORD zero1, DWORD zero2,
                                                   BYTE *buffer, DWORD length, DWORD *returned, BYTE *block)
{
    DWORD result = 0;
    HANDLE own = NULL;
    if (returned)
        *returned = 0;
    EnterCriticalSection(&g.lock);
    ++g.counters[SIM_COUNT_NOTIFICATIONS];
    if (g.refuseNotifications > 0) {
        --g.refuseNotifications; /* refused: nothing armed, result 0 */
    } else if (device && device == g.device && buffer && length >= NOTIFY_SIZE && event &&
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &own, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
        if (g.armedEvent)
            CloseHandle(g.armedEvent); /* a new request replaces the one before */
        g.armedEvent = own;
        g.callerEvent = event;
        g.armedBuffer = buffer;
        g.counters[SIM_COUNT_ARMED] = 1;
        Deliver();
        result = 1;
    }
    LeaveCriticalSection(&g.lock);
    return result;
}
#endif

EXPORT DWORD WINAPI ITUSB_CloseDevice(DWORD device, BYTE *block)
{
    DWORD result = 0;
    StopTimer();
    EnterCriticalSection(&g.lock);
    if (device && device == g.device) {
        if (g.armedEvent) {
            /* The library closes its event before the device: a handle the caller
             * closed no longer answers. */
            DWORD flags;
            if (!GetHandleInformation(g.callerEvent, &flags))
                ++g.counters[SIM_COUNT_EVENTS_CLOSED_BEFORE_DEVICE];
            CloseHandle(g.armedEvent);
            g.armedEvent = NULL;
            g.callerEvent = NULL;
            g.armedBuffer = NULL;
            g.counters[SIM_COUNT_ARMED] = 0;
        }
        g.device = 0;
        g.counters[SIM_COUNT_DEVICES_OPEN] = 0;
        ++g.counters[SIM_COUNT_DEVICE_CLOSES];
        result = 1;
    }
    LeaveCriticalSection(&g.lock);
    return result;
}

#ifndef ITUSB_SIM_NO_TA_REQUESTS
EXPORT DWORD WINAPI ITUSB_ReadBufferRequest(HANDLE event, DWORD twenty, DWORD device, DWORD zero1,
                                            DWORD zero2, BYTE *buffer, DWORD length, DWORD *returned,
                                            BYTE *block)
{
    DWORD result = 0;
    if (returned)
        *returned = 0;
    BOOL silent;
    EnterCriticalSection(&g.lock);
    LogRequest(twenty, NULL, 0);
    silent = g.silent;
    if (device && device == g.device && buffer && length >= sizeof g.taEntries && !silent) {
        memcpy(buffer, g.taEntries, sizeof g.taEntries);
        result = 1;
    }
    LeaveCriticalSection(&g.lock);
    if (result && event)
        SetEvent(event);
    return silent ? 1 : result;
}

EXPORT DWORD WINAPI ITUSB_Control_TA(HANDLE event, DWORD sixtySeven, DWORD device, const BYTE *request,
                                     DWORD length, BYTE *status, DWORD one, DWORD *returned, BYTE *block)
{
    DWORD result = 0;
    if (returned)
        *returned = 0;
    BOOL silent;
    EnterCriticalSection(&g.lock);
    LogRequest(sixtySeven, request, length);
    silent = g.silent;
    if (device && device == g.device && request && length >= 54) {
        memcpy(g.dialRequest, request, 54);
        g.dialRequestKind = 3;
        result = 1;
    }
    LeaveCriticalSection(&g.lock);
    if (result && event && !silent)
        SetEvent(event);
    return result;
}
#endif

/* ---- simulator controls ----------------------------------------------------------- */

EXPORT void WINAPI Sim_Reset(void)
{
    EnterCriticalSection(&g.lock);
    ResetState();
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_SetCallStatus(const BYTE *block43)
{
    EnterCriticalSection(&g.lock);
    if (block43)
        memcpy(g.status, block43, STATUS_SIZE);
    else
        Zero(g.status, STATUS_SIZE);
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_RaiseCallEvent(const BYTE *buffer67)
{
    EnterCriticalSection(&g.lock);
    if (buffer67 && g.queued < QUEUE_SIZE) {
        memcpy(g.queue[g.queued++], buffer67, NOTIFY_SIZE);
        Deliver();
    }
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_FailNextCalls(LONG count, DWORD word1, DWORD word2)
{
    EnterCriticalSection(&g.lock);
    g.failCalls = count;
    g.failWord1 = word1;
    g.failWord2 = word2;
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_FailNextDeviceOpens(LONG count)
{
    EnterCriticalSection(&g.lock);
    g.failOpens = count;
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_RefuseNextNotifications(LONG count)
{
    EnterCriticalSection(&g.lock);
    g.refuseNotifications = count;
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_SetUsbStoredCalls(const BYTE *entries39, LONG count)
{
    LONG i;
    EnterCriticalSection(&g.lock);
    for (i = 0; i < USB_PAGES * USB_PAGE_ENTRIES; ++i) {
        if (entries39 && i < count) {
            memcpy(g.usbEntries[i], entries39 + i * USB_ENTRY_SIZE, USB_ENTRY_SIZE);
        } else {
            Zero(g.usbEntries[i], USB_ENTRY_SIZE);
            g.usbEntries[i][0] = KIND_NO_CALL;
        }
    }
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_SetTaStoredCalls(const BYTE *entries66, LONG count)
{
    EnterCriticalSection(&g.lock);
    Zero(g.taEntries, sizeof g.taEntries);
    if (entries66 && count > 0)
        memcpy(g.taEntries, entries66, (size_t)(count < TA_ENTRIES ? count : TA_ENTRIES) * TA_ENTRY_SIZE);
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_SetDialAnswers(BYTE readyStatus, const BYTE *progress7)
{
    EnterCriticalSection(&g.lock);
    g.dialReady = readyStatus;
    if (progress7)
        memcpy(g.dialProgress, progress7, 7);
    else
        Zero(g.dialProgress, 7);
    LeaveCriticalSection(&g.lock);
}

EXPORT LONG WINAPI Sim_GetDialRequest(BYTE *out, LONG size)
{
    LONG kind;
    EnterCriticalSection(&g.lock);
    kind = g.dialRequestKind;
    if (out && size > 0)
        memcpy(out, g.dialRequest, (size_t)(size < 54 ? size : 54));
    LeaveCriticalSection(&g.lock);
    return kind;
}

EXPORT void WINAPI Sim_SetDialReadyScript(const BYTE *answers, LONG count)
{
    EnterCriticalSection(&g.lock);
    if (count < 0 || !answers)
        count = 0;
    if (count > (LONG)sizeof g.readyScript)
        count = (LONG)sizeof g.readyScript;
    if (count)
        memcpy(g.readyScript, answers, (size_t)count);
    g.readyCount = count;
    g.readyNext = 0;
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_FailNextOfCode(DWORD code, LONG count)
{
    EnterCriticalSection(&g.lock);
    g.failCode = code;
    g.failCodeCount = count < 0 ? 0 : count;
    LeaveCriticalSection(&g.lock);
}

EXPORT void WINAPI Sim_SetSilent(LONG silent)
{
    EnterCriticalSection(&g.lock);
    g.silent = silent != 0;
    LeaveCriticalSection(&g.lock);
}

EXPORT LONG WINAPI Sim_GetRequest(LONG index, DWORD *code, BYTE *out, LONG size)
{
    LONG count;
    EnterCriticalSection(&g.lock);
    count = g.requestCount;
    if (index >= 0 && index < count) {
        const SimRequest *r = &g.requests[index];
        if (code)
            *code = r->code;
        if (out && size > 0) {
            Zero(out, (size_t)size);
            memcpy(out, r->in, (size_t)(size < (LONG)r->length ? size : (LONG)r->length));
        }
    }
    LeaveCriticalSection(&g.lock);
    return count;
}

EXPORT LONG WINAPI Sim_GetCounter(LONG which)
{
    LONG value = -1;
    EnterCriticalSection(&g.lock);
    if (which >= 0 && which < (LONG)(sizeof g.counters / sizeof g.counters[0]))
        value = g.counters[which];
    LeaveCriticalSection(&g.lock);
    return value;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g.module = instance;
        InitializeCriticalSection(&g.lock);
        ResetState();
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
        DeleteCriticalSection(&g.lock);
    }
    return TRUE;
}
