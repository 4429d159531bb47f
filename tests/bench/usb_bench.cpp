// usb_bench - figures for USB terminal-adapter lines through the real Telport3.dll
// under Wine, with the ITUSB.DLL simulator in the prefix's system directory (run it
// with tests/bench/run_bench.sh usb). Prints figures; asserts nothing.
//
//   usb_bench [calls]     calls per latency run (default 20 for USB, twice that for ITMUX)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../wine/host_window.h"
#include "../wine/itusb_sim_control.h"
#include "bench_stats.h"
#include "telport3.h"

namespace {

using bench::Bind;
using bench::MsBetween;
using bench::MsSince;
using bench::Now;
using bench::Print;

// Notes when the receive thread's poll count rises: a thread that looks at the
// simulator's counter every millisecond or so (Sleep(1)), and without pause (only
// yielding the core) from 950 ms after a poll until the next one, so that the poll
// that finds a call is seen within microseconds when a core is free.
struct PollWatch {
    ItusbSim *sim = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<LONG> polls{0};
    LARGE_INTEGER lastPoll{}; // written before polls is raised
};

DWORD WINAPI PollWatchThread(LPVOID param)
{
    PollWatch *w = static_cast<PollWatch *>(param);
    while (!w->stop) {
        const LONG n = w->sim->counter(SIM_COUNT_STATUS_POLLS);
        if (n != w->polls) {
            w->lastPoll = Now();
            w->polls = n;
        }
        Sleep(w->polls > 0 && MsSince(w->lastPoll) > 950 ? 0 : 1);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20;

    if (!ItusbSim::Install()) {
        std::printf("cannot install the ITUSB.DLL simulator (%lu)\n", GetLastError());
        return 1;
    }
    ItusbSim sim;
    HMODULE dll = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
    if (!dll || !sim.Load()) {
        std::printf("cannot load Telport3.dll or the simulator\n");
        return 1;
    }
    auto openEx = Bind<PFN_OpenCommLineEx>(dll, "OpenCommLineEx");
    auto closeEx = Bind<PFN_CloseCommLineEx>(dll, "CloseCommLineEx");
    HostWindow host;

    // USB family: a new call-status block to the host's WM_CALLERNUMBER. The thread
    // polls once a second, so the figure spreads over 0-1000 ms by design; the part
    // above the design is the time from the poll that found the block (seen by a
    // watcher within about a millisecond) to the host's WM_CALLERNUMBER.
    {
        std::vector<double> latency, abovePoll;
        if (openEx(0, host.hwnd(), 0, 32, 1) != 0) {
            std::printf("open type 32 failed\n");
            return 1;
        }
        host.PumpFor(1500);
        PollWatch watch;
        watch.sim = &sim;
        HANDLE watcher = CreateThread(nullptr, 0, PollWatchThread, &watch, 0, nullptr);
        for (int i = 0; i < calls; ++i) {
            // Desynchronise from the poll: a pseudo-random pause of 0-999 ms.
            host.PumpFor(static_cast<DWORD>((i * 379) % 1000));
            const size_t before = host.notes.size();
            const std::vector<BYTE> block =
                ItusbSim::CallStatus(0xFF, "0312345678", static_cast<BYTE>(((i / 10) % 6) << 4 | (i % 10)));
            const LONG pollsBefore = watch.polls;
            const LARGE_INTEGER start = Now();
            sim.setCallStatus(block.data());
            if (host.PumpUntil([&] { return host.notes.size() > before; }, 3000)) {
                latency.push_back(MsBetween(start, host.notes.back().when));
                host.PumpFor(5); // the watcher has seen the poll by now
                if (watch.polls == pollsBefore + 1)
                    abovePoll.push_back(MsBetween(watch.lastPoll, host.notes.back().when));
            }
        }
        watch.stop = true;
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
        Print("USB type 32: new block -> WM_CALLERNUMBER", latency);
        Print("USB type 32: poll seen -> WM_CALLERNUMBER", abovePoll);
        const LARGE_INTEGER start = Now();
        closeEx(0);
        std::printf("%-*s %7.2f ms (after %d calls)\n", bench::kLabelWidth, "USB type 32: CloseCommLineEx", MsBetween(start, Now()), calls);
    }

    // ITMUX family: a call event (the simulator sets the library's event) to the
    // host's WM_CALLERNUMBER.
    {
        std::vector<double> latency;
        if (openEx(0, host.hwnd(), 0, 36, 1) != 0) {
            std::printf("open type 36 failed\n");
            return 1;
        }
        host.PumpUntil([&] { return sim.counter(SIM_COUNT_ARMED) == 1; }, 3000);
        const std::vector<BYTE> event = ItusbSim::CallEvent(0xFF, "0312345678");
        for (int i = 0; i < calls * 2; ++i) {
            host.PumpUntil([&] { return sim.counter(SIM_COUNT_ARMED) == 1; }, 1000);
            host.PumpFor(static_cast<DWORD>((i * 37) % 200));
            const size_t before = host.notes.size();
            const LARGE_INTEGER start = Now();
            sim.raiseCallEvent(event.data());
            if (host.PumpUntil([&] { return host.notes.size() > before; }, 3000))
                latency.push_back(MsBetween(start, host.notes.back().when));
        }
        Print("ITMUX type 36: call event -> WM_CALLERNUMBER", latency);
        closeEx(0);
    }

    // Close latency per family, on an idle line.
    for (int32_t type : {32, 36}) {
        std::vector<double> open, close;
        for (int i = 0; i < 10; ++i) {
            const LARGE_INTEGER o = Now();
            if (openEx(0, host.hwnd(), 0, type, 1) != 0)
                break;
            open.push_back(MsBetween(o, Now()));
            host.PumpFor(300 + static_cast<DWORD>((i * 211) % 900));
            const LARGE_INTEGER start = Now();
            closeEx(0);
            close.push_back(MsBetween(start, Now()));
        }
        Print(type == 32 ? "USB type 32: OpenCommLineEx" : "ITMUX type 36: OpenCommLineEx", open);
        Print(type == 32 ? "USB type 32: CloseCommLineEx, idle line" : "ITMUX type 36: CloseCommLineEx, idle line",
              close);
    }

    sim.Unload();
    FreeLibrary(dll);
    ItusbSim::Remove();
    return 0;
}
