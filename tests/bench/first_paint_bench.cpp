// first_paint_bench - from process start to the first page painted, observed from
// outside: Lintest.exe against an empty Win32 program started the same way (the floor).
// Run it with tests/bench/run_bench.sh first_paint. Prints figures; asserts nothing.
//
//   first_paint_bench [runs]     starts of each program (default 10), after one of each
//                                that is not counted (it makes the settings folder and
//                                warms Wine's caches)
//
// The clock starts before CreateProcess. The program's window counts as painted when
// it is visible and neither it nor any visible window inside it has anything left to
// paint (GetUpdateRect empty). The tool shows its main window only at the end of its
// deferred start-up work, with the first page filled, so that moment is the first
// page painted. The watcher looks every millisecond and only asks the window
// manager's state, sending the program no message. Each program is ended with
// TerminateProcess once seen; nothing of its closing is measured.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"

namespace {

using bench::MsSince;
using bench::Now;
using bench::Print;

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

struct Search {
    DWORD pid;
    const wchar_t *cls;
    HWND found;
};

BOOL CALLBACK FindTop(HWND wnd, LPARAM param)
{
    auto *s = reinterpret_cast<Search *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    wchar_t cls[64] = {};
    if (pid == s->pid && GetClassNameW(wnd, cls, 64) && lstrcmpW(cls, s->cls) == 0) {
        s->found = wnd;
        return FALSE;
    }
    return TRUE;
}

bool NothingToPaint(HWND wnd) { return !GetUpdateRect(wnd, nullptr, FALSE); }

BOOL CALLBACK CheckChild(HWND wnd, LPARAM param)
{
    if (IsWindowVisible(wnd) && !NothingToPaint(wnd)) {
        *reinterpret_cast<bool *>(param) = false;
        return FALSE;
    }
    return TRUE;
}

bool Painted(HWND top)
{
    if (!IsWindowVisible(top) || !NothingToPaint(top))
        return false;
    bool all = true;
    EnumChildWindows(top, CheckChild, reinterpret_cast<LPARAM>(&all));
    return all;
}

// Starts in which the watcher saw the window visible with something left to paint (so
// the test for "painted" tells the two apart).
int g_seenUnpainted = 0;

// Milliseconds from CreateProcess to the window of class `cls` painted; -1 on failure.
double StartToPainted(const std::wstring &exe, const std::wstring &folder, const wchar_t *cls)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\"";
    const LARGE_INTEGER start = Now();
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return -1;
    double ms = -1;
    Search s{pi.dwProcessId, cls, nullptr};
    bool unpainted = false;
    while (MsSince(start) < 60000) {
        if (!s.found)
            EnumWindows(FindTop, reinterpret_cast<LPARAM>(&s));
        if (s.found && Painted(s.found)) {
            ms = MsSince(start);
            break;
        }
        if (s.found && IsWindowVisible(s.found))
            unpainted = true;
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
            break; // ended before it painted
    }
    g_seenUnpainted += unpainted ? 1 : 0;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
}

bool CopyInto(const std::wstring &from, const std::wstring &to) { return CopyFileW(from.c_str(), to.c_str(), FALSE); }

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::wstring bin = ExeFolder();

    // The tool in a folder of its own with what it checks for at start-up: both
    // libraries (the IP-line library's stand-in) and the file "Telport3ip".
    const std::wstring tool = bin + L"first_paint\\";
    CreateDirectoryW(tool.c_str(), nullptr);
    for (const wchar_t *f : {L"Lintest.exe", L"Telport3.dll", L"Telport3ip.dll"})
        if (!CopyInto(bin + f, tool + f)) {
            std::wprintf(L"cannot copy %ls\n", f);
            return 1;
        }
    HANDLE script = CreateFileW((tool + L"Telport3ip").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(script);

    const std::wstring lintest = tool + L"Lintest.exe";
    const std::wstring empty = bin + L"empty_window.exe";
    if (StartToPainted(empty, bin, L"EmptyWindow") < 0 || StartToPainted(lintest, tool, L"TMainForm") < 0) {
        std::printf("a program did not show its window\n");
        return 1;
    }
    std::vector<double> emptyMs, lintestMs;
    g_seenUnpainted = 0;
    for (int i = 0; i < runs; ++i) {
        const double e = StartToPainted(empty, bin, L"EmptyWindow");
        const double l = StartToPainted(lintest, tool, L"TMainForm");
        if (e >= 0)
            emptyMs.push_back(e);
        if (l >= 0)
            lintestMs.push_back(l);
    }
    std::printf("%-*s %d of %d\n", bench::kLabelWidth, "starts seen visible but not yet painted", g_seenUnpainted,
                2 * runs);
    Print("empty Win32 program: start -> window painted", emptyMs);
    Print("Lintest.exe: start -> first page painted", lintestMs);
    if (!emptyMs.empty() && !lintestMs.empty())
        std::printf("%-*s %.2f\n", bench::kLabelWidth, "Lintest.exe / empty program, medians",
                    bench::Summarise(lintestMs).median / bench::Summarise(emptyMs).median);
    return 0;
}
