// serial_bench - figures for every serial family through the real Telport3.dll under
// Wine, against the device simulator on the virtual null-modem cable (run it with
// tests/bench/run_bench.sh serial). Prints figures; asserts nothing.
//
//   serial_bench [records] [cycles]   records per latency run (default 40), open/close
//                                     cycles per family (default 10)
//
// Per family: the record the simulator sends and its time on a real wire at the
// settings the line asked for (computed, not measured: the cable is a pty and
// carries the bytes at once), open and close of an idle line, and the time from the
// device's last record byte to the host's WM_CALLERNUMBER.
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
using bench::MsBetween;
using bench::Now;
using bench::Print;

struct Family {
    const char *name;
    int32_t type;
    DWORD setupMs; // the set-up commands the receive thread sends after the open
};

// One kind of each family; ND type 2 is the adapter with a stored list.
const Family kFamilies[] = {{"ND", 2, 100},     {"NDA", 3, 100},   {"FSK", 5, 100},   {"ALEXON", 15, 500},
                            {"INS", 17, 300},   {"Aterm", 30, 500}, {"MN128", 50, 1100}};

// The byte count of a devsim-escaped text ("\r", "\xHH", "\s", ...).
size_t UnescapedLength(const std::string &text)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i, ++n)
        if (text[i] == '\\' && i + 1 < text.size())
            i += text[i + 1] == 'x' ? 3 : 1;
    return n;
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
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int cycles = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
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

    for (const Family &f : kFamilies) {
        const std::string label = std::string(f.name) + " type " + std::to_string(f.type) + ": ";

        // Open and close of an idle line, after its set-up commands were sent (a
        // close must not write while the thread sends them).
        std::vector<double> opens, closes;
        std::string settings;
        for (int i = 0; i < cycles; ++i) {
            dev.Cmd("waitclosed 5000");
            const LARGE_INTEGER a = Now();
            const int32_t r = openEx(0, host.hwnd(), com, f.type, 1);
            const LARGE_INTEGER b = Now();
            if (r != 0) {
                std::printf("%sopen failed: %d\n", label.c_str(), r);
                break;
            }
            opens.push_back(MsBetween(a, b));
            if (settings.empty())
                settings = dev.Cmd("settings");
            host.PumpFor(f.setupMs);
            const LARGE_INTEGER c = Now();
            closeEx(0);
            closes.push_back(MsBetween(c, Now()));
        }

        // The record on a real wire: start bit, data bits, parity bit, stop bits.
        const std::string record = dev.Cmd(std::string("build ") + std::to_string(f.type) + " 0312345678");
        const size_t bytes = record.rfind("OK ", 0) == 0 ? UnescapedLength(record.substr(3)) : 0;
        const int baud = std::atoi(DevsimClient::Field(settings, "baud").c_str());
        const int data = std::atoi(DevsimClient::Field(settings, "data").c_str());
        const int stop = std::atoi(DevsimClient::Field(settings, "stop").c_str());
        const std::string parity = DevsimClient::Field(settings, "parity");
        const int bits = 1 + data + (parity == "N" || parity.empty() ? 0 : 1) + stop;
        if (baud > 0)
            std::printf("%-*s %zu bytes, %d-%s-%d, %d bits a byte at %d baud: %.2f ms on the wire (computed)\n",
                        bench::kLabelWidth, (label + "record").c_str(), bytes, data, parity.c_str(), stop, bits, baud,
                        1000.0 * static_cast<double>(bytes) * bits / baud);
        else
            std::printf("%-*s settings not reported (%s)\n", bench::kLabelWidth, (label + "record").c_str(),
                        settings.c_str());
        Print((label + "OpenCommLineEx").c_str(), opens);
        Print((label + "CloseCommLineEx, idle line").c_str(), closes);

        // Notification latency: device's last byte to the host's WM_CALLERNUMBER.
        dev.Cmd("waitclosed 5000");
        if (openEx(0, host.hwnd(), com, f.type, 1) != 0) {
            std::printf("%sopen failed\n", label.c_str());
            continue;
        }
        host.PumpFor(f.setupMs);
        host.notes.clear();
        Sender s;
        s.port = port;
        s.type = f.type;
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
            std::printf("  (%s: %zu of %d records arrived)\n", label.c_str(), host.notes.size(), records);
        Print((label + "last byte -> WM_CALLERNUMBER").c_str(), latency);
    }
    FreeLibrary(module);
    return 0;
}
