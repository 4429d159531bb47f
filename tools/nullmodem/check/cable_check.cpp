// cable_check - proves, from the Windows side under Wine, that the virtual
// null-modem cable behaves like a serial port with a device on the far end.
//
//   cable_check all CONTROL_PORT [COMn]   the full check against a running devsim
//   cable_check hold SECONDS [COMn]       open the port, print HOLDING, keep it
//   cable_check tryopen [COMn]            open and close once; prints OPEN_OK,
//                                         ACCESS_DENIED or ERROR n
//
// `all` prints "ok - ..." or "FAIL - ..." per check and ends with
// "N passed, N failed"; its exit status is 0 only if nothing failed.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- results ---------------------------------------------------------------

int g_passed = 0;
// Totals over every check in the run; run_all prints them at the end, and its exit status depends
// only on g_failed.
int g_failed = 0;

// Records one result and prints an "ok" or "FAIL" line, with the detail only on failure. It
// flushes so each line appears at once when stdout is a pipe. It returns ok so callers can skip
// steps that depend on it.
bool check(bool ok, const std::string& name, const std::string& detail = "") {
    if (ok) {
        ++g_passed;
        std::printf("ok - %s\n", name.c_str());
    } else {
        ++g_failed;
        std::printf("FAIL - %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    std::fflush(stdout);
    return ok;
}

std::string num(unsigned long long v) { return std::to_string(v); }

// ---- devsim control channel ------------------------------------------------

class Control {
public:
    ~Control() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }

    // Tries up to 50 times, 100 ms apart, so devsim may still be starting. Each attempt uses a
    // fresh socket because a failed one is closed. Once connected, SO_RCVTIMEO makes a stuck recv
    // fail, so cmd returns "" instead of hanging.
    bool connect_to(int port) {
        for (int attempt = 0; attempt < 50; ++attempt) {  // up to about 5 s
            socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (socket_ == INVALID_SOCKET) return false;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<u_short>(port));
            if (connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                DWORD timeout_ms = 20000;  // no reply may take longer than this
                setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
                           sizeof timeout_ms);
                return true;
            }
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
            Sleep(100);
        }
        return false;
    }

    // Sends one command, returns its reply line ("" if the channel failed).
    std::string cmd(const std::string& command) {
        // Bytes after the first newline stay in pending_ for the next call, so replies stay paired
        // with commands in order even when two arrive in one recv. A short send counts as failure
        // and is not retried.
        std::string line = command + "\n";
        if (send(socket_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) return "";
        for (;;) {
            std::size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                std::string reply = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return reply;
            }
            char buffer[4096];
            int n = recv(socket_, buffer, sizeof buffer, 0);
            if (n <= 0) return "";
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    std::string pending_;
};

// Value of "key=" in a reply such as "OK open=1 dtr=0"; "" if absent.
std::string field(const std::string& reply, const std::string& key) {
    // The leading space keeps the first word of a reply, such as "OK", from matching, and stops
    // "dtr" matching inside a longer key. The value runs to the next space or the end. For
    // example, "OK open=1 dtr=0" with key "dtr" gives "0".
    std::string k = " " + key + "=";
    std::size_t at = reply.find(k);
    if (at == std::string::npos) return "";
    at += k.size();
    return reply.substr(at, reply.find(' ', at) - at);
}

struct RxChunk {
    long long time_ms;
    std::string bytes;
};

// Returns -1 for anything that is not a hex digit in either case.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses "OK <total> <ms>:<hex> <ms>:<hex> ..." from devsim's rx command.
std::vector<RxChunk> parse_rx(const std::string& reply) {
    // Starting the search at index 3 skips "OK " and lands on the space after the total. For
    // example, "OK 2 10:41 620:42" yields chunks at 10 and 620 ms of one byte each. Items without
    // a colon are skipped, and an odd trailing hex digit is dropped by the i + 1 bound.
    std::vector<RxChunk> chunks;
    std::size_t at = reply.find(' ', 3);
    while (at != std::string::npos) {
        std::size_t start = at + 1;
        at = reply.find(' ', start);
        std::string item = reply.substr(start, at == std::string::npos ? std::string::npos : at - start);
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        RxChunk c{std::atoll(item.substr(0, colon).c_str()), ""};
        for (std::size_t i = colon + 1; i + 1 < item.size(); i += 2)
            c.bytes += static_cast<char>(hex_digit(item[i]) * 16 + hex_digit(item[i + 1]));
        chunks.push_back(c);
    }
    return chunks;
}

// Two uppercase digits per byte, as the sendhex command and the FAIL details use them.
std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// ---- the port --------------------------------------------------------------

std::string g_port_name = "\\\\.\\COM3";

// Share mode 0 asks for exclusive access, which check_exclusive_open and run_tryopen test.
// FILE_FLAG_OVERLAPPED means every read, write and WaitCommEvent on this handle needs an
// OVERLAPPED, which the Overlapped helper supplies.
HANDLE open_port() {
    return CreateFileA(g_port_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
}

struct Overlapped {
    OVERLAPPED ov{};
    // Manual-reset event, initially unsignalled. The OVERLAPPED must outlive its I/O, so callers
    // finish or cancel a pending operation before this object leaves scope.
    Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() { CloseHandle(ov.hEvent); }
};

// Writes all bytes; waits for a pending write.
bool write_port(HANDLE port, const std::string& bytes) {
    // WriteFile either completes at once or pends. A pending write gets 10 s, and on timeout
    // CancelIo cancels it before returning false. Success means every byte was written.
    Overlapped o;
    DWORD written = 0;
    if (!WriteFile(port, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &o.ov)) {
        if (GetLastError() != ERROR_IO_PENDING) return false;
        if (WaitForSingleObject(o.ov.hEvent, 10000) != WAIT_OBJECT_0) {
            CancelIo(port);
            return false;
        }
        if (!GetOverlappedResult(port, &o.ov, &written, FALSE)) return false;
    }
    return written == bytes.size();
}

// Returns 0 when ClearCommError fails, which looks the same as an empty queue. The call also reads
// and clears the pending error flags.
DWORD queued_input(HANDLE port) {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(port, &errors, &stat)) return 0;
    return stat.cbInQue;
}

// Reads what is queued, up to `max` bytes.
std::string read_available(HANDLE port, DWORD max) {
    // Reading no more than cbInQue reports means ReadFile is never asked for bytes that have not
    // arrived. An empty queue returns "" without calling ReadFile.
    DWORD n = queued_input(port);
    if (n > max) n = max;
    if (n == 0) return "";
    std::string buffer(n, '\0');
    Overlapped o;
    DWORD got = 0;
    if (!ReadFile(port, &buffer[0], n, &got, &o.ov)) {
        if (GetLastError() != ERROR_IO_PENDING) return "";
        if (WaitForSingleObject(o.ov.hEvent, 5000) != WAIT_OBJECT_0) {
            CancelIo(port);
            return "";
        }
        if (!GetOverlappedResult(port, &o.ov, &got, FALSE)) return "";
    }
    buffer.resize(got);
    return buffer;
}

// Collects `count` bytes through WaitCommEvent/ReadFile, noting when each
// read returned (ms since `start`); gives up after `timeout_ms`.
struct Arrival {
    DWORD time_ms;
    std::string bytes;
};
// begin measures the time-out, while start comes from the caller, so arrival times count from when
// the test asked devsim to send. Each EV_RXCHAR wakes one read of what is queued, capped at the
// bytes still missing, so a later message is not swallowed. A stuck wait is ended by resetting the
// mask before the OVERLAPPED goes out of scope.
std::vector<Arrival> receive(HANDLE port, std::size_t count, DWORD timeout_ms, DWORD start) {
    std::vector<Arrival> arrivals;
    std::size_t total = 0;
    DWORD begin = GetTickCount();  // differences of tick counts survive the wrap
    while (total < count && GetTickCount() - begin < timeout_ms) {
        Overlapped o;
        DWORD mask = 0;
        if (!WaitCommEvent(port, &mask, &o.ov)) {
            if (GetLastError() != ERROR_IO_PENDING) break;
            DWORD used = GetTickCount() - begin;
            // Guards the unsigned subtraction: if the time-out has already passed, the wait uses 0
            // rather than wrapping to a huge value.
            DWORD left = used < timeout_ms ? timeout_ms - used : 0;
            if (WaitForSingleObject(o.ov.hEvent, left) != WAIT_OBJECT_0) {
                SetCommMask(port, EV_RXCHAR | EV_ERR);  // releases the pending wait
                WaitForSingleObject(o.ov.hEvent, 1000);
                break;
            }
            DWORD unused = 0;
            GetOverlappedResult(port, &o.ov, &unused, FALSE);
        }
        // An event such as EV_ERR alone, or an event whose read found nothing, just loops to wait
        // again.
        if (!(mask & EV_RXCHAR)) continue;
        std::string got = read_available(port, static_cast<DWORD>(count - total));
        if (got.empty()) continue;
        total += got.size();
        arrivals.push_back(Arrival{GetTickCount() - start, got});
    }
    return arrivals;
}

std::string joined(const std::vector<Arrival>& arrivals) {
    std::string all;
    for (const Arrival& a : arrivals) all += a.bytes;
    return all;
}

// ---- the checks ------------------------------------------------------------

struct SettingsRow {
    // expect_settings is compared with devsim's "settings" reply after removing "OK " and
    // everything from " sets=". expect_dtr and expect_rts are the "0"/"1" values of the dtr and
    // rts fields in devsim's "lines" reply.
    const char* name;
    DWORD baud;
    BYTE byte_size;
    BYTE parity;
    BYTE stop_bits;
    bool cts_flow;
    DWORD dtr_control;
    DWORD rts_control;
    const char* expect_settings;  // devsim's "settings" reply after OK
    const char* expect_dtr;
    const char* expect_rts;
};

// The last row leaves the port as a caller-ID adapter of the ND kind wants it.
const SettingsRow kSettingsRows[] = {
    {"4800 8N1, no flow control, DTR on, RTS off", 4800, 8, NOPARITY, ONESTOPBIT, false, DTR_CONTROL_ENABLE,
     RTS_CONTROL_DISABLE, "baud=4800 data=8 parity=N stop=1 rtscts=0", "1", "0"},
    {"38400 8N1, RTS handshake, DTR off", 38400, 8, NOPARITY, ONESTOPBIT, true, DTR_CONTROL_DISABLE,
     RTS_CONTROL_HANDSHAKE, "baud=38400 data=8 parity=N stop=1 rtscts=1", "0", "1"},
    {"19200 8O2, no flow control, DTR on, RTS on", 19200, 8, ODDPARITY, TWOSTOPBITS, false, DTR_CONTROL_ENABLE,
     RTS_CONTROL_ENABLE, "baud=19200 data=8 parity=O stop=2 rtscts=0", "1", "1"},
    {"9600 7E1, RTS handshake, DTR off", 9600, 7, EVENPARITY, ONESTOPBIT, true, DTR_CONTROL_DISABLE,
     RTS_CONTROL_HANDSHAKE, "baud=9600 data=7 parity=E stop=1 rtscts=1", "0", "1"},
};

// For each row, the test reads the current DCB, changes only what the row defines, and sets it. It
// then checks that devsim sees the settings and the DTR/RTS levels and that GetCommState reads
// them back. A failed initial GetCommState skips only that row.
void check_settings(HANDLE port, Control& dev) {
    for (const SettingsRow& row : kSettingsRows) {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!check(GetCommState(port, &dcb) != 0, std::string("GetCommState before ") + row.name)) continue;
        dcb.DCBlength = sizeof dcb;
        dcb.BaudRate = row.baud;
        dcb.ByteSize = row.byte_size;
        dcb.Parity = row.parity;
        dcb.StopBits = row.stop_bits;
        dcb.fBinary = 1;
        dcb.fParity = row.parity != NOPARITY;
        dcb.fOutxCtsFlow = row.cts_flow;
        dcb.fOutxDsrFlow = 0;
        dcb.fDsrSensitivity = 0;
        dcb.fOutX = 0;
        dcb.fInX = 0;
        dcb.fDtrControl = row.dtr_control;
        dcb.fRtsControl = row.rts_control;
        // Presets the last error so the failure detail shows whether SetCommState set one itself.
        SetLastError(0xDEAD);
        BOOL set = SetCommState(port, &dcb);
        check(set != 0, std::string("SetCommState ") + row.name, "error " + num(GetLastError()));

        std::string reply = dev.cmd("settings");
        // For example, "OK baud=4800 data=8 parity=N stop=1 rtscts=0 sets=3" becomes "baud=4800
        // data=8 parity=N stop=1 rtscts=0". A reply of three characters or fewer, such as "" from
        // a failed channel, is compared whole and fails.
        std::string settings = reply.size() > 3 ? reply.substr(3) : reply;
        std::string without_count = settings.substr(0, settings.find(" sets="));
        check(without_count == row.expect_settings, std::string("device sees ") + row.name,
              "devsim says \"" + reply + "\"");

        DCB back{};
        back.DCBlength = sizeof back;
        bool read = GetCommState(port, &back) != 0;
        check(read && back.BaudRate == row.baud && back.ByteSize == row.byte_size && back.Parity == row.parity &&
                  back.StopBits == row.stop_bits,
              std::string("GetCommState reads back ") + row.name,
              "baud " + num(back.BaudRate) + " size " + num(back.ByteSize) + " parity " + num(back.Parity) +
                  " stop " + num(back.StopBits));

        reply = dev.cmd("lines");
        check(field(reply, "dtr") == row.expect_dtr && field(reply, "rts") == row.expect_rts,
              std::string("device sees DTR/RTS of ") + row.name, "devsim says \"" + reply + "\"");
    }
}

