// usb_history_bench - figures for the USB terminal adapters' stored calls and dial
// prompt through the real Telport3.dll under Wine, with the ITUSB.DLL simulator in the
// prefix's system directory (run it with tests/bench/run_bench.sh usb_history).
// Prints figures; asserts nothing.
//
//   usb_history_bench [runs]     reads per figure (default 10)
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../wine/host_window.h"
#include "../wine/itusb_sim_control.h"
#include "bench_stats.h"
#include "telport3.h"

namespace {

using bench::Bind;
using bench::MsSince;
using bench::Now;
using bench::Print;
using bench::ThreadCpuMs;


} // namespace

int main(int argc, char **argv)
{
    // A missing argument gives 10 runs; a zero, negative or non-numeric argument is clamped to 1
    // run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    // The simulator is installed into the system directory before anything loads, and it is
    // removed again as the last step before a normal exit.
    if (!ItusbSim::Install()) {
        std::printf("cannot install the ITUSB.DLL simulator\n");
        return 1;
    }
    ItusbSim sim;
    HMODULE dll = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
    if (!sim.Load() || !dll) {
        std::printf("cannot load the simulator or Telport3.dll\n");
        return 1;
    }
    const auto openEx = Bind<PFN_OpenCommLineEx>(dll, "OpenCommLineEx");
    const auto closeEx = Bind<PFN_CloseCommLineEx>(dll, "CloseCommLineEx");
    const auto historyEx = Bind<PFN_GetHistoryEx>(dll, "GetHistoryEx");
    const auto dialEx = Bind<PFN_TelportDialEx>(dll, "TelportDialEx");
    const auto setStored = Bind<PFN_Sim_SetUsbStoredCalls>(sim.module, "Sim_SetUsbStoredCalls");
    const auto setAnswers = Bind<PFN_Sim_SetDialAnswers>(sim.module, "Sim_SetDialAnswers");
    HostWindow host;

    // Builds 50 records of 39 bytes, joined into one 1950-byte block. Byte 6 holds the index, so
    // no two records are the same. The block is handed over together with the record count.
    std::vector<BYTE> entries;
    for (int i = 0; i < 50; ++i) {
        std::vector<BYTE> e(39, 0);
        e[0] = 0xFF;
        e[1] = 10;
        e[2] = 0x03;
        e[3] = 0x12;
        e[4] = 0x34;
        e[5] = 0x56;
        e[6] = static_cast<BYTE>(i);
        e[30] = 0x26;
        e[31] = 0x01;
        e[32] = 0x02;
        entries.insert(entries.end(), e.begin(), e.end());
    }
    setStored(entries.data(), 50);
    if (openEx(0, host.hwnd(), 0, 32, 1) != 0) {
        std::printf("USB line did not open\n");
        return 1;
    }
    // Timing starts only after the simulator has seen at least one status poll, or after 5 s. The
    // result is not checked, so a timeout still goes on to measure.
    host.PumpUntil([&] { return sim.counter(SIM_COUNT_STATUS_POLLS) >= 1; }, 5000);

    std::vector<double> reads;
    for (int r = 0; r < runs; ++r) {
        // A fresh buffer is used and count is set back to 50 on every run, because the call writes
        // its own count back through the pointer.
        std::vector<THistoryRecord> buffer(50);
        int32_t count = 50;
        const LARGE_INTEGER t = Now();
        const int32_t result = historyEx(0, &count, buffer.data());
        const double ms = MsSince(t);
        // Only reads that succeed and report all 50 records are kept, so a figure may rest on
        // fewer samples than runs.
        if (result == 0 && count == 50)
            reads.push_back(ms);
    }
    Print("GetHistoryEx, USB type 32, 50 stored calls", reads);

    // ITMUX: the stored calls come in one buffer read (100 entries of 66 bytes).
    {
        closeEx(0);
        const auto setTaStored = Bind<PFN_Sim_SetTaStoredCalls>(sim.module, "Sim_SetTaStoredCalls");
        std::vector<BYTE> ta;
        for (int i = 0; i < 50; ++i) {
            std::vector<BYTE> e(66, 0);
            e[1] = 1;
            e[2] = 0xFF;
            // Gives 10-digit numbers, from "0312345610" for i = 0 to "0312345659" for i = 49. They
            // are copied at offset 4 without a terminator; the zero-filled record supplies one.
            const std::string number = "03123456" + std::to_string(10 + i);
            std::memcpy(e.data() + 4, number.data(), number.size());
            e[56] = 0x26;
            e[57] = 0x20;
            e[58] = 0x01;
            e[59] = 0x02;
            ta.insert(ta.end(), e.begin(), e.end());
        }
        setTaStored(ta.data(), 50);
        std::vector<double> taReads;
        if (openEx(0, host.hwnd(), 0, 36, 1) == 0) {
            host.PumpUntil([&] { return sim.counter(SIM_COUNT_ARMED) == 1; }, 3000);
            for (int r = 0; r < runs; ++r) {
                std::vector<THistoryRecord> buffer(50);
                int32_t count = 50;
                const LARGE_INTEGER t = Now();
                const int32_t result = historyEx(0, &count, buffer.data());
                const double ms = MsSince(t);
                if (result == 0 && count == 50)
                    taReads.push_back(ms);
            }
        }
        Print("GetHistoryEx, ITMUX type 36, 50 stored calls", taReads);
        closeEx(0);
        // The USB type is reopened so the dial prompt below runs on it. The wait needs a poll
        // newer than the count taken at reopening.
        if (openEx(0, host.hwnd(), 0, 32, 1) != 0) {
            std::printf("USB line did not open again\n");
            return 1;
        }
        const LONG polls = sim.counter(SIM_COUNT_STATUS_POLLS);
        host.PumpUntil([&] { return sim.counter(SIM_COUNT_STATUS_POLLS) > polls; }, 5000);
    }

    // The dial prompt up for 3 s: CPU of the thread running the prompt loop.
    BYTE waiting[7] = {0, 1, 0, 0, 0, 0, 0};
    setAnswers(1, waiting);
    HANDLE self = nullptr;
    // GetCurrentThread returns a pseudo-handle that means the caller's own thread. A real handle
    // is duplicated so the user thread can read this thread's CPU time.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    std::atomic<double> cpuMs{-1}, wallMs{0};
    // Looks for the prompt window for up to 1000 tries of 10 ms each. If it never appears, cpuMs
    // stays at -1 and the "not found" line is printed.
    std::thread user([&] {
        HWND prompt = nullptr;
        for (int i = 0; i < 1000 && !prompt; ++i) {
            prompt = FindWindowW(L"TDialForm", nullptr);
            Sleep(10);
        }
        if (!prompt)
            return;
        const double before = ThreadCpuMs(self);
        const LARGE_INTEGER t = Now();
        Sleep(3000);
        // For example, 30 ms of CPU over 3000 ms of wall time prints 1.00 %.
        cpuMs = ThreadCpuMs(self) - before;
        wallMs = MsSince(t);
        BYTE done[7] = {};
        setAnswers(1, done); // the handset was lifted
    });
    // The dial runs on this thread, whose CPU the user thread measures. The join waits for that
    // measurement to finish.
    dialEx(0, 1, "0312345678");
    user.join();
    if (cpuMs >= 0)
        std::printf("%-*s %.1f ms CPU in %.0f ms (%.2f %%)\n", bench::kLabelWidth, "dial prompt up, thread of the prompt loop",
                    cpuMs.load(), wallMs.load(), 100.0 * cpuMs.load() / wallMs.load());
    else
        std::printf("dial prompt not found\n");
    CloseHandle(self);
    // Teardown runs in reverse: close the line, unload the simulator, free the DLL, then remove
    // the simulator's installed copy.
    closeEx(0);
    sim.Unload();
    FreeLibrary(dll);
    ItusbSim::Remove();
    return 0;
}
