// run_time_host.cpp - a C++ Win32 window host that binds Telport3.dll at run time, the
// way the integration guide recommends:
//   - loads the DLL by its FULL path, from the program's own folder (a bare name would
//     let Windows search the current folder and PATH);
//   - binds every export with Telport3BindAll from telport3.h: no GetProcAddress cast
//     of its own, so it builds clean with -Wall -Wextra (-Wcast-function-type);
//   - lists the kinds, opens one line for its window, tells the open's result in the
//     words of the kit's texts (kit/telport3_texts.c), shows each caller number, line
//     error and line information in the window (Shift-JIS converted to UTF-16);
//   - copies each notification in the handler and returns at once, then shows it from
//     a message it posts itself (the library's receive thread waits for the handler);
//   - closes the line on the window's own thread when the window closes, and unloads
//     the library after the message loop, when no line is open any more.
//
// Usage: run_time_host.exe [/port N] [/type T] [/cti 0|1]   (defaults: COM3, type 2)
// Build: g++ run_time_host.cpp kit/telport3_texts.c -o run_time_host.exe -mwindows
//        -municode -Iinterface -Ikit   (no import library: nothing links against Telport3)
#define TELPORT3_NO_PROTOTYPES // every call goes through the bound record
#include <windows.h>
#include <shellapi.h> // CommandLineToArgvW

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "telport3.h"
#include "telport3_texts.h"

namespace {

const UINT WM_APP_SHOW = WM_APP + 1;
const int ID_LOG = 100;

// The library, loaded by full path and bound; unloaded when this goes away.
class Telport3Binding {
public:
    Telport3Binding() : lib_(nullptr), missing_(TELPORT3_EXPORT_COUNT) { std::memset(&fns_, 0, sizeof fns_); }
    ~Telport3Binding() { Unload(); }
    Telport3Binding(const Telport3Binding &) = delete;
    Telport3Binding &operator=(const Telport3Binding &) = delete;

    // Loads Telport3.dll from the folder of this program's executable.
    bool Load()
    {
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return false;
        while (n > 0 && path[n - 1] != L'\\' && path[n - 1] != L'/')
            --n;
        path_.assign(path, n);
        path_ += L"Telport3.dll";
        lib_ = LoadLibraryW(path_.c_str());
        missing_ = Telport3BindAll(lib_, &fns_);
        return lib_ != nullptr;
    }
    // Every line must be closed first: unloading closes nothing.
    void Unload()
    {
        if (lib_)
            FreeLibrary(lib_);
        lib_ = nullptr;
        missing_ = Telport3BindAll(nullptr, &fns_);
    }
    const std::wstring &Path() const { return path_; }
    int Missing() const { return missing_; }
    const Telport3Library &operator*() const { return fns_; }
    const Telport3Library *operator->() const { return &fns_; }

private:
    HMODULE lib_;
    Telport3Library fns_;
    int missing_;
    std::wstring path_;
};

// One notification, copied out of the library's record before the handler returns.
struct Copied {
    UINT message;
    int32_t code;
    std::string text; // Shift-JIS bytes
};

struct HostState {
    Telport3Binding telport;
    HWND log = nullptr;
    bool lineOpen = false;
    int32_t port = 3;
    int32_t type = TP_TYPE_NTT_ND_ADAPTER30;
    int32_t cti = TP_CTISET_ON;
    std::deque<Copied> inbox; // filled by the handler, drained by WM_APP_SHOW
};

HostState g_host;

std::wstring Wide(const std::string &text, UINT codePage)
{
    if (text.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

void Append(const std::wstring &line)
{
    const std::wstring withEnd = line + L"\r\n";
    SendMessageW(g_host.log, EM_SETSEL, static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));
    SendMessageW(g_host.log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(withEnd.c_str()));
}

// Library texts are Shift-JIS (code page 932) whatever the system's code page.
void AppendShiftJis(const std::wstring &prefix, const std::string &sjis) { Append(prefix + Wide(sjis, 932)); }

std::wstring Ascii(const char *text) { return Wide(text, CP_ACP); }

// The kit's English message for an open result (kit/telport3_texts.h).
const char *OpenResultText(int32_t result)
{
    const Telport3Text *text = Telport3FindText(Telport3OpenResultTexts, result);
    return text ? text->English : "unknown result";
}

void OnCreate(HWND window)
{
    g_host.log = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                                 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_LOG)),
                                 GetModuleHandleW(nullptr), nullptr);
    if (!g_host.telport.Load()) {
        Append(L"Telport3.dll did not load from " + g_host.telport.Path());
        return;
    }
    if (g_host.telport.Missing() != 0) {
        // Another library under the name (the IP-line library lacks four exports).
        char text[96];
        std::snprintf(text, sizeof text, "Telport3.dll lacks %d of its exports", g_host.telport.Missing());
        Append(Ascii(text));
    }
    const Telport3Library &tp = *g_host.telport;
    if (tp.GetTelport3Version) {
        int32_t version = 0;
        tp.GetTelport3Version(&version);
        const uint32_t v = static_cast<uint32_t>(version);
        char text[64];
        std::snprintf(text, sizeof text, "Telport3.dll %u.%u.%u.%u loaded from ", v >> 24, (v >> 16) & 0xFF,
                      (v >> 8) & 0xFF, v & 0xFF);
        Append(Ascii(text) + g_host.telport.Path());
    }
    if (!tp.GetKinds2 || !tp.OpenCommLineEx || !tp.CloseCommLineEx)
        return;

    // Kinds: count first, then the records.
    int32_t count = 0;
    tp.GetKinds2(TP_KINDS_EXTENDED, &count, nullptr);
    if (count > 0) {
        std::vector<TKindRecord> buffer(static_cast<size_t>(count));
        tp.GetKinds2(TP_KINDS_EXTENDED, &count, buffer.data());
        for (const TKindRecord &kind : buffer)
            if (kind.TypeCode == g_host.type)
                AppendShiftJis(L"device: ", std::string(kind.Name, strnlen(kind.Name, sizeof kind.Name)));
    }

    const int32_t result = tp.OpenCommLineEx(0, window, g_host.port, g_host.type, g_host.cti);
    char text[160];
    std::snprintf(text, sizeof text, "OpenCommLineEx(0, COM%d, type %d) = %d: %s", static_cast<int>(g_host.port),
                  static_cast<int>(g_host.type), static_cast<int>(result), OpenResultText(result));
    Append(Ascii(text));
    g_host.lineOpen = result == TP_OPEN_OK;
    if (g_host.lineOpen)
        Append(L"waiting for calls");
}