// check_settings ends with DTR disabled, so the first SETDTR must change the line. The raise and
// lower pairs repeat to show each works again after the other.
void check_escape_functions(HANDLE port, Control& dev) {
    static const struct {
        DWORD function;
        const char* name;
        const char* key;
        const char* expect;
    } rows[] = {
        {SETDTR, "SETDTR raises DTR at the device", "dtr", "1"},
        {CLRDTR, "CLRDTR lowers DTR at the device", "dtr", "0"},
        {SETDTR, "SETDTR again raises DTR at the device", "dtr", "1"},
        {CLRDTR, "CLRDTR again lowers DTR at the device", "dtr", "0"},
    };
    for (const auto& row : rows) {
        BOOL ok = EscapeCommFunction(port, row.function);
        std::string reply = dev.cmd("lines");
        check(ok && field(reply, row.key) == row.expect, std::string("EscapeCommFunction ") + row.name,
              "result " + num(ok) + ", devsim says \"" + reply + "\"");
    }
}

// devsim drives its own DTR and RTS, and the host must see them cross-wired: device DTR as DSR
// plus RLSD, device RTS as CTS. status starts at all ones so an untouched value fails, and
// MS_RING_ON is in the mask so a stray ring also fails.
void check_modem_status(HANDLE port, Control& dev) {
    static const struct {
        const char* dtr;
        const char* rts;
        DWORD expect;
    } rows[] = {
        {"0", "0", 0},
        {"1", "0", MS_DSR_ON | MS_RLSD_ON},
        {"0", "1", MS_CTS_ON},
        {"1", "1", MS_DSR_ON | MS_RLSD_ON | MS_CTS_ON},
    };
    for (const auto& row : rows) {
        dev.cmd(std::string("dtr ") + row.dtr);
        dev.cmd(std::string("rts ") + row.rts);
        DWORD status = 0xFFFFFFFF;
        BOOL ok = GetCommModemStatus(port, &status);
        check(ok && (status & (MS_DSR_ON | MS_RLSD_ON | MS_CTS_ON | MS_RING_ON)) == row.expect,
              std::string("device DTR=") + row.dtr + " RTS=" + row.rts + " reads as modem status " + num(row.expect),
              "got " + num(status));
    }
}

