/*
 * window_host.c - a plain C Win32 window host of Telport3.dll, the smallest program
 * that does everything a real host does:
 *   - links against the import library (-lTelport3), so Windows loads Telport3.dll
 *     from the program's own folder when the program starts;
 *   - lists the device kinds (GetKinds2, two calls);
 *   - opens one line on a COM port for the window, shows each caller number (and each
 *     line error or line information) in the window, Shift-JIS converted to UTF-16;
 *   - copies the notification in the handler and returns at once, then posts itself
 *     a message of its own to show it (the library's receive thread waits for the
 *     handler);
 *   - closes the line from the window's own thread when the window is closed, outside
 *     any notification handler.
 *
 * Usage: window_host.exe [/port N] [/type T] [/cti 0|1]   (defaults: COM3, type 2)
 * Build: gcc window_host.c -o window_host.exe -mwindows -lTelport3 (see CMakeLists.txt)
 */
#include <windows.h>
#include <shellapi.h> /* CommandLineToArgvW */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "telport3.h"

#define WM_APP_SHOW (WM_APP + 1) /* wParam: index into g_inbox */
#define ID_LOG 100
#define INBOX_SIZE 64

/* One notification, copied out of the library's record before the handler returns. */
struct Copied {
    UINT message;
    int32_t code;
    char text[64]; /* Shift-JIS bytes, zero-terminated (a caller number is at most 20) */
};

static struct Copied g_inbox[INBOX_SIZE]; /* ring: filled by the handler, drained by WM_APP_SHOW */
static unsigned g_inboxNext;
static HWND g_log;
static int g_lineOpen;
static int32_t g_port = 3, g_type = TP_TYPE_NTT_ND_ADAPTER30, g_cti = TP_CTISET_ON;

/* Library texts are Shift-JIS (code page 932) whatever the system's code page. */
static void AppendShiftJis(const char *prefix, const char *sjis)
{
    WCHAR line[256];
    int n = MultiByteToWideChar(CP_ACP, 0, prefix, -1, line, 200);
    int at = n > 0 ? n - 1 : 0;
    int m = MultiByteToWideChar(932, 0, sjis, -1, line + at, 250 - at);
    at += m > 0 ? m - 1 : 0;
    lstrcpyW(line + at, L"\r\n");
    SendMessageW(g_log, EM_SETSEL, (WPARAM)-1, (LPARAM)-1);
    SendMessageW(g_log, EM_REPLACESEL, FALSE, (LPARAM)line);
}

static void AppendAscii(const char *text)
{
    AppendShiftJis(text, "");
}

static const char *OpenResultText(int32_t result)
{
    switch (result) {
    case TP_OPEN_OK: return "open";
    case TP_OPEN_PORT_FAILED: return "the COM port is absent or used by another program";
    case TP_OPEN_UNSUPPORTED: return "this device type is not supported";
    case TP_OPEN_USB_DRIVER_MISSING: return "the USB driver is not installed";
    case TP_OPEN_BAD_LINE: case TP_OPEN_LINE_BUSY: return "the line is in use";
    default: return "the COM port refused its settings";
    }
}

static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        char text[160];
        int32_t count = 0, result;
        TKindRecord *kinds;
        g_log = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                    ES_AUTOVSCROLL,
                                0, 0, 0, 0, window, (HMENU)ID_LOG, GetModuleHandleW(NULL), NULL);
        /* Kinds: count first, then the records. */
        GetKinds2(TP_KINDS_STANDARD, &count, NULL);
        kinds = (TKindRecord *)calloc((size_t)count, sizeof *kinds);
        if (kinds) {
            int i;
            GetKinds2(TP_KINDS_STANDARD, &count, kinds);
            for (i = 0; i < count; ++i) {
                if (kinds[i].TypeCode == g_type) {
                    char name[51];
                    memcpy(name, kinds[i].Name, 50);
                    name[50] = 0;
                    AppendShiftJis("device: ", name);
                }
            }
            free(kinds);
        }
        result = OpenCommLineEx(0, window, g_port, g_type, g_cti);
        sprintf(text, "OpenCommLineEx(0, COM%d, type %d) = %d: %s", (int)g_port, (int)g_type,
                (int)result, OpenResultText(result));
        AppendAscii(text);
        g_lineOpen = result == TP_OPEN_OK;
        if (g_lineOpen)
            AppendAscii("waiting for calls");
        return 0;
    }
    case WM_SIZE:
        MoveWindow(g_log, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_CALLERNUMBER:
    case WM_LINEERROR:
    case WM_LINEINFO: {
        /* The library's receive thread waits until we return: copy, post, return. */
        const TNotifyData *data = (const TNotifyData *)lParam;
        struct Copied *slot = &g_inbox[g_inboxNext % INBOX_SIZE];
        size_t length = data && data->Text && data->Length > 0 ? (size_t)data->Length : 0;
        if (length >= sizeof slot->text)
            length = sizeof slot->text - 1;
        slot->message = message;
        slot->code = data ? data->Code : 0;
        if (length)
            memcpy(slot->text, data->Text, length);
        slot->text[length] = 0;
        PostMessageW(window, WM_APP_SHOW, g_inboxNext % INBOX_SIZE, 0);
        ++g_inboxNext;
        return 0;
    }
    case WM_APP_SHOW: {
        /* Now outside the library's call: free to draw, show boxes, even close. */
        const struct Copied *c = &g_inbox[wParam % INBOX_SIZE];
        char prefix[64];
        if (c->message == WM_CALLERNUMBER) {
            const char *what = "call: ";
            if (c->text[0] && !c->text[1]) {
                switch (c->text[0]) {
                case TP_REASON_WITHHELD: what = "call, number withheld: "; break;
                case TP_REASON_OUT_OF_AREA: what = "call, number not available: "; break;
                case TP_REASON_PUBLIC: what = "call from a public telephone: "; break;
                case TP_REASON_RING_ONLY: what = "ring without number: "; break;
                }
            }
            AppendShiftJis(what, c->text);
        } else {
            sprintf(prefix, "%s %d: ", c->message == WM_LINEERROR ? "line error" : "line info",
                    (int)c->code);
            AppendShiftJis(prefix, c->text);
        }
        return 0;
    }
    case WM_CLOSE:
        /* The window's own thread (the one that loaded the library), outside any
         * notification handler: the close keeps delivering what the receive thread
         * sends meanwhile, so it cannot hang. */
        if (g_lineOpen) {
            CloseCommLine(); /* = CloseCommLineEx(0) */
            g_lineOpen = 0;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void ParseArguments(void)
{
    int argc = 0, i;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (i = 1; argv && i + 1 < argc; i += 2) {
        int value = _wtoi(argv[i + 1]);
        if (!lstrcmpiW(argv[i], L"/port"))
            g_port = value;
        else if (!lstrcmpiW(argv[i], L"/type"))
            g_type = value;
        else if (!lstrcmpiW(argv[i], L"/cti"))
            g_cti = value;
    }
    LocalFree(argv);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    WNDCLASSW wc;
    HWND window;
    MSG msg;
    (void)previous;
    (void)commandLine;
    ParseArguments();
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = L"Telport3WindowHost";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"Telport3 window host", WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return (int)msg.wParam;
}
