// Figures of the IP line, not a test: the real Telport3ip.dll in a host window under
// Wine, SIPp as the gateway (started by run_ip_line_bench.sh).
//
//   ip_line_bench register CYCLES   open -> WM_LINEINFO (registered), then close; per cycle
//   ip_line_bench calls COUNT [ROUNDS]  wall-clock arrival of each WM_CALLERNUMBER
//   ip_line_bench silent-close CYCLES  open -> registered -> close, the unregistration unanswered
//   ip_line_bench idle SECONDS      CPU time of the process while a registered line idles
//
// The library is loaded from the folder named by IPLINE_BENCH_DLL (Windows path);
// "Telport3ip.ini" is written where the tool keeps it and restored afterwards.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "host_window.h"
#include "sipp_peer.h"
#include "telport3.h"

namespace {

// Microseconds since 1970, the clock SIPp stamps its message trace with.
long long UnixMicros()
{
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>((t - 116444736000000000ull) / 10);
}

double CpuMs()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto v = [](const FILETIME &f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return static_cast<double>(v(k) + v(u)) / 10000.0;
}

// CPU time of the threads that began in the library: the line's own share.
double LineThreadsCpuMs(HMODULE library)
{
    typedef LONG(WINAPI * QueryThread)(HANDLE, int, PVOID, ULONG, PULONG);
    const QueryThread query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    double ms = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        void *start = nullptr;
        HMODULE owner = nullptr;
        if (thread && query && query(thread, 9, &start, sizeof start, nullptr) == 0 &&
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(start), &owner) &&
            owner == library) {
            FILETIME c, e, k, u;
            GetThreadTimes(thread, &c, &e, &k, &u);
            auto v = [](const FILETIME &f) {
                return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
            };
            ms += static_cast<double>(v(k) + v(u)) / 10000.0;
        }
        if (thread)
            CloseHandle(thread);
    }
    CloseHandle(snap);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ip_line_bench register|calls|idle N\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int n = std::atoi(argv[2]);
    const std::string dllFolder = UnixEnv("IPLINE_BENCH_DLL");
    const std::wstring ini = SettingsFolder() + L"Telport3ip.ini";
    const std::string saved = ReadWholeFile(ini);
    const bool hadIni = GetFileAttributesW(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
    WriteWholeFile(ini, "[IPPBX]\r\nHost=127.0.0.1\r\nUser=201\r\nPassword=s3cr3t-pw\r\n");
    HMODULE lib = LoadLibraryW((WindowsPath(dllFolder) + L"\\Telport3ip.dll").c_str());
    if (!lib) {
        std::fprintf(stderr, "Telport3ip.dll not loaded\n");
        return 1;
    }
    auto open = reinterpret_cast<int32_t(WINAPI *)(int32_t, HWND, int32_t, int32_t, int32_t)>(
        reinterpret_cast<void *>(GetProcAddress(lib, "OpenCommLineEx")));
    auto close = reinterpret_cast<int32_t(WINAPI *)()>(reinterpret_cast<void *>(GetProcAddress(lib, "CloseCommLine")));
    HostWindow host;
    auto count = [&](UINT message) {
        return static_cast<int>(std::count_if(host.notes.begin(), host.notes.end(),
                                              [&](const Notification &x) { return x.message == message; }));
    };
    int result = 0;

    if (mode == "register") {
        std::vector<double> registered, closed, opened;
        for (int i = 0; i < n; ++i) {
            host.notes.clear();
            const LARGE_INTEGER a = bench::Now();
            if (open(0, host.hwnd(), 0, 221, 1) != TP_OPEN_OK) {
                result = 1;
                break;
            }
            const LARGE_INTEGER b = bench::Now();
            if (!host.PumpUntil([&] { return count(WM_LINEINFO) > 0 || count(WM_LINEERROR) > 0; }, 5000) ||
                count(WM_LINEINFO) == 0) {
                std::printf("cycle %d: not registered\n", i);
                close();
                result = 1;
                break;
            }
            LARGE_INTEGER c = host.notes.back().when;
            opened.push_back(bench::MsBetween(a, b));
            registered.push_back(bench::MsBetween(a, c));
            const LARGE_INTEGER d = bench::Now();
            close();
            closed.push_back(bench::MsSince(d));
        }
        bench::Print("open (call returns)", opened);
        bench::Print("open -> registered (WM_LINEINFO)", registered);
        bench::Print("close (unregistration answered)", closed);
    } else if (mode == "silent-close") {
        // The gateway registered the line and leaves the unregistration unanswered.
        std::vector<double> closed;
        for (int i = 0; i < n; ++i) {
            host.notes.clear();
            open(0, host.hwnd(), 0, 221, 1);
            host.PumpUntil([&] { return count(WM_LINEINFO) > 0; }, 5000);
            const LARGE_INTEGER d = bench::Now();
            close();
            closed.push_back(bench::MsSince(d));
        }
        bench::Print("close (gateway silent)", closed);
    } else if (mode == "calls") {
        // ROUNDS opens of the line, each taking n calls (SIPp takes no longer scenarios).
        const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
        std::vector<std::pair<std::string, long long>> arrivals;
        host.onNote = [&] {
            if (host.notes.back().message == WM_CALLERNUMBER)
                arrivals.emplace_back(host.notes.back().text, UnixMicros());
        };
        for (int r = 0; r < rounds; ++r) {
            host.notes.clear();
            if (open(0, host.hwnd(), 0, 221, 1) != TP_OPEN_OK)
                return 1;
            host.PumpUntil([&] { return static_cast<int>(arrivals.size()) >= n * (r + 1); }, 120000);
            host.PumpFor(300);
            close();
        }
        for (const auto &a : arrivals)
            std::printf("CALL %s %lld\n", a.first.c_str(), a.second);
    } else if (mode == "idle") {
        if (open(0, host.hwnd(), 0, 221, 1) != TP_OPEN_OK)
            return 1;
        host.PumpUntil([&] { return count(WM_LINEINFO) > 0; }, 5000);
        host.PumpFor(500);
        const double before = CpuMs();
        const double lineBefore = LineThreadsCpuMs(lib);
        const LARGE_INTEGER a = bench::Now();
        // The host waits as a GUI program does, so its own share stays near nothing.
        const DWORD end = GetTickCount() + static_cast<DWORD>(n) * 1000;
        while (GetTickCount() < end)
            host.PumpFor(1000);
        const double line = LineThreadsCpuMs(lib) - lineBefore;
        const double cpu = CpuMs() - before;
        const double wall = bench::MsSince(a);
        std::printf("%-34s %.1f ms CPU in %.1f s (%.3f %%), the line's thread\n", "idle registered line", line,
                    wall / 1000.0, 100.0 * line / wall);
        std::printf("%-34s %.1f ms CPU in %.1f s (%.3f %%), whole host process\n", "", cpu, wall / 1000.0,
                    100.0 * cpu / wall);
        close();
    }
    FreeLibrary(lib);
    if (hadIni)
        WriteWholeFile(ini, saved);
    else
        DeleteFileW(ini.c_str());
    return result;
}