void check_exclusive_open() {
    SetLastError(0);
    // Runs while run_all still holds the port, so this second open must be refused.
    HANDLE second = open_port();
    DWORD error = GetLastError();
    check(second == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED,
          "a second CreateFile fails with ERROR_ACCESS_DENIED while the port is open", "error " + num(error));
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
}

void check_event_and_read(HANDLE port, Control& dev) {
    // Purging first stops leftover input from completing the wait at once, which would defeat the
    // check that the wait pends.
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    check(SetCommMask(port, EV_RXCHAR | EV_ERR) != 0, "SetCommMask(EV_RXCHAR | EV_ERR)");
    Overlapped o;
    DWORD mask = 0;
    BOOL at_once = WaitCommEvent(port, &mask, &o.ov);
    DWORD error = GetLastError();
    check(!at_once && error == ERROR_IO_PENDING, "WaitCommEvent pends while nothing arrives",
          "result " + num(at_once) + " error " + num(error) + " mask " + num(mask));
    // The command text carries backslash escapes rather than control bytes. devsim's "OK 7" and
    // the later "hello\r\n" comparison show it sends them as CR and LF.
    std::string reply = dev.cmd("send hello\\r\\n");
    check(reply == "OK 7", "devsim sends 7 bytes", reply);
    DWORD waited = WaitForSingleObject(o.ov.hEvent, 3000);
    DWORD unused = 0;
    BOOL done = waited == WAIT_OBJECT_0 && GetOverlappedResult(port, &o.ov, &unused, FALSE);
    check(done && (mask & EV_RXCHAR), "WaitCommEvent reports EV_RXCHAR when the device sends",
          "wait " + num(waited) + " mask " + num(mask));
    // Resetting the mask releases a wait that never completed, so the OVERLAPPED is not freed
    // while the wait is still pending.
    if (!done) {
        SetCommMask(port, EV_RXCHAR | EV_ERR);
        WaitForSingleObject(o.ov.hEvent, 1000);
    }

    DWORD queued = 0;
    // EV_RXCHAR can fire on the first byte, so the test polls for up to about 1 s until all 7 are
    // queued.
    for (int i = 0; i < 100 && (queued = queued_input(port)) < 7; ++i) Sleep(10);
    check(queued == 7, "ClearCommError reports 7 bytes in the input queue", "cbInQue " + num(queued));
    std::string got = read_available(port, 64);
    check(got == "hello\r\n", "overlapped ReadFile returns the bytes the device sent", "got \"" + got + "\"");
    check(queued_input(port) == 0, "the input queue is empty after the read");
}

