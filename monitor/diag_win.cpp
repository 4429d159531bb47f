#include "diag_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "diag_capture.h"
#include "diag_detect.h"
#include "kinds.h"
#include "../telport3/win/line_settings.h"
#include "serial_rules.h"
#include "tp_version.h"

namespace {

HANDLE g_stop;

BOOL WINAPI OnStop(DWORD)
{
    SetEvent(g_stop);
    return TRUE;
}

DWORD WINAPI WatchInput(void *)
{
    char buffer[256];
    DWORD read;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    SetEvent(g_stop);
    return 0;
}

bool Stopped() { return WaitForSingleObject(g_stop, 0) == WAIT_OBJECT_0; }

void StartStopWatch(bool watchInput)
{
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnStop, TRUE);
    if (watchInput) {
        HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr);
        if (watcher)
            CloseHandle(watcher);
    }
}

std::string PortLabel(int32_t port) { return "COM" + std::to_string(port); }

// The port opened as the library opens it: exclusive, the family's DCB values, the
// listening mask, DTR raised where the family needs it. Reads return after 100 ms
// or as soon as bytes are there.
class DiagPort {
public:
    ~DiagPort() { Close(); }
    bool Open(int32_t number, const tp::SerialRules &rules, std::string &why)
    {
        char name[tp::kPortNameSize];
        tp::FormPortName(number, name);
        const std::string label = PortLabel(number);
        handle_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            inUse_ = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
            if (inUse_)
                why = label + " is in use by another program (a program with the line open, the wizard, a "
                              "modem or fax program): close the line there, or close that program, and try again";
            else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                why = label + " does not exist on this PC (see the ports in Device Manager)";
            else
                why = label + Format(" could not be opened (error %lu)", error);
            return false;
        }
        SetupComm(handle_, 1024, 1024);
        PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = 100;
        timeouts.WriteTotalTimeoutConstant = 2000;
        DCB dcb;
        std::memset(&dcb, 0, sizeof dcb);
        dcb.DCBlength = sizeof dcb;
        bool ok = SetCommTimeouts(handle_, &timeouts) && GetCommState(handle_, &dcb);
        if (ok) {
            ApplyLineSettings(dcb, rules.port);
            ok = SetCommState(handle_, &dcb) && SetCommMask(handle_, tp::kListenMask);
        }
        if (ok && rules.raiseDtrAtOpen)
            ok = EscapeCommFunction(handle_, SETDTR) != 0;
        if (!ok) {
            why = label + Format(" refused the port settings %s (error %lu)", tp::DescribePortSettings(rules.port).c_str(),
                                 GetLastError());
            Close();
            return false;
        }
        return true;
    }
    void Close()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            EscapeCommFunction(handle_, CLRDTR);
            CloseHandle(handle_);
        }
        handle_ = INVALID_HANDLE_VALUE;
    }
    // Bytes that arrived, waiting up to 100 ms for the first.
    std::string Read()
    {
        char buffer[512];
        DWORD n = 0;
        if (!ReadFile(handle_, buffer, sizeof buffer, &n, nullptr)) {
            DWORD errors;
            ClearCommError(handle_, &errors, nullptr);
            Sleep(50);
            return "";
        }
        return std::string(buffer, n);
    }
    bool Write(const std::string &bytes)
    {
        DWORD n = 0;
        return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
    }
    bool InUse() const { return inUse_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool inUse_ = false;
};

