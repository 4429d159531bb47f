// serial_bench - figures for serial lines through the real Telport3.dll under Wine,
// against the device simulator on the virtual null-modem cable (run it with
// tests/bench/run_bench.sh serial). Prints figures; asserts nothing.
//
//   serial_bench [records]     records per latency run (default 40)
#include "../wine/devsim_client.h" // winsock2.h before windows.h

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../wine/host_window.h"
#include "bench_stats.h"
#include "telport3.h"

namespace {

using bench::Bind;
using bench::MsBetween;
using bench::Now;
using bench::Print;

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



// The device side of the latency runs, on a thread of its own so that the host's
// thread only delivers messages: sends one record, notes when the simulator reported
// it written, waits for the host to have received it, and goes on.
struct Sender {
    int port = 0;
    int type = 0;
    int records = 0;
    HANDLE received = nullptr; // set by the host per notification
    std::vector<LARGE_INTEGER> written;
    bool failed = false;
};

DWORD WINAPI SenderThread(LPVOID param)
{
    Sender *s = static_cast<Sender *>(param);
    DevsimClient dev;
    if (!dev.Connect(s->port)) {
        s->failed = true;
        return 1;
    }
    for (int i = 0; i < s->records; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "03%08d", 10000000 + i);
        // The reply comes once the last byte is in the cable: the device's last byte.
        const std::string reply = dev.Cmd(std::string("record ") + std::to_string(s->type) + " " + number);
        s->written.push_back(Now());
        if (reply.rfind("OK", 0) != 0 || WaitForSingleObject(s->received, 5000) != WAIT_OBJECT_0) {
            s->failed = true;
            return 1;
        }
        Sleep(50); // the line is listening again after its record
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int records = argc > 1 ? std::atoi(argv[1]) : 40;
    const int port = DevsimClient::PortFromEnvironment();
    const int com = std::getenv("TP_SERIAL_COM") ? std::atoi(std::getenv("TP_SERIAL_COM")) : 3;

    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dll(path);
    dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "Telport3.dll";
    HMODULE module = LoadLibraryA(dll.c_str());
    if (!module) {
        std::printf("cannot load %s\n", dll.c_str());
        return 1;
    }
    auto openEx = Bind<PFN_OpenCommLineEx>(module, "OpenCommLineEx");
    auto closeEx = Bind<PFN_CloseCommLineEx>(module, "CloseCommLineEx");
    DevsimClient dev;
    if (!dev.Connect(port)) {
        std::printf("no device simulator (TP_DEVSIM_PORT)\n");
        return 1;
    }
    dev.Cmd("dtr 1");
    dev.Cmd("rts 1");
    HostWindow host;
    std::printf("Telport3 serial bench: COM%d, Wine, device simulator on 127.0.0.1:%d\n\n", com, port);

    // Open and close, on an idle ND line (no set-up commands).
    std::vector<double> opens, closes;
    for (int i = 0; i < 30; ++i) {
        dev.Cmd("waitclosed 5000");
        const LARGE_INTEGER a = Now();
        const int32_t r = openEx(0, host.hwnd(), com, 9, 1);
        const LARGE_INTEGER b = Now();
        if (r != 0) {
            std::printf("open failed: %d\n", r);
            return 1;
        }
        opens.push_back(MsBetween(a, b));
        host.PumpFor(100);
        const LARGE_INTEGER c = Now();
        closeEx(0);
        closes.push_back(MsBetween(c, Now()));
    }
    Print("OpenCommLineEx (ND type 9)", opens);
    Print("CloseCommLineEx (ND type 9, idle line)", closes);

    // Notification latency: device's last byte to the host's WM_CALLERNUMBER.
    struct Run { int type; const char *name; };
    for (const Run &run : {Run{9, "ND type 9"}, Run{15, "ALEXON type 15"}, Run{30, "Aterm type 30"}}) {
        dev.Cmd("waitclosed 5000");
        if (openEx(0, host.hwnd(), com, run.type, 1) != 0) {
            std::printf("open of type %d failed\n", run.type);
            return 1;
        }
        host.PumpFor(600); // set-up commands done
        host.notes.clear();
        Sender s;
        s.port = port;
        s.type = run.type;
        s.records = records;
        s.received = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, SenderThread, &s, 0, nullptr);
        size_t seen = 0;
        while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
            host.PumpUntil([&] { return host.notes.size() > seen; }, 50);
            if (host.notes.size() > seen) {
                seen = host.notes.size();
                SetEvent(s.received);
            }
        }
        CloseHandle(thread);
        CloseHandle(s.received);
        closeEx(0);
        std::vector<double> latency;
        for (size_t i = 0; i < s.written.size() && i < host.notes.size(); ++i)
            latency.push_back(MsBetween(s.written[i], host.notes[i].when));
        if (s.failed || host.notes.size() != static_cast<size_t>(records))
            std::printf("  (%s: %zu of %d records arrived)\n", run.name, host.notes.size(), records);
        Print((std::string("last byte -> WM_CALLERNUMBER, ") + run.name).c_str(), latency);
    }

    // CPU time of the receive thread over 10 s of an idle open line.
    dev.Cmd("waitclosed 5000");
    const std::set<DWORD> before = ThreadIds();
    if (openEx(0, host.hwnd(), com, 9, 1) != 0)
        return 1;
    HANDLE recv = nullptr;
    for (DWORD id : ThreadIds())
        if (!before.count(id))
            recv = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    host.PumpFor(500);
    FILETIME c0, e0, k0, u0, c1, e1, k1, u1;
    GetProcessTimes(GetCurrentProcess(), &c0, &e0, &k0, &u0);
    const double cpu0 = recv ? bench::ThreadCpuMs(recv) : -1;
    const LARGE_INTEGER t0 = Now();
    host.PumpFor(10000);
    const double cpu1 = recv ? bench::ThreadCpuMs(recv) : -1;
    const double wall = MsBetween(t0, Now());
    GetProcessTimes(GetCurrentProcess(), &c1, &e1, &k1, &u1);
    auto ft = [](const FILETIME &f) {
        return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 10000.0;
    };
    const LARGE_INTEGER a = Now();
    closeEx(0);
    const double lastClose = MsBetween(a, Now());
    if (recv) {
        std::printf("%-*s %.1f ms CPU in %.0f ms (%.3f %%)\n", bench::kLabelWidth, "receive thread, idle ND line", cpu1 - cpu0, wall,
                    100.0 * (cpu1 - cpu0) / wall);
        CloseHandle(recv);
    } else {
        std::printf("receive thread not found\n");
    }
    std::printf("%-*s %.1f ms CPU in %.0f ms\n", bench::kLabelWidth, "whole process (host pumping 10 ms slices)",
                ft(k1) + ft(u1) - ft(k0) - ft(u0), wall);
    std::printf("%-*s %.2f ms\n", bench::kLabelWidth, "CloseCommLineEx after 10 s idle", lastClose);
    FreeLibrary(module);
    return 0;
}