void check_binary_both_ways(HANDLE port, Control& dev) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);

    // Clearing devsim's receive log first means "rx" returns only the 256 bytes written here.
    dev.cmd("clear");
    check(write_port(port, all), "overlapped WriteFile of all 256 byte values");
    std::string reply = dev.cmd("wait 256 5000");
    std::string seen;
    for (const RxChunk& c : parse_rx(dev.cmd("rx"))) seen += c.bytes;
    check(seen == all, "the device receives all 256 byte values unchanged",
          reply + ", got " + num(seen.size()) + " bytes");

    PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT);
    // The tick count is taken before the request so arrival times count from the send.
    DWORD start = GetTickCount();
    dev.cmd("async sendhex " + hex_of(all));
    std::string got = joined(receive(port, all.size(), 5000, start));
    check(got == all, "the host receives all 256 byte values unchanged", "got " + num(got.size()) + " bytes");
}

void check_timing(HANDLE port, Control& dev) {
    // Host to device: the device's timestamps show a 200 ms pause.
    dev.cmd("clear");
    // The pauses are long and the tolerances wide so that a loaded machine, which can
    // hold either reader back for a while, does not merge or stretch the pieces.
    write_port(port, "A");
    // 600 ms between writes, accepted as 300 to 3000 ms. The wide range absorbs scheduling delays
    // but still fails if devsim logs both bytes as one chunk.
    Sleep(600);
    write_port(port, "B");
    dev.cmd("wait 2 5000");
    std::vector<RxChunk> chunks = parse_rx(dev.cmd("rx"));
    bool two = chunks.size() == 2 && chunks[0].bytes == "A" && chunks[1].bytes == "B";
    long long gap = two ? chunks[1].time_ms - chunks[0].time_ms : -1;
    check(two && gap >= 300 && gap <= 3000, "the device log times a 600 ms pause as 300 to 3000 ms",
          "chunks " + num(chunks.size()) + ", gap " + std::to_string(gap));

    // Device to host: a record split in two with 300 ms between the pieces.
    PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT);
    DWORD start = GetTickCount();
    // gap2 runs from the read that completed the first two bytes to the read that completed all
    // four. For example, reads "A"@50, "B"@60 and "CD"@1070 give 1070 − 60 = 1010 ms. At least two
    // reads are needed so the pieces did not merge.
    std::string reply = dev.cmd("async sendsplit 1000 AB|CD");
    std::vector<Arrival> arrivals = receive(port, 4, 8000, start);
    bool whole = joined(arrivals) == "ABCD";
    DWORD first_done = 0, second_done = 0;
    std::size_t count = 0;
    for (const Arrival& a : arrivals) {
        count += a.bytes.size();
        if (count >= 2 && !first_done) first_done = a.time_ms;
        if (count >= 4) second_done = a.time_ms;
    }
    // Signed, so a transfer that never reached 4 bytes leaves second_done at 0, gives a negative
    // gap, and fails.
    long gap2 = static_cast<long>(second_done) - static_cast<long>(first_done);
    check(whole && arrivals.size() >= 2 && gap2 >= 500 && gap2 <= 4000,
          "a piece sent 1000 ms after the first arrives 500 to 4000 ms later",
          reply + ", got \"" + joined(arrivals) + "\" in " + num(arrivals.size()) + " reads, gap " + std::to_string(gap2));
}

