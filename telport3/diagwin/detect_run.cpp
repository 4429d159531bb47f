/*
 * Runs detection on one COM port: each port trial is opened with the serial rules of the first
 * record reader that shares its settings, its query probes are sent, and the port is then listened
 * to for the requested seconds. Every non-empty chunk sent or received is kept with its time since
 * the run began, and each trial's text is ranked once the loop ends. DetectionCapture then takes
 * the trial whose settings match the best candidate and rebases its times to zero. Steps go to the
 * optional progress callback, and the optional cancel flag is checked between reads.
 */
#include "detect_run.h"

#include <windows.h>

#include <cstdio>

#include "diag_port.h"

namespace tp {

namespace {

// Fills "YYYY-MM-DD hh:mm:ss", 19 characters plus the terminator, into the 32-byte buffer.
std::string LocalTime()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

} // namespace

DetectOutcome RunDetection(const DetectRequest &request)
{
    DetectOutcome outcome;
    outcome.started = LocalTime();
    // A null cancel pointer means the run cannot be cancelled.
    const auto cancelled = [&] { return request.cancel && request.cancel->load(); };
    const auto report = [&](const DetectStep &step) {
        if (request.progress)
            request.progress(step);
    };
    // All times are unsigned DWORD differences from GetTickCount, which stay correct across its
    // wrap.
    const DWORD runStart = GetTickCount();
    const std::vector<PortTrial> trials = PortTrials();
    for (size_t t = 0; t < trials.size(); ++t) {
        if (cancelled())
            break;
        const PortTrial &trial = trials[t];
        DetectStep step;
        step.kind = DetectStep::Kind::Trial;
        step.trialIndex = t;
        step.trialCount = trials.size();
        step.trial = &trial;
        report(step);
        // The port opened with this setting: the rules of the trial's first kind.
        SerialRules rules;
        // When no reader shares the trial's settings, rules stays default-constructed; the first
        // type code of the matching reader chooses the rules.
        for (const RecordReader &r : RecordReaders())
            if (SamePortSettings(r.port, trial.port)) {
                SerialRulesFor(r.typeCodes.front(), 0, rules);
                break;
            }
        DiagPort port;
        // A failed open ends the whole run at once: earlier trials keep their results, but nothing
        // is ranked.
        if (!port.Open(request.port, rules, outcome.why)) {
            outcome.status = DetectOutcome::Status::PortFailed;
            outcome.portInUse = port.InUse();
            return outcome;
        }
        // The reference stays valid for this trial because captures grows only here, once per
        // trial.
        outcome.captures.push_back(TrialCapture{trial.port, {}});
        TrialCapture &capture = outcome.captures.back();
        const auto keep = [&](CaptureDirection direction, const std::string &bytes) {
            if (!bytes.empty())
                capture.chunks.push_back(CaptureChunk{GetTickCount() - runStart, direction, bytes});
        };
        TrialResult result{trial.port, "", {}};
        bool found = false;
        for (const std::string &probe : trial.probes) {
            if (cancelled())
                break;
            if (!IsQueryCommand(probe))
                continue; // never: a probe only asks
            port.Write(probe + "\r\n");
            keep(CaptureDirection::Sent, probe + "\r\n");
            std::string answer;
            const DWORD sent = GetTickCount();
            // Each Read waits up to 100 ms, so a silent device gets about ten reads in the 1000 ms
            // before the probe is given up.
            while (!cancelled() && GetTickCount() - sent < 1000 && ReplyIn(answer).empty()) {
                const std::string bytes = port.Read();
                keep(CaptureDirection::Received, bytes);
                answer += bytes;
            }
            const std::string reply = ReplyIn(answer);
            // Bytes that came with the probe but are not its reply still count as heard for the
            // ranking.
            result.received += WithoutReplies(answer);
            step.kind = DetectStep::Kind::Probe;
            step.probe = probe;
            step.reply = reply;
            report(step);
            result.replies.push_back(ProbeReply{probe, reply});
        }
        step.kind = DetectStep::Kind::Listening;
        step.seconds = request.seconds;
        if (!cancelled())
            report(step);
        const DWORD start = GetTickCount();
        // With the default 20 seconds, the window is 20000 ms.
        while (!cancelled() && GetTickCount() - start < static_cast<DWORD>(request.seconds) * 1000u) {
            const std::string bytes = port.Read();
            if (bytes.empty())
                continue;
            keep(CaptureDirection::Received, bytes);
            result.received += bytes;
            step.kind = DetectStep::Kind::Heard;
            step.bytes = bytes;
            report(step);
            // A number read with this setting's own rules ends the window early.
            found = false;
            // Ranks this trial alone after every chunk: found only when a candidate with this
            // trial's own port settings read at least one number.
            for (const Candidate &c : RankCandidates({result}))
                found = found || (c.portMatches && c.numbers > 0);
            if (found) {
                // Waits 300 ms so the rest of a record already on the line is kept as well.
                Sleep(300);
                const std::string rest = port.Read();
                keep(CaptureDirection::Received, rest);
                result.received += rest;
                break;
            }
        }
        port.Close();
        outcome.results.push_back(result);
        // found can be true here only when the listening loop ended on a number.
        if (found && request.stopAtFirstNumber)
            break;
    }
    // A cancelled run still ranks what it heard so far.
    outcome.ranked = RankCandidates(outcome.results);
    if (cancelled())
        outcome.status = DetectOutcome::Status::Cancelled;
    return outcome;
}

// The header gets type code 0 and family "detect", with the port settings of the chosen trial.
Capture DetectionCapture(const DetectOutcome &outcome, const std::string &tool, int32_t port)
{
    Capture capture;
    capture.header.tool = tool;
    capture.header.typeCode = 0;
    capture.header.family = "detect";
    capture.header.portName = PortLabel(port);
    capture.header.started = outcome.started;
    // Defaults to the first trial; a trial matching the best candidate's heardWith settings takes
    // its place.
    const TrialCapture *chosen = outcome.captures.empty() ? nullptr : &outcome.captures.front();
    if (!outcome.ranked.empty())
        for (const TrialCapture &c : outcome.captures)
            if (SamePortSettings(c.port, outcome.ranked.front().heardWith)) {
                chosen = &c;
                break;
            }
    if (chosen) {
        capture.header.port = chosen->port;
        // Times from the trial's first chunk: a replay starts with what the device sent.
        const uint64_t first = chosen->chunks.empty() ? 0 : chosen->chunks.front().timeMs;
        for (CaptureChunk chunk : chosen->chunks) {
            chunk.timeMs -= first;
            capture.chunks.push_back(chunk);
        }
    } else if (!PortTrials().empty()) {
        capture.header.port = PortTrials().front().port;
    }
    return capture;
}

} // namespace tp
