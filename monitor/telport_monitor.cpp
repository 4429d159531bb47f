// telport-monitor: a console host of Telport3.dll. Loads the library from its own
// folder, prints the version and the kinds, opens a line and prints each notification
// as it arrives, then closes the line on Ctrl+C or end of input. With --capture or
// --detect it diagnoses a port without the library (diag_win.cpp).
#include <windows.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "console.h"
#include "diag_win.h"
#include "monitor_options.h"
#include "telport3.h"

namespace {

// Posted by the window procedure to itself, so printing happens after the library's sent message
// has returned.
const UINT WM_PRINT_QUEUED = WM_APP + 1;

struct Notification {
    SYSTEMTIME time;
    UINT message;
    int32_t code;
    std::string text; // Shift-JIS bytes, copied before the sender is released
};

// Used only inside HostWindowProc, which runs on the thread that created the window and pumps its
// messages. No lock is needed.
std::deque<Notification> g_queue;
int32_t g_line = 0;
// A manual-reset event, set by Ctrl+C or end of input, that ends the message loop.
HANDLE g_quit;

const char *MessageName(UINT message)
{
    switch (message) {
    case WM_CALLERNUMBER: return "WM_CALLERNUMBER";
    case WM_LINEERROR: return "WM_LINEERROR";
    case WM_LINEINFO: return "WM_LINEINFO";
    }
    return "?";
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CALLERNUMBER:
    case WM_LINEERROR:
    case WM_LINEINFO: {
        // Copy and return at once: the library's receive thread waits for us.
        const TNotifyData *data = reinterpret_cast<const TNotifyData *>(lParam);
        // A null notification pointer is ignored without queuing anything.
        if (!data)
            return 0;
        Notification n;
        GetLocalTime(&n.time);
        n.message = message;
        n.code = data->Code;
        // Text is copied only when the pointer is non-null and the length is positive. The length
        // counts bytes, not characters.
        if (data->Text && data->Length > 0)
            n.text.assign(data->Text, static_cast<size_t>(data->Length));
        g_queue.push_back(std::move(n));
        // Each notification posts one print message. The first one drains the whole queue, and
        // later ones find it empty.
        PostMessageW(window, WM_PRINT_QUEUED, 0, 0);
        return 0;
    }
    case WM_PRINT_QUEUED:
        while (!g_queue.empty()) {
            const Notification &n = g_queue.front();
            Out(Format("%02u:%02u:%02u.%03u  line %d  %-15s  code %-3d  ", n.time.wHour,
                       n.time.wMinute, n.time.wSecond, n.time.wMilliseconds, g_line,
                       MessageName(n.message), n.code) +
                std::string());
            Out(FromShiftJis(n.text.data(), static_cast<int>(n.text.size())) + L"\n");
            // n refers to the front element, so it is popped only after both of its lines are
            // printed.
            g_queue.pop_front();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL WINAPI OnConsoleControl(DWORD)
{
    // Returning TRUE keeps the process alive so the main loop can close the line before exiting.
    SetEvent(g_quit);
    return TRUE;
}

DWORD WINAPI WatchInput(void *)
{
    char buffer[256];
    DWORD read;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    // Same as the diagnosis watcher: any read failure or zero-byte read counts as end of input. No
    // input handle sets the event at once.
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
    }
    SetEvent(g_quit);
    return 0;
}

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    // The trailing separator is kept. With no separator, npos + 1 wraps to 0 and the folder is
    // empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

template <typename T> bool Bind(HMODULE module, const char *name, T &fn)
{
    // On a missing export, fn is left null, the name is reported and false is returned.
    fn = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    if (!fn)
        Err(Format("telport-monitor: Telport3.dll has no export %s\n", name));
    return fn != nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    MonitorOptions options;
    std::string error;
    // Exit code 2 means bad arguments; 1 means a library or line failure; 0 means success.
    if (!ParseMonitorOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        Err("telport-monitor: " + error + "\n" + MonitorUsage());
        return 2;
    }
    // Help is checked only after a successful parse, so a bad option still prints the error first.
    if (options.help) {
        Out(std::string(MonitorUsage()));
        return 0;
    }
    // The diagnosis opens the port itself and never loads the library.
    if (options.mode == MonitorMode::Capture)
        return RunCapture(options);
    if (options.mode == MonitorMode::Detect)
        return RunDetect(options);

    // By full path: the folder of this program, never the search path.
    const std::wstring dllPath = ExeFolder() + L"Telport3.dll";
    HMODULE library = LoadLibraryW(dllPath.c_str());
    if (!library) {
        Err(Format("telport-monitor: cannot load Telport3.dll beside the program (error %lu)\n",
                   GetLastError()));
        return 1;
    }
    PFN_GetTelport3Version getVersion;
    PFN_GetKinds2 getKinds;
    PFN_OpenCommLineEx openLine;
    PFN_CloseCommLineEx closeLine;
    // Short-circuit evaluation stops at the first missing export, which is the only one reported.
    if (!Bind(library, "GetTelport3Version", getVersion) || !Bind(library, "GetKinds2", getKinds) ||
        !Bind(library, "OpenCommLineEx", openLine) || !Bind(library, "CloseCommLineEx", closeLine)) {
        FreeLibrary(library);
        return 1;
    }

    int32_t version = 0;
    getVersion(&version);
    // One byte per version part, from the top byte down; for example, 0x01020304 prints as
    // 1.2.3.4.
    const uint32_t v = static_cast<uint32_t>(version);
    Out(Format("Telport3.dll version %u.%u.%u.%u (0x%08X)\n", v >> 24, (v >> 16) & 0xFF,
               (v >> 8) & 0xFF, v & 0xFF, v));

    int32_t count = 0;
    // The first call with a null buffer only returns the count, and the second fills the records.
    // A negative count is treated as zero.
    getKinds(options.kindsMode, &count, nullptr);
    std::vector<TKindRecord> kinds(count > 0 ? count : 0);
    if (count > 0)
        getKinds(options.kindsMode, &count, kinds.data());
    Out(Format("%d device kinds:\n", count));
    for (size_t i = 0; i < kinds.size(); ++i) {
        const TKindRecord &k = kinds[i];
        Out(Format("  %2u  type %4d  ", static_cast<unsigned>(i), k.TypeCode));
        // The name field may lack a terminator; strnlen keeps the read inside the array.
        Out(FromShiftJis(k.Name, static_cast<int>(strnlen(k.Name, sizeof k.Name))));
        std::string extras;
        if (k.HistoryCount)
            extras += Format("  history %d", k.HistoryCount);
        if (k.DialFlags)
            extras += Format("  dial 0x%04X", k.DialFlags);
        if (k.USBFlag)
            extras += "  USB";
        Out(extras + "\n");
    }
    if (options.listOnly) {
        FreeLibrary(library);
        return 0;
    }

    g_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_line = options.line;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TelportMonitorHost";
    RegisterClassW(&wc);
    // A message-only window is never shown but receives sent and posted messages. It is created on
    // this thread, so the loops below dispatch its notifications.
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"telport-monitor", 0, 0, 0, 0, 0,
                                HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

    const int32_t result = openLine(options.line, host, options.port, options.type, options.ctiSet);
    Out(Format("OpenCommLineEx(line %d, COM%d, type %d, CTISet %d) = %d: %s\n", options.line,
               options.port, options.type, options.ctiSet, result, OpenResultText(result)));
    if (result != TP_OPEN_OK) {
        DestroyWindow(host);
        FreeLibrary(library);
        return 1;
    }

    if (options.history >= 0 || options.dial) {
        // A line's set-up commands (up to 800 ms for MN128) go out on its receive
        // thread after the open: nothing else may be written to the port meanwhile.
        const DWORD settle = GetTickCount();
        MSG msg;
        // For one second after the open, messages are pumped so that notifications from the set-up
        // commands are printed while the history read or dial waits.
        while (GetTickCount() - settle < 1000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }
    if (options.history >= 0) {
        PFN_GetHistoryEx getHistory;
        if (Bind(library, "GetHistoryEx", getHistory)) {
            // The buffer holds one record more than asked for. count goes in as the limit and
            // comes back as the number read, and the loop below is bounded by both values.
            std::vector<THistoryRecord> records(static_cast<size_t>(options.history) + 1);
            int32_t count = options.history;
            const DWORD start = GetTickCount();
            const int32_t read = getHistory(options.line, &count, records.data());
            Out(Format("GetHistoryEx(line %d, %d) = %d: %s, %d record(s) in %lu ms\n", options.line,
                       options.history, read, HistoryResultText(read), read == TP_HISTORY_OK ? count : 0,
                       GetTickCount() - start));
            for (int32_t i = 0; read == TP_HISTORY_OK && i < count && i < options.history; ++i) {
                const std::string text = FormatHistoryRecord(records[static_cast<size_t>(i)]);
                Out(Format("  %2d  ", i) + std::string());
                Out(FromShiftJis(text.data(), static_cast<int>(text.size())) + L"\n");
            }
        }
    }
    if (options.dial) {
        PFN_TelportDialEx dial;
        if (Bind(library, "TelportDialEx", dial)) {
            Out(Format("TelportDialEx(line %d, port %d, \"%s\") ...\n", options.line, options.dialPort,
                       options.dialNumber.c_str()));
            const DWORD start = GetTickCount();
            dial(options.line, options.dialPort, options.dialNumber.c_str());
            Out(Format("TelportDialEx returned after %lu ms\n", GetTickCount() - start));
        }
    }

    // The handler is installed only here, so Ctrl+C during the earlier steps still ends the
    // process the default way.
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    if (options.seconds < 0) {
        HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr);
        if (watcher)
            CloseHandle(watcher);
    }
    Out(std::string(options.seconds < 0 ? "waiting for calls (Ctrl+C or end of input closes)\n"
                                        : "waiting for calls\n"));
    // The largest allowed --seconds, 86400, gives 86,400,000 ms, which fits in a DWORD.
    const DWORD deadline = options.seconds < 0 ? 0 : GetTickCount() + options.seconds * 1000u;
    for (;;) {
        DWORD timeout = INFINITE;
        if (options.seconds >= 0) {
            const DWORD now = GetTickCount();
            if (static_cast<int32_t>(deadline - now) <= 0)
                break;
            timeout = deadline - now;
        }
        // WAIT_OBJECT_0 means the quit event. Any other result, whether a message or the time-out,
        // falls through to pumping and a fresh deadline check.
        const DWORD wait = MsgWaitForMultipleObjects(1, &g_quit, FALSE, timeout, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    const DWORD closeStart = GetTickCount();
    // Notifications sent during the close are queued and posted; the loop below prints them.
    const int32_t closed = closeLine(options.line);
    Out(Format("CloseCommLineEx(line %d) = %d after %lu ms\n", options.line, closed,
               GetTickCount() - closeStart));
    // Print what arrived while closing.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // The window is destroyed only after the line is closed, so the library never sends to a
    // destroyed window.
    DestroyWindow(host);
    FreeLibrary(library);
    CloseHandle(g_quit);
    return 0;
}
