/*
 * Runs the two field diagnoses on a COM port that the tool opens itself. RunCapture takes a kind's
 * serial rules, opens the port and sends the set-up commands. It then feeds every received chunk
 * into a RecordWatch and prints each whole record with its number, while CaptureFile logs both
 * directions with millisecond times. RunDetect hands the port to RunDetection and prints the
 * ranked candidates. Both share one manual-reset stop event. StartStopWatch must create it before
 * Stopped is polled, and it is set by Ctrl+C, by end of input, or by RunDetect itself.
 */
#include "diag_win.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "diag_capture.h"
#include "diag_detect.h"
#include "kinds.h"
#include "detect_run.h"
#include "diag_port.h"
#include "serial_rules.h"
#include "tp_version.h"

namespace {

// Manual reset, so once the event is set it stays set. Every later Stopped call then returns true.
HANDLE g_stop;

// Returning TRUE keeps Windows from ending the process. The run loops see the event, close the
// port and finish the file.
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
    // Input is read and dropped until ReadFile fails or returns zero bytes, which happens at end
    // of input on a pipe or file. With no input handle, the loop ends at once and the event is set
    // immediately.
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    SetEvent(g_stop);
    return 0;
}

// A zero time-out turns the wait into a poll, so the capture loop never blocks here.
bool Stopped() { return WaitForSingleObject(g_stop, 0) == WAIT_OBJECT_0; }

// Turns Ctrl+C (the stop event) into the detection's cancel flag while it runs.
DWORD WINAPI WatchStop(void *flag)
{
    // RunDetect sets the event itself once detection returns, so this wait always ends.
    WaitForSingleObject(g_stop, INFINITE);
    static_cast<std::atomic<bool> *>(flag)->store(true);
    return 0;
}

// The input watcher is started only when watchInput is true. The thread handle is closed at once
// and the thread runs on detached, blocked in ReadFile.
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

