// lines_bench - a host with two lines open through the real Telport3.dll under Wine:
// its working set, the CPU of each receive thread and of the whole host while the
// lines are idle, and at one call a second on each line. Line 0 is an ND adapter
// (type 2) on the virtual null-modem cable with the device simulator; line 1 a USB
// adapter (type 32), then an ITMUX adapter (type 36), on the ITUSB.DLL simulator in
// the prefix's system directory. Run it with tests/bench/run_bench.sh lines.
// Prints figures; asserts nothing.
//
//   lines_bench [idle_s] [calls_s]   seconds idle with ND + USB open (default 60);
//                                    seconds of one call a second (default 20); the
//                                    ITMUX line gets a third of each
#include "../wine/devsim_client.h" // winsock2.h before windows.h

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../wine/host_window.h"
#include "../wine/itusb_sim_control.h"
#include "bench_stats.h"
#include "telport3.h"

namespace {

using bench::Bind;
using bench::MsSince;
using bench::Now;
using bench::ThreadCpuMs;

std::set<DWORD> ThreadIds()
{
    std::set<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    CloseHandle(snap);
    return ids;
}

// The thread an open started: the one that was not there before.
HANDLE NewThread(const std::set<DWORD> &before)
{
    for (DWORD id : ThreadIds())
        if (!before.count(id))
            return OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    return nullptr;
}

double ProcessCpuMs()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto ms = [](const FILETIME &f) {
        return static_cast<double>((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(k) + ms(u);
}

void PrintMemory(const char *what)
{
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    std::printf("%-*s working set %.1f MB (%zu bytes), private %.1f MB\n", bench::kLabelWidth, what,
                static_cast<double>(pmc.WorkingSetSize) / 1048576.0, static_cast<size_t>(pmc.WorkingSetSize),
                static_cast<double>(pmc.PagefileUsage) / 1048576.0);
}

// Delivers messages for ms milliseconds, sleeping until a message comes: a host
// that does nothing but wait.
void Wait(DWORD ms)
{
    const LARGE_INTEGER start = Now();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const double left = ms - MsSince(start);
        if (left <= 0)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left) + 1, QS_ALLINPUT);
    }
}

// CPU of every thread of this process, by id.
std::vector<std::pair<DWORD, double>> AllThreadsCpu()
{
    std::vector<std::pair<DWORD, double>> cpu;
    for (DWORD id : ThreadIds()) {
        HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
        if (!h)
            continue;
        cpu.emplace_back(id, ThreadCpuMs(h));
        CloseHandle(h);
    }
    return cpu;
}

// The process's CPU over a period by thread: the host's own thread, the threads
// Telport3 started (given), and every other thread (Wine's own and the system's).
void PrintOtherThreads(const char *phase, const std::vector<std::pair<DWORD, double>> &before,
                       const std::vector<std::pair<DWORD, double>> &after, const std::set<DWORD> &ours)
{
    double host = 0, others = 0, busiest = 0;
    int count = 0;
    for (const auto &a : after) {
        double start = 0;
        for (const auto &b : before)
            if (b.first == a.first)
                start = b.second;
        const double used = a.second - start;
        if (a.first == GetCurrentThreadId())
            host += used;
        else if (!ours.count(a.first)) {
            others += used;
            busiest = std::max(busiest, used);
            ++count;
        }
    }
    std::printf("%-*s %.1f ms CPU\n", bench::kLabelWidth, (std::string(phase) + ": host's window thread").c_str(), host);
    std::printf("%-*s %.1f ms CPU in %d threads, the busiest %.1f ms\n", bench::kLabelWidth,
                (std::string(phase) + ": other threads (Wine's)").c_str(), others, count, busiest);
}

struct Threads {
    HANDLE serial;
    HANDLE usb;
    const char *usbName;
};

void PrintCpu(const char *phase, const Threads &t, double serial, double usb, double process, double wallMs,
              size_t notes)
{
    auto line = [&](const std::string &who, double ms) {
        std::printf("%-*s %.1f ms CPU in %.0f ms (%.3f %%)\n", bench::kLabelWidth, (std::string(phase) + who).c_str(),
                    ms, wallMs, 100.0 * ms / wallMs);
    };
    if (t.serial)
        line(": ND receive thread", serial);
    if (t.usb)
        line(std::string(": ") + t.usbName + " receive thread", usb);
    line(": whole host process", process);
    if (notes)
        std::printf("%-*s %zu\n", bench::kLabelWidth, (std::string(phase) + ": calls the host received").c_str(), notes);
}