void check_record(HANDLE port, Control& dev) {
    PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT);
    DWORD start = GetTickCount();
    dev.cmd("async record nd 0312345678 at=01231045");
    // The literal is built in pieces so "\x02" is not read together with the digits after it. It
    // expects STX, the at= time split as "0123 1045", the number padded with spaces to 20
    // characters, then ETX and STX.
    std::string expect = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03\x02";
    std::string got = joined(receive(port, expect.size(), 5000, start));
    check(got == expect, "an ND record arrives byte for byte", "got " + hex_of(got));
}

// Lives on check_mask_release's stack, so that function waits for the thread before returning.
struct MaskReleaser {
    HANDLE port;
    DWORD delay_ms;
};

DWORD WINAPI release_mask(void* param) {
    MaskReleaser* r = static_cast<MaskReleaser*>(param);
    Sleep(r->delay_ms);
    SetCommMask(r->port, 0);
    return 0;
}

// mask starts non-zero so an emptied mask is visible. The lower time bound shows the wait ended
// because of the release 300 ms later, not at once or for another reason.
void check_mask_release(HANDLE port) {
    PurgeComm(port, PURGE_RXCLEAR | PURGE_RXABORT);
    SetCommMask(port, EV_RXCHAR | EV_ERR);
    Overlapped o;
    DWORD mask = 0xFFFF;
    DWORD start = GetTickCount();
    BOOL at_once = WaitCommEvent(port, &mask, &o.ov);
    DWORD error = GetLastError();
    if (!check(!at_once && error == ERROR_IO_PENDING, "WaitCommEvent pends before the mask is cleared",
               "result " + num(at_once) + " error " + num(error)))
        return;
    MaskReleaser releaser{port, 300};
    HANDLE thread = CreateThread(nullptr, 0, release_mask, &releaser, 0, nullptr);
    DWORD waited = WaitForSingleObject(o.ov.hEvent, 5000);
    DWORD elapsed = GetTickCount() - start;
    DWORD unused = 0;
    SetLastError(0);
    BOOL result = GetOverlappedResult(port, &o.ov, &unused, FALSE);
    DWORD result_error = result ? 0 : GetLastError();
    // Windows completes the wait successfully; Wine completes it with an
    // error status (noted, not required): what a receive loop relies on is
    // the signalled event and the empty mask.
    std::printf("# GetOverlappedResult after SetCommMask(0): %s, error %lu\n", result ? "TRUE" : "FALSE", result_error);
    check(waited == WAIT_OBJECT_0 && mask == 0 && elapsed >= 250 && elapsed <= 3000,
          "SetCommMask(0) from another thread ends the pending wait with an empty mask",
          "wait " + num(waited) + " mask " + num(mask) + " after " + num(elapsed) + " ms");
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
}