std::string Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Format("%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// The kind's name from the table (Shift-JIS).
std::string KindName(int32_t typeCode)
{
    for (const tp::KindRow &row : tp::KindRows())
        if (row.typeCode == typeCode)
            return row.name;
    return "";
}

// The capture file, written line by line as the capture runs.
class CaptureFile {
public:
    bool Open(const std::string &path, const tp::CaptureHeader &header)
    {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            return false;
        start_ = GetTickCount();
        return Put(writer_.Header(header));
    }
    void Chunk(tp::CaptureDirection direction, const std::string &bytes)
    {
        if (bytes.empty() || !file_)
            return;
        Put(writer_.Chunk(tp::CaptureChunk{GetTickCount() - start_, direction, bytes}));
    }
    bool Finish()
    {
        if (!file_)
            return false;
        const bool ok = Put(writer_.End()) && std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    bool Put(const std::string &text)
    {
        const bool ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
        std::fflush(file_);
        return ok;
    }
    std::FILE *file_ = nullptr;
    tp::CaptureWriter writer_;
    DWORD start_ = 0;
};

std::string Shown(const std::string &bytes) { return "\"" + tp::EscapeCaptureText(bytes) + "\""; }

} // namespace

int RunCapture(const MonitorOptions &options)
{
    tp::SerialRules rules;
    if (!tp::SerialRulesFor(options.type, options.ctiSet, rules)) {
        Err(Format("telport-monitor: type %d is no serial kind (a USB kind has no COM port to capture)\n",
                   options.type));
        return 1;
    }
    const std::string label = PortLabel(options.diagPort);
    DiagPort port;
    std::string why;
    if (!port.Open(options.diagPort, rules, why)) {
        Err("telport-monitor: " + why + "\n");
        return 1;
    }
    tp::CaptureHeader header;
    header.tool = std::string("telport-monitor ") + TP_VERSION_TEXT;
    header.typeCode = options.type;
    header.family = tp::FamilyName(rules.family);
    header.portName = label;
    header.port = rules.port;
    header.started = Now();
    CaptureFile file;
    if (!file.Open(options.captureFile, header)) {
        Err("telport-monitor: cannot write " + options.captureFile + "\n");
        return 1;
    }
    StartStopWatch(options.seconds < 0);
    Out(Format("capture of %s, type %d (", label.c_str(), options.type));
    Out(FromShiftJis(KindName(options.type)));
    Out(Format(", %s family), %s, into %s\n", tp::FamilyName(rules.family),
               tp::DescribePortSettings(rules.port).c_str(), options.captureFile.c_str()));

    // The set-up commands as the library sends them; the answers are shown and kept
    // in the file but, as in the library, not read as records.
    if (rules.setupDelayMs)
        Sleep(rules.setupDelayMs);
    for (size_t i = 0; i < rules.setup.count; ++i) {
        char line[20];
        const size_t length = tp::FormSetupCommand(rules.setup.lines[i], line);
        const std::string command(line, length);
        port.Write(command);
        file.Chunk(tp::CaptureDirection::Sent, command);
        std::string answer;
        const DWORD sent = GetTickCount();
        while (GetTickCount() - sent < 100) {
            const std::string bytes = port.Read();
            file.Chunk(tp::CaptureDirection::Received, bytes);
            answer += bytes;
        }
        Out(Format("set-up %s -> %s\n", rules.setup.lines[i],
                   answer.empty() ? "no answer" : Shown(answer).c_str()));
    }

    Out(std::string(options.seconds < 0 ? "capturing (Ctrl+C or end of input ends)\n" : "capturing\n"));
    const DWORD started = GetTickCount();
    tp::RecordWatch watch(rules);
    size_t records = 0, numbers = 0, bytesIn = 0;
    DWORD lastByte = GetTickCount();
    bool pendingShown = true;
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(options.seconds < 0 ? 0 : options.seconds) * 1000u;
    while (!Stopped() && (options.seconds < 0 || static_cast<int32_t>(deadline - GetTickCount()) > 0)) {
        const std::string bytes = port.Read();
        if (bytes.empty()) {
            // Bytes that wait two seconds for their ending are shown with the reason.
            // (a line end left after a record is nothing to explain)
            if (!pendingShown && GetTickCount() - lastByte > 2000 &&
                watch.Pending().find_first_not_of("\r\n") != std::string::npos) {
                Out("  held: " + Shown(watch.Pending()) + "\n  " + watch.WhyPending() + "\n");
                pendingShown = true;
            }
            continue;
        }
        lastByte = GetTickCount();
        bytesIn += bytes.size();
        file.Chunk(tp::CaptureDirection::Received, bytes);
        for (const tp::WatchedRecord &r : watch.Add(bytes)) {
            ++records;
            const DWORD at = GetTickCount() - started;
            Out(Format("%6lu.%03lu s  record ", at / 1000, at % 1000) + Shown(r.record) + "\n");
            if (!r.number.empty()) {
                ++numbers;
                Out("              number " + r.number + "\n");
            } else {
                Out("              nothing: " + r.why + "\n");
            }
            if (r.ack) {
                // The library acknowledges each record outside history mode.
                port.Write(std::string(1, '\x06'));
                file.Chunk(tp::CaptureDirection::Sent, std::string(1, '\x06'));
            }
        }
        pendingShown = watch.Pending().empty();
    }
    if (watch.Pending().find_first_not_of("\r\n") != std::string::npos)
        Out("  at the end, held: " + Shown(watch.Pending()) + "\n  " + watch.WhyPending() + "\n");
    port.Close();
    if (!file.Finish()) {
        Err("telport-monitor: writing " + options.captureFile + " failed\n");
        return 1;
    }
    Out(Format("%u bytes received, %u whole record(s), %u number(s); written to %s\n", unsigned(bytesIn),
               unsigned(records), unsigned(numbers), options.captureFile.c_str()));
    if (bytesIn == 0)
        Out("nothing was received: check the port, the cable, the adapter's power and the caller-ID service\n");
    return 0;
}

int RunDetect(const MonitorOptions &options)
{
    const std::string label = PortLabel(options.diagPort);
    const int32_t window = options.seconds < 0 ? 20 : options.seconds;
    StartStopWatch(false);
    const std::vector<tp::PortTrial> trials = tp::PortTrials();
    std::vector<tp::TrialResult> results;
    Out(Format("detecting the device on %s: %u port settings, %d s of listening each\n", label.c_str(),
               unsigned(trials.size()), window));
    for (size_t t = 0; t < trials.size() && !Stopped(); ++t) {
        const tp::PortTrial &trial = trials[t];
        std::string families;
        for (tp::Family f : trial.families)
            families += std::string(families.empty() ? "" : ", ") + tp::FamilyName(f);
        Out(Format("[%u/%u] %s (%s)\n", unsigned(t + 1), unsigned(trials.size()),
                   tp::DescribePortSettings(trial.port).c_str(), families.c_str()));
        // The port opened with this setting: the rules of the trial's first kind.
        tp::SerialRules rules;
        for (const tp::RecordReader &r : tp::RecordReaders())
            if (tp::SamePortSettings(r.port, trial.port)) {
                tp::SerialRulesFor(r.typeCodes.front(), 0, rules);
                break;
            }
        DiagPort port;
        std::string why;
        if (!port.Open(options.diagPort, rules, why)) {
            Err("telport-monitor: " + why + "\n");
            return 1;
        }
        tp::TrialResult result{trial.port, "", {}};
        for (const std::string &probe : trial.probes) {
            if (!tp::IsQueryCommand(probe))
                continue; // never: a probe only asks
            port.Write(probe + "\r\n");
            std::string answer;
            const DWORD sent = GetTickCount();
            while (GetTickCount() - sent < 1000 && tp::ReplyIn(answer).empty())
                answer += port.Read();
            const std::string reply = tp::ReplyIn(answer);
            result.received += tp::WithoutReplies(answer);
            Out("  " + probe + " -> " + (reply.empty() ? std::string("no answer") : reply) + "\n");
            result.replies.push_back(tp::ProbeReply{probe, reply});
        }
        Out(Format("  please call the line now: listening for %d s\n", window));
        const DWORD start = GetTickCount();
        while (!Stopped() && GetTickCount() - start < static_cast<DWORD>(window) * 1000u) {
            const std::string bytes = port.Read();
            if (bytes.empty())
                continue;
            result.received += bytes;
            Out("  heard " + Shown(bytes) + "\n");
            // A number read with this setting's own rules ends the window early.
            bool found = false;
            for (const tp::Candidate &c : tp::RankCandidates({result}))
                found = found || (c.portMatches && c.numbers > 0);
            if (found) {
                Sleep(300);
                const std::string rest = port.Read();
                result.received += rest;
                break;
            }
        }
        port.Close();
        results.push_back(result);
    }

    const std::vector<tp::Candidate> ranked = tp::RankCandidates(results);
    if (ranked.empty()) {
        Out("nothing heard on " + label + " with any setting. Check, in this order:\n");
        for (const std::string &cause : tp::NothingHeardCauses())
            Out("  - " + cause + "\n");
        return 3;
    }
    Out(std::string("kinds that fit, best first:\n"));
    for (size_t i = 0; i < ranked.size(); ++i) {
        const tp::Candidate &c = ranked[i];
        std::string families, codes;
        for (tp::Family f : c.reader->families)
            families += std::string(families.empty() ? "" : " and ") + tp::FamilyName(f);
        for (int32_t code : c.reader->typeCodes)
            codes += std::string(codes.empty() ? "" : ", ") + std::to_string(code);
        Out(Format("%2u. %s, type %s (", unsigned(i + 1), families.c_str(), codes.c_str()));
        Out(FromShiftJis(KindName(c.reader->typeCodes.front())));
        if (c.reader->typeCodes.size() > 1)
            Out(Format(" and %u more", unsigned(c.reader->typeCodes.size() - 1)));
        Out(Format(")\n    heard with %s%s: %u record(s) with a number, %u refused, %u answer(s) OK\n",
                   tp::DescribePortSettings(c.heardWith).c_str(), c.portMatches ? "" : " (not this kind's own setting)",
                   unsigned(c.numbers), unsigned(c.refused), unsigned(c.probesOk)));
        for (const tp::Evidence &e : c.evidence)
            Out("    record " + Shown(e.record) + " -> " + (e.number.empty() ? std::string("nothing") : e.number) +
                "\n");
    }
    for (const tp::Candidate &c : ranked)
        if (c.reader->families.size() > 1 || c.reader->typeCodes.size() > 1) {
            Out(std::string("(the kinds of one line send records that cannot be told apart)\n"));
            break;
        }
    return 0;
}
