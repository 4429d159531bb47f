// The samples' checks under Wine: a sample program started as a user would, and what
// its window's log (an edit control, id 100) shows.
#pragma once

#include <windows.h>

#include <string>

namespace sample_check {

inline std::wstring Folder(const std::wstring &path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

inline std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return Folder(std::wstring(path, n));
}

// The sample, started with arguments, and its window's log.
class SampleHost {
public:
    // windowClass: the class of the sample's main window; folder: its current folder
    // (the executable's own when empty).
    SampleHost(const std::wstring &exe, const std::wstring &arguments, const wchar_t *windowClass = L"Telport3WindowHost",
               const std::wstring &folder = std::wstring())
        : windowClass_(windowClass)
    {
        std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                  (folder.empty() ? Folder(exe) : folder).c_str(), &si, &process_) != FALSE;
    }
    ~SampleHost()
    {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    bool Started() const { return started_; }

    HWND Window()
    {
        struct Search {
            DWORD pid;
            const wchar_t *windowClass;
            HWND found;
        } search{process_.dwProcessId, windowClass_, nullptr};
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                Search *s = reinterpret_cast<Search *>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 64);
                if (pid == s->pid && std::wstring(cls) == s->windowClass) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // The text of the window's log (the edit control, id 100); "" while there is none.
    std::wstring Log()
    {
        HWND window = Window();
        HWND log = window ? GetDlgItem(window, 100) : nullptr;
        if (!log)
            return L"";
        wchar_t text[8192] = {};
        DWORD_PTR got = 0;
        SendMessageTimeoutW(log, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                            &got);
        return text;
    }

    // Waits until the log contains what; returns the log.
    bool WaitForLog(const std::wstring &what, DWORD ms)
    {
        const DWORD start = GetTickCount();
        do {
            if (Log().find(what) != std::wstring::npos)
                return true;
            Sleep(50);
        } while (GetTickCount() - start < ms);
        return false;
    }

    // Closes the window as a user would; returns the exit code, or -1 if it hangs.
    long CloseAndWait(DWORD ms)
    {
        HWND window = Window();
        if (!window)
            return -1;
        PostMessageW(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, ms) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

private:
    const wchar_t *windowClass_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

inline std::string Narrow(const std::wstring &w)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    return s;
}

} // namespace sample_check