std::string Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Local time as "YYYY-MM-DD hh:mm:ss", used as the capture header's start time.
    return Format("%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// The kind's name from the table (Shift-JIS).
std::string KindName(int32_t typeCode)
{
    // Linear search; the first row with the code wins. An unknown code gives an empty name, which
    // FromShiftJis turns into empty wide text.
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
        // Binary mode, so the writer's line ends reach the file unchanged.
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_)
            return false;
        // The start time is taken before the header is written, so each chunk's time is
        // milliseconds since the file was opened.
        start_ = GetTickCount();
        return Put(writer_.Header(header));
    }
    void Chunk(tp::CaptureDirection direction, const std::string &bytes)
    {
        // The capture loop reads on every pass, so most reads are empty; empty reads are not
        // logged. After Finish, or after a failed Open, file_ is null and chunks are dropped.
        if (bytes.empty() || !file_)
            return;
        // Unsigned subtraction still gives the right gap when the tick count wraps past zero.
        Put(writer_.Chunk(tp::CaptureChunk{GetTickCount() - start_, direction, bytes}));
    }
    bool Finish()
    {
        if (!file_)
            return false;
        // The result is true only if both the end text and the close succeed. Clearing file_ makes
        // a second Finish return false.
        const bool ok = Put(writer_.End()) && std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    bool Put(const std::string &text)
    {
        const bool ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
        // A flush after every write keeps the file complete up to the last chunk if the process is
        // killed. Only the header and end results are checked by callers.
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
    // SerialRulesFor fails for kinds without serial rules, such as USB kinds, and the run then
    // ends with 1 before any port is opened.
    if (!tp::SerialRulesFor(options.type, options.ctiSet, rules)) {
        Err(Format("telport-monitor: type %d is no serial kind (a USB kind has no COM port to capture)\n",
                   options.type));
        return 1;
    }
    const std::string label = tp::PortLabel(options.diagPort);
    tp::DiagPort port;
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
    // Stopping is armed only after the port and file are ready. End of input counts only when no
    // --seconds was given; Ctrl+C always counts.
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
        // Each set-up line is formed into at most 20 bytes; the returned length, not a terminator,
        // bounds the command.
        const size_t length = tp::FormSetupCommand(rules.setup.lines[i], line);
        const std::string command(line, length);
        port.Write(command);
        file.Chunk(tp::CaptureDirection::Sent, command);
        std::string answer;
        const DWORD sent = GetTickCount();
        // Answers are gathered for 100 ms counted from the write, and every byte is logged as it
        // arrives.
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
    // Starting true means nothing is explained before the first byte. After each chunk, it becomes
    // true only if nothing is held, so held bytes are explained once per pause.
    bool pendingShown = true;
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(options.seconds < 0 ? 0 : options.seconds) * 1000u;
    // The signed difference stays positive until the deadline passes, even across a tick wrap. For
    // example, 5000 ticks before the deadline it is 5000; just after, it is negative. With
    // --seconds 0 the loop never runs.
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
        // Add returns the records these bytes complete, which may be none or several from one
        // chunk.
        for (const tp::WatchedRecord &r : watch.Add(bytes)) {
            ++records;
            const DWORD at = GetTickCount() - started;
            // Time since capture start; for example, at = 12345 prints as "    12.345 s".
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
    // The port is closed before the file is finished, so nothing more can arrive while the end
    // text is written.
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
    const std::string label = tp::PortLabel(options.diagPort);
    // A listening window of 20 s per setting applies when --seconds is absent; --seconds 0 means
    // no listening time.
    const int32_t window = options.seconds < 0 ? 20 : options.seconds;
    // No input watcher here, so only Ctrl+C cancels a detection.
    StartStopWatch(false);
    Out(Format("detecting the device on %s: %u port settings, %d s of listening each\n", label.c_str(),
               unsigned(tp::PortTrials().size()), window));
    // Ctrl+C ends the run as the wizard's cancel button does.
    std::atomic<bool> cancel{false};
    tp::DetectRequest request;
    request.port = options.diagPort;
    request.seconds = window;
    request.cancel = &cancel;
    request.progress = [&](const tp::DetectStep &step) {
        // Polling here also cancels when the watcher thread could not be created.
        if (Stopped())
            cancel = true;
        switch (step.kind) {
        case tp::DetectStep::Kind::Trial: {
            std::string families;
            for (tp::Family f : step.trial->families)
                families += std::string(families.empty() ? "" : ", ") + tp::FamilyName(f);
            Out(Format("[%u/%u] %s (%s)\n", unsigned(step.trialIndex + 1), unsigned(step.trialCount),
                       tp::DescribePortSettings(step.trial->port).c_str(), families.c_str()));
            break;
        }
        case tp::DetectStep::Kind::Probe:
            Out("  " + step.probe + " -> " + (step.reply.empty() ? std::string("no answer") : step.reply) + "\n");
            break;
        case tp::DetectStep::Kind::Listening:
            Out(Format("  please call the line now: listening for %d s\n", step.seconds));
            break;
        case tp::DetectStep::Kind::Heard:
            Out("  heard " + Shown(step.bytes) + "\n");
            break;
        }
    };
    // The watcher writes to cancel, a local variable. It is released by setting the event and then
    // joined before RunDetect returns, so it never outlives the flag.
    HANDLE watcher = CreateThread(nullptr, 0, WatchStop, &cancel, 0, nullptr);
    const tp::DetectOutcome outcome = tp::RunDetection(request);
    if (watcher) {
        SetEvent(g_stop);
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    // Only a port failure ends with 1; every other outcome is judged by the ranked list.
    if (outcome.status == tp::DetectOutcome::Status::PortFailed) {
        Err("telport-monitor: " + outcome.why + "\n");
        return 1;
    }
    const std::vector<tp::Candidate> &ranked = outcome.ranked;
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
        // Only the first type code's name is shown; any others are counted after it.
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
    // The note is printed once if any candidate covers more than one family or more than one type
    // code.
    for (const tp::Candidate &c : ranked)
        if (c.reader->families.size() > 1 || c.reader->typeCodes.size() > 1) {
            Out(std::string("(the kinds of one line send records that cannot be told apart)\n"));
            break;
        }
    return 0;
}