// One measuring period: CPU of both receive threads and the process over `seconds`,
// with a call a second on each line when `calls`.
void Measure(const char *phase, const Threads &t, HostWindow &host, DevsimClient &dev, ItusbSim &sim, bool itmux,
             int seconds, bool calls)
{
    host.notes.clear();
    const auto all0 = AllThreadsCpu();
    const double s0 = ThreadCpuMs(t.serial), u0 = ThreadCpuMs(t.usb), p0 = ProcessCpuMs();
    const LARGE_INTEGER start = Now();
    for (int i = 0; i < seconds; ++i) {
        if (calls) {
            char number[16];
            std::snprintf(number, sizeof number, "03%08d", 20000000 + i);
            dev.Cmd(std::string("async record 2 ") + number);
            if (itmux) {
                const std::vector<BYTE> event = ItusbSim::CallEvent(0xFF, number);
                sim.raiseCallEvent(event.data());
            } else {
                const std::vector<BYTE> block =
                    ItusbSim::CallStatus(0xFF, number, static_cast<BYTE>(((i / 10) % 6) << 4 | (i % 10)));
                sim.setCallStatus(block.data());
            }
        }
        const double next = 1000.0 * (i + 1) - MsSince(start);
        if (next > 0)
            Wait(static_cast<DWORD>(next));
    }
    const double wall = MsSince(start);
    PrintCpu(phase, t, t.serial ? ThreadCpuMs(t.serial) - s0 : 0, t.usb ? ThreadCpuMs(t.usb) - u0 : 0,
             ProcessCpuMs() - p0, wall, calls ? host.notes.size() : 0);
    std::set<DWORD> ours;
    for (HANDLE h : {t.serial, t.usb})
        if (h)
            ours.insert(GetThreadId(h));
    PrintOtherThreads(phase, all0, AllThreadsCpu(), ours);
}

// The whole process over `seconds` with no line of the given kind open.
void MeasureProcess(const char *phase, int seconds)
{
    const auto all0 = AllThreadsCpu();
    const double p0 = ProcessCpuMs();
    const LARGE_INTEGER start = Now();
    Wait(static_cast<DWORD>(seconds) * 1000);
    const double wall = MsSince(start), used = ProcessCpuMs() - p0;
    std::printf("%-*s %.1f ms CPU in %.0f ms (%.3f %%)\n", bench::kLabelWidth,
                (std::string(phase) + ": whole host process").c_str(), used, wall, 100.0 * used / wall);
    PrintOtherThreads(phase, all0, AllThreadsCpu(), {});
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int idleS = argc > 1 ? std::max(3, std::atoi(argv[1])) : 60;
    const int callS = argc > 2 ? std::max(3, std::atoi(argv[2])) : 20;
    const int com = std::getenv("TP_SERIAL_COM") ? std::atoi(std::getenv("TP_SERIAL_COM")) : 3;

    DevsimClient dev;
    if (!dev.Connect(DevsimClient::PortFromEnvironment())) {
        std::printf("no device simulator (run through tests/bench/run_bench.sh lines)\n");
        return 1;
    }
    dev.Cmd("dtr 1");
    dev.Cmd("rts 1");
    if (!ItusbSim::Install()) {
        std::printf("cannot install the ITUSB.DLL simulator\n");
        return 1;
    }
    HostWindow host;
    PrintMemory("host before loading Telport3.dll");
    ItusbSim sim;
    HMODULE dll = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
    if (!dll || !sim.Load()) {
        std::printf("cannot load Telport3.dll or the simulator\n");
        return 1;
    }
    const auto openEx = Bind<PFN_OpenCommLineEx>(dll, "OpenCommLineEx");
    const auto closeEx = Bind<PFN_CloseCommLineEx>(dll, "CloseCommLineEx");
    PrintMemory("host with Telport3.dll and ITUSB.DLL loaded");

    MeasureProcess("no line open", std::max(3, idleS / 6));

    std::set<DWORD> before = ThreadIds();
    if (openEx(0, host.hwnd(), com, 2, 1) != 0) {
        std::printf("ND line did not open\n");
        return 1;
    }
    Threads t{NewThread(before), nullptr, "USB"};
    before = ThreadIds();
    if (openEx(1, host.hwnd(), 0, 32, 1) != 0) {
        std::printf("USB line did not open\n");
        return 1;
    }
    t.usb = NewThread(before);
    if (!t.serial || !t.usb) {
        std::printf("receive threads not found\n");
        return 1;
    }
    Wait(1500);
    PrintMemory("host with two lines open (ND + USB)");

    Measure("idle ND + USB", t, host, dev, sim, false, idleS, false);
    Measure("one call a second, ND + USB", t, host, dev, sim, false, callS, true);
    PrintMemory("host with two lines open, after the calls");

    LARGE_INTEGER c = Now();
    closeEx(1);
    std::printf("%-*s %.2f ms\n", bench::kLabelWidth, "USB: CloseCommLineEx after the run", MsSince(c));
    CloseHandle(t.usb);
    t.usb = nullptr;
    MeasureProcess("ND line alone, idle", std::max(3, idleS / 6));

    before = ThreadIds();
    if (openEx(1, host.hwnd(), 0, 36, 1) != 0) {
        std::printf("ITMUX line did not open\n");
        return 1;
    }
    t.usb = NewThread(before);
    t.usbName = "ITMUX";
    host.PumpUntil([&] { return sim.counter(SIM_COUNT_ARMED) == 1; }, 3000);
    Measure("idle ND + ITMUX", t, host, dev, sim, true, std::max(3, idleS / 3), false);
    Measure("one call a second, ND + ITMUX", t, host, dev, sim, true, std::max(3, callS / 3), true);

    c = Now();
    closeEx(1);
    std::printf("%-*s %.2f ms\n", bench::kLabelWidth, "ITMUX: CloseCommLineEx after the run", MsSince(c));
    c = Now();
    closeEx(0);
    std::printf("%-*s %.2f ms\n", bench::kLabelWidth, "ND: CloseCommLineEx after the run", MsSince(c));
    CloseHandle(t.usb);
    CloseHandle(t.serial);
    sim.Unload();
    FreeLibrary(dll);
    ItusbSim::Remove();
    return 0;
}