int run_all(int control_port) {
    WSADATA wsa;
    // The comma expression records the failure and returns 1 without printing the summary line.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return check(false, "WSAStartup"), 1;
    Control dev;
    if (!check(dev.connect_to(control_port), "connect to devsim on 127.0.0.1:" + num(control_port))) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }
    dev.cmd("dtr 1");
    dev.cmd("rts 1");

    HANDLE port = open_port();
    if (!check(port != INVALID_HANDLE_VALUE, "CreateFile " + g_port_name + " overlapped",
               "error " + num(GetLastError()))) {
        std::printf("%d passed, %d failed\n", g_passed, g_failed);
        return 1;
    }
    std::string reply = dev.cmd("lines");
    check(field(reply, "open") == "1", "the device sees the host end open", reply);
    check(SetupComm(port, 1024, 1024) != 0, "SetupComm(1024, 1024)");
    check(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) != 0, "PurgeComm(all four)");
    // The fields are, in order: read interval, read multiplier, read constant, write multiplier
    // and write constant. An interval of MAXDWORD with a zero multiplier makes ReadFile return
    // what is queued at once, or wait up to 1000 ms.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 1000, 0, 10000};
    check(SetCommTimeouts(port, &timeouts) != 0, "SetCommTimeouts");
    COMMTIMEOUTS back{};
    check(GetCommTimeouts(port, &back) != 0 && back.ReadIntervalTimeout == MAXDWORD &&
              back.ReadTotalTimeoutConstant == 1000 && back.WriteTotalTimeoutConstant == 10000,
          "GetCommTimeouts reads the time-outs back");

    check_settings(port, dev);
    check_escape_functions(port, dev);
    check_modem_status(port, dev);
    // Sets both device lines high again after check_modem_status, so later checks see the same
    // inputs as after the first open.
    dev.cmd("dtr 1");
    dev.cmd("rts 1");
    check_exclusive_open();
    check_event_and_read(port, dev);
    check_binary_both_ways(port, dev);
    check_timing(port, dev);
    check_record(port, dev);
    check_mask_release(port);

    check(CloseHandle(port) != 0, "CloseHandle");
    reply = dev.cmd("lines");
    // Closing the host end must show at the device as open=0 with the host's DTR and RTS dropped.
    check(field(reply, "open") == "0" && field(reply, "dtr") == "0" && field(reply, "rts") == "0",
          "after the close the device sees the port closed and DTR/RTS low", reply);
    // Passes only if closing released the exclusive hold that check_exclusive_open showed.
    HANDLE again = open_port();
    check(again != INVALID_HANDLE_VALUE, "CreateFile succeeds again after the close", "error " + num(GetLastError()));
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

