// window_log.exe - reads the log of a window of the C window host sample (an edit
// control, id 100) from outside the sample, for the checks that run the sample the
// way a host developer does (scripts/run-with-simulator.sh). The window is found by
// its title among the sample's windows.
//
//   window_log.exe wait TITLE TEXT MS   until the log holds TEXT (exit 0), or MS ms
//                                       pass (exit 1); prints the log either way
//   window_log.exe lacks TITLE TEXT     exit 0 when the window is there and its log
//                                       does not hold TEXT; prints the log
//   window_log.exe close TITLE          closes the window as its close box does
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HWND FindHostWindow(const wchar_t *title) { return FindWindowW(L"Telport3WindowHost", title); }

// The log's text; empty when there is no such window.
std::wstring LogOf(HWND window)
{
    HWND log = window ? GetDlgItem(window, 100) : nullptr;
    if (!log)
        return std::wstring();
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(log, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return std::wstring();
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(log, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return std::wstring();
    text.resize(copied);
    return text;
}

void Print(const wchar_t *title, const std::wstring &log)
{
    // UTF-8 for the calling script, whatever the console's code page.
    const std::wstring all = std::wstring(L"--- ") + title + L" ---\r\n" + log + L"\r\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, all.c_str(), int(all.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, all.c_str(), int(all.size()), &utf8[0], bytes, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), DWORD(utf8.size()), &written, nullptr);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring verb = argc > 2 ? argv[1] : L"";
    const wchar_t *title = argc > 2 ? argv[2] : L"";
    if (verb == L"wait" && argc == 5) {
        const DWORD limit = DWORD(_wtoi(argv[4])), start = GetTickCount();
        std::wstring log;
        for (;;) {
            log = LogOf(FindHostWindow(title));
            if (log.find(argv[3]) != std::wstring::npos) {
                Print(title, log);
                return 0;
            }
            if (GetTickCount() - start >= limit)
                break;
            Sleep(100);
        }
        Print(title, log);
        std::fwprintf(stderr, L"window_log: no \"%ls\" in the window \"%ls\" after %ls ms\n", argv[3], title, argv[4]);
        return 1;
    }
    if (verb == L"lacks" && argc == 4) {
        HWND window = FindHostWindow(title);
        const std::wstring log = LogOf(window);
        Print(title, log);
        if (!window) {
            std::fwprintf(stderr, L"window_log: no window \"%ls\"\n", title);
            return 1;
        }
        return log.find(argv[3]) == std::wstring::npos ? 0 : 1;
    }
    if (verb == L"close" && argc == 3) {
        HWND window = FindHostWindow(title);
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    std::fwprintf(stderr, L"usage: window_log.exe wait TITLE TEXT MS | lacks TITLE TEXT | close TITLE\n");
    return 2;
}
