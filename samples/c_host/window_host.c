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
 *     any notification handler;
 *   - with /port2, opens the second line (index 1) for a second window of its own:
 *     wParam does not name the line, the window does.
 *
 * Usage: window_host.exe [/port N] [/type T] [/cti 0|1] [/port2 N [/type2 T]]
 *        (defaults: COM3, type 2; line 1 with the same type as line 0)
 * Build: gcc window_host.c -o window_host.exe -mwindows -lTelport3 (see CMakeLists.txt)
 */
#include <windows.h>
#include <shellapi.h> /* CommandLineToArgvW */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "telport3.h"

#define WM_APP_SHOW (WM_APP + 1) /* wParam: index into the line's inbox */
#define ID_LOG 100
#define INBOX_SIZE 64

/* One notification, copied out of the library's record before the handler returns. */
struct Copied {
    UINT message;
    int32_t code;
    char text[64]; /* Shift-JIS bytes, zero-terminated (a caller number is at most 20) */
};

/* One line and its window. */
struct HostLine {
    int32_t index, port, type;
    HWND log;
    int open;
    struct Copied inbox[INBOX_SIZE]; /* ring: filled by the handler, drained by WM_APP_SHOW */
    unsigned inboxNext;
};

static struct HostLine g_lines[2]; /* line 0, and line 1 when /port2 is given */
static int32_t g_cti = TP_CTISET_ON;
static int g_windows; /* windows still open: the program ends with the last */

/* Library texts are Shift-JIS (code page 932) whatever the system's code page. */
static void AppendShiftJis(HWND log, const char *prefix, const char *sjis)
{
    WCHAR line[256];
    int n = MultiByteToWideChar(CP_ACP, 0, prefix, -1, line, 200);
    int at = n > 0 ? n - 1 : 0;
    int m = MultiByteToWideChar(932, 0, sjis, -1, line + at, 250 - at);
    at += m > 0 ? m - 1 : 0;
    lstrcpyW(line + at, L"\r\n");
    SendMessageW(log, EM_SETSEL, (WPARAM)-1, (LPARAM)-1);
    SendMessageW(log, EM_REPLACESEL, FALSE, (LPARAM)line);
}

static void AppendAscii(HWND log, const char *text)
{
    AppendShiftJis(log, text, "");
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

/* Line 0 closes with the plain export. Line 1 needs CloseCommLineEx, bound from the
 * loaded library rather than imported: the IP-line library, which may stand under the
 * name Telport3.dll, lacks it, and a program importing it would not start there. */
static void CloseLine(int32_t index)
{
    Telport3Library tp;
    if (index == 0) {
        CloseCommLine(); /* = CloseCommLineEx(0) */
        return;
    }
    Telport3BindAll(GetModuleHandleW(L"Telport3.dll"), &tp);
    if (tp.CloseCommLineEx)
        tp.CloseCommLineEx(index);
}

static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    struct HostLine *line = (struct HostLine *)GetWindowLongPtrW(window, GWLP_USERDATA);
    switch (message) {
    case WM_CREATE: {
        char text[160];
        int32_t count = 0, result;
        TKindRecord *kinds;
        line = (struct HostLine *)((const CREATESTRUCTW *)lParam)->lpCreateParams;
        SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)line);
        line->log = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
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
                if (kinds[i].TypeCode == line->type) {
                    char name[51];
                    memcpy(name, kinds[i].Name, 50);
                    name[50] = 0;
                    AppendShiftJis(line->log, "device: ", name);
                }
            }
            free(kinds);
        }
        /* This window is the line's: its notifications come here and nowhere else. */
        result = OpenCommLineEx(line->index, window, line->port, line->type, g_cti);
        sprintf(text, "OpenCommLineEx(%d, COM%d, type %d) = %d: %s", (int)line->index, (int)line->port,
                (int)line->type, (int)result, OpenResultText(result));
        AppendAscii(line->log, text);
        line->open = result == TP_OPEN_OK;
        if (line->open)
            AppendAscii(line->log, "waiting for calls");
        ++g_windows;
        return 0;
    }
    case WM_SIZE:
        if (line)
            MoveWindow(line->log, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_CALLERNUMBER:
    case WM_LINEERROR:
    case WM_LINEINFO: {
        /* The library's receive thread waits until we return: copy, post, return. */
        const TNotifyData *data = (const TNotifyData *)lParam;
        struct Copied *slot = &line->inbox[line->inboxNext % INBOX_SIZE];
        size_t length = data && data->Text && data->Length > 0 ? (size_t)data->Length : 0;
        if (length >= sizeof slot->text)
            length = sizeof slot->text - 1;
        slot->message = message;
        slot->code = data ? data->Code : 0;
        if (length)
            memcpy(slot->text, data->Text, length);
        slot->text[length] = 0;
        PostMessageW(window, WM_APP_SHOW, line->inboxNext % INBOX_SIZE, 0);
        ++line->inboxNext;
        return 0;
    }
    case WM_APP_SHOW: {
        /* Now outside the library's call: free to draw, show boxes, even close. */
        const struct Copied *c = &line->inbox[wParam % INBOX_SIZE];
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
            AppendShiftJis(line->log, what, c->text);
        } else {
            sprintf(prefix, "%s %d: ", c->message == WM_LINEERROR ? "line error" : "line info",
                    (int)c->code);
            AppendShiftJis(line->log, prefix, c->text);
        }
        return 0;
    }
    case WM_CLOSE:
        /* The window's own thread (the one that loaded the library), outside any
         * notification handler: the close keeps delivering what the receive thread
         * sends meanwhile, so it cannot hang. */
        if (line->open) {
            CloseLine(line->index);
            line->open = 0;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (--g_windows <= 0)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void ParseArguments(void)
{
    int argc = 0, i;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    g_lines[0].port = 3;
    g_lines[0].type = TP_TYPE_NTT_ND_ADAPTER30;
    g_lines[1].index = 1;
    for (i = 1; argv && i + 1 < argc; i += 2) {
        int value = _wtoi(argv[i + 1]);
        if (!lstrcmpiW(argv[i], L"/port"))
            g_lines[0].port = value;
        else if (!lstrcmpiW(argv[i], L"/type"))
            g_lines[0].type = value;
        else if (!lstrcmpiW(argv[i], L"/port2"))
            g_lines[1].port = value;
        else if (!lstrcmpiW(argv[i], L"/type2"))
            g_lines[1].type = value;
        else if (!lstrcmpiW(argv[i], L"/cti"))
            g_cti = value;
    }
    LocalFree(argv);
    if (g_lines[1].type == 0)
        g_lines[1].type = g_lines[0].type;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    WNDCLASSW wc;
    HWND window;
    MSG msg;
    int i;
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
    /* One window per line; the second only when a port was given for it. */
    for (i = 0; i < (g_lines[1].port > 0 ? 2 : 1); ++i) {
        window = CreateWindowExW(0, wc.lpszClassName, i == 0 ? L"Telport3 window host" : L"Telport3 window host, line 1",
                                 WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, NULL, NULL, instance,
                                 &g_lines[i]);
        if (!window)
            return 1;
        ShowWindow(window, show);
    }
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return (int)msg.wParam;
}
