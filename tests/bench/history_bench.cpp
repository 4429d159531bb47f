// history_bench - figures for reading stored calls and dialling through the real
// Telport3.dll under Wine, against the device simulator on the virtual null-modem
// cable (run it with tests/bench/run_bench.sh history). Prints figures; asserts nothing.
//
//   history_bench [runs] [reads]   reads per figure (default 10); "reads": the stored-call
//                                  figures only, without the dial sequences
#include "../wine/devsim_client.h" // winsock2.h before windows.h

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../wine/host_window.h"
#include "bench_stats.h"
#include "telport3.h"

namespace {

using bench::Bind;
using bench::MsSince;
using bench::Now;
using bench::Print;

std::string DllPath()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + "Telport3.dll";
}


} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const bool dialsToo = !(argc > 2 && std::string(argv[2]) == "reads");
    const char *comText = std::getenv("TP_SERIAL_COM");
    const int com = comText ? std::atoi(comText) : 3;

    DevsimClient dev;
    if (!dev.Connect(DevsimClient::PortFromEnvironment())) {
        std::printf("no device simulator (run through tests/bench/run_bench.sh history)\n");
        return 1;
    }
    HMODULE dll = LoadLibraryA(DllPath().c_str());
    if (!dll) {
        std::printf("cannot load %s\n", DllPath().c_str());
        return 1;
    }
    const auto openEx = Bind<PFN_OpenCommLineEx>(dll, "OpenCommLineEx");
    const auto closeEx = Bind<PFN_CloseCommLineEx>(dll, "CloseCommLineEx");
    const auto historyEx = Bind<PFN_GetHistoryEx>(dll, "GetHistoryEx");
    const auto dialEx = Bind<PFN_TelportDialEx>(dll, "TelportDialEx");
    HostWindow host;
    dev.Cmd("dtr 1");
    dev.Cmd("rts 1");

    // ND adapter holding 30 calls (its full list): one query per record plus the 31st
    // that finds no more is not made, since the caller's 30 records are full.
    dev.Cmd("history clear");
    for (int i = 0; i < 30; ++i)
        dev.Cmd("history add 0312345" + std::to_string(100 + i) + " at=01011200");
    std::vector<double> nd30, ndShort;
    std::vector<std::string> shortReads; // records returned by reads that ended early
    if (openEx(0, host.hwnd(), com, 2, 1) == 0) {
        host.PumpFor(200);
        for (int r = 0; r < runs; ++r) {
            std::vector<THistoryRecord> buffer(30);
            int32_t count = 30;
            const LARGE_INTEGER t = Now();
            const int32_t result = historyEx(0, &count, buffer.data());
            const double ms = MsSince(t);
            if (result == 0 && count == 30)
                nd30.push_back(ms);
            else
                shortReads.push_back(std::to_string(count));
            host.PumpFor(50);
        }
        // 5 stored calls, room for 30: five replies and the blank sixth.
        dev.Cmd("history clear");
        for (int i = 0; i < 5; ++i)
            dev.Cmd("history add 0312345" + std::to_string(100 + i) + " at=01011200");
        for (int r = 0; r < runs; ++r) {
            std::vector<THistoryRecord> buffer(30);
            int32_t count = 30;
            const LARGE_INTEGER t = Now();
            const int32_t result = historyEx(0, &count, buffer.data());
            const double ms = MsSince(t);
            if (result == 0 && count == 5)
                ndShort.push_back(ms);
            else
                shortReads.push_back(std::to_string(count) + " of 5");
            host.PumpFor(50);
        }
        closeEx(0);
    } else {
        std::printf("ND line did not open\n");
    }
    Print("GetHistoryEx, ND type 2, 30 of 30 stored calls", nd30);
    // A reply later than the reader's 200 ms wait ends the list there.
    if (!shortReads.empty()) {
        std::printf("%-*s %zu:", bench::kLabelWidth, "GetHistoryEx, ND type 2, reads that came back short", shortReads.size());
        for (const std::string &n : shortReads)
            std::printf(" %s", n.c_str());
        std::printf("\n");
    }
    Print("GetHistoryEx, ND type 2, 5 stored calls, room for 30", ndShort);

    // NDA adapter: its vendor library (the simulator, beside Telport3.dll) reads the
    // stored calls with the serial line closed meanwhile and opened again after.
    {
        const std::string folder = DllPath().substr(0, DllPath().find_last_of('\\') + 1);
        std::vector<double> nda;
        int32_t records = 0;
        if (CopyFileA((folder + "nda_sim\\NDA_P1.dll").c_str(), (folder + "NDA_P1.dll").c_str(), FALSE)) {
            dev.Cmd("waitclosed 5000");
            if (openEx(0, host.hwnd(), com, 3, 1) == 0) {
                host.PumpFor(200);
                for (int r = 0; r < runs; ++r) {
                    std::vector<THistoryRecord> buffer(10);
                    int32_t count = 10;
                    const LARGE_INTEGER t = Now();
                    const int32_t result = historyEx(0, &count, buffer.data());
                    const double ms = MsSince(t);
                    if (result == 0 && count > 0) {
                        nda.push_back(ms);
                        records = count;
                    }
                    host.PumpFor(50);
                }
                closeEx(0);
            }
            DeleteFileA((folder + "NDA_P1.dll").c_str());
        }
        Print(("GetHistoryEx, NDA type 3, " + std::to_string(records) + " stored calls").c_str(), nda);
    }

    // Closing the line at once after a read: after a read that ended with the blank
    // reply, after one that filled the caller's records, and on a line that read
    // nothing. Each run opens a fresh line.
    struct CloseCase {
        const char *what;
        int32_t room; // 0: no read
    };
    const CloseCase closes[] = {{"CloseCommLineEx after a read ended by a blank reply", 30},
                                {"CloseCommLineEx after a read that filled the records", 3},
                                {"CloseCommLineEx without a read", 0}};
    for (const CloseCase &c : closes) {
        std::vector<double> took;
        for (int r = 0; r < runs; ++r) {
            dev.Cmd("waitclosed 5000");
            if (openEx(0, host.hwnd(), com, 2, 1) != 0)
                continue;
            host.PumpFor(200);
            if (c.room > 0) {
                std::vector<THistoryRecord> buffer(static_cast<size_t>(c.room));
                int32_t count = c.room;
                historyEx(0, &count, buffer.data());
            }
            const LARGE_INTEGER t = Now();
            closeEx(0);
            took.push_back(MsSince(t));
        }
        Print(c.what, took);
    }

    // Serial dial durations as the host sees them.
    struct DialCase {
        const char *what;
        int32_t type;
        DWORD settleMs;
    };
    const DialCase dials[] = {{"TelportDialEx, AT\\D (ALEXON type 14)", 14, 600},
                              {"TelportDialEx, AT!D (INS type 17)", 17, 400},
                              {"TelportDialEx, MN128 (type 50)", 50, 1200}};
    for (const DialCase &d : dials) {
        if (!dialsToo)
            break;
        std::vector<double> took;
        dev.Cmd("waitclosed 5000");
        if (openEx(0, host.hwnd(), com, d.type, 1) != 0) {
            std::printf("%s: line did not open\n", d.what);
            continue;
        }
        host.PumpFor(d.settleMs);
        const int n = d.type == 14 ? runs : std::min(runs, 3);
        for (int r = 0; r < n; ++r) {
            const LARGE_INTEGER t = Now();
            dialEx(0, 1, "03-1234-5678");
            took.push_back(MsSince(t));
            host.PumpFor(50);
        }
        closeEx(0);
        Print(d.what, took);
    }
    FreeLibrary(dll);
    return 0;
}