// HOLDING is flushed before the sleep so a script reading stdout knows the port is held, for
// example while it runs tryopen from another process.
int run_hold(int seconds) {
    HANDLE port = open_port();
    if (port == INVALID_HANDLE_VALUE) {
        std::printf("ERROR %lu\n", GetLastError());
        return 1;
    }
    std::printf("HOLDING\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    CloseHandle(port);
    return 0;
}

// Exit status 0, 5 or 1 lets a script tell the outcomes apart without parsing output; 5 is also
// the value of ERROR_ACCESS_DENIED.
int run_tryopen() {
    HANDLE port = open_port();
    if (port != INVALID_HANDLE_VALUE) {
        CloseHandle(port);
        std::printf("OPEN_OK\n");
        return 0;
    }
    DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        std::printf("ACCESS_DENIED\n");
        return 5;
    }
    std::printf("ERROR %lu\n", error);
    return 1;
}

void set_port_name(const char* name) { g_port_name = std::string("\\\\.\\") + name; }

}  // namespace

int main(int argc, char** argv) {
    // atoi turns a non-numeric argument into 0, so "all" then fails to connect and "hold" releases
    // at once. The optional port name is the third argument for all and hold but the second for
    // tryopen.
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "all" && argc >= 3) {
        if (argc >= 4) set_port_name(argv[3]);
        return run_all(std::atoi(argv[2]));
    }
    if (mode == "hold" && argc >= 3) {
        if (argc >= 4) set_port_name(argv[3]);
        return run_hold(std::atoi(argv[2]));
    }
    if (mode == "tryopen") {
        if (argc >= 3) set_port_name(argv[2]);
        return run_tryopen();
    }
    std::fprintf(stderr, "usage: cable_check all CONTROL_PORT [COMn] | hold SECONDS [COMn] | tryopen [COMn]\n");
    return 2;
}