// The library's receive thread waits until this returns: copy, post, return.
void OnNotification(HWND window, UINT message, const TNotifyData *data)
{
    Copied copied{message, data ? data->Code : 0, std::string()};
    if (data && data->Text && data->Length > 0)
        copied.text.assign(data->Text, static_cast<size_t>(data->Length));
    g_host.inbox.push_back(copied);
    PostMessageW(window, WM_APP_SHOW, 0, 0);
}

// Now outside the library's call: free to draw, show boxes, even close.
void OnShow()
{
    if (g_host.inbox.empty())
        return;
    const Copied c = g_host.inbox.front();
    g_host.inbox.pop_front();
    if (c.message == WM_CALLERNUMBER) {
        std::wstring what = L"call: ";
        if (c.text.size() == 1) {
            switch (c.text[0]) {
            case TP_REASON_WITHHELD: what = L"call, number withheld: "; break;
            case TP_REASON_OUT_OF_AREA: what = L"call, number not available: "; break;
            case TP_REASON_PUBLIC: what = L"call from a public telephone: "; break;
            case TP_REASON_RING_ONLY: what = L"ring without number: "; break;
            default: break;
            }
        }
        AppendShiftJis(what, c.text);
    } else {
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "%s %d: ", c.message == WM_LINEERROR ? "line error" : "line info",
                      static_cast<int>(c.code));
        AppendShiftJis(Ascii(prefix), c.text);
    }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        MoveWindow(g_host.log, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_CALLERNUMBER:
    case WM_LINEERROR:
    case WM_LINEINFO:
        OnNotification(window, message, reinterpret_cast<const TNotifyData *>(lParam));
        return 0;
    case WM_APP_SHOW:
        OnShow();
        return 0;
    case WM_CLOSE:
        // The window's own thread (the one that loaded the library), outside any
        // notification handler: the close keeps delivering what the receive thread
        // sends meanwhile, so it cannot hang.
        if (g_host.lineOpen) {
            g_host.telport->CloseCommLineEx(0);
            g_host.lineOpen = false;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void ParseArguments()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i + 1 < argc; i += 2) {
        const int32_t value = _wtoi(argv[i + 1]);
        if (!lstrcmpiW(argv[i], L"/port"))
            g_host.port = value;
        else if (!lstrcmpiW(argv[i], L"/type"))
            g_host.type = value;
        else if (!lstrcmpiW(argv[i], L"/cti"))
            g_host.cti = value;
    }
    LocalFree(argv);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show)
{
    ParseArguments();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = L"Telport3RunTimeHost";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Telport3 run-time host", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    g_host.telport.Unload(); // the line was closed with the window
    return static_cast<int>(msg.wParam);
}
