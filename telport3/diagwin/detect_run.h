// The detection run on a port: each port trial of the serial families in turn, the
// probes that only ask, the listening window, then the ranking (diag_detect.h). Shared
// by telport-monitor --detect (on its console) and the wizard's port diagnosis (on a
// worker thread of its dialog): what happens is reported through a callback, and a
// cancel flag ends the run within a read (100 ms).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "diag_capture.h"
#include "diag_detect.h"

namespace tp {

// One step of the run, as it happens.
struct DetectStep {
    enum class Kind {
        Trial,     // a port setting is tried: trialIndex of trialCount, trial
        Probe,     // probe sent and its reply ("" no answer)
        Listening, // the person is asked to call the line: seconds of listening
        Heard,     // bytes arrived while listening
    } kind = Kind::Trial;
    size_t trialIndex = 0; // 0-based
    size_t trialCount = 0;
    const PortTrial *trial = nullptr;
    std::string probe;
    std::string reply;
    std::string bytes;
    int32_t seconds = 0;
};

struct DetectRequest {
    int32_t port = 0;         // COM number
    int32_t seconds = 20;     // listening window per setting
    std::function<void(const DetectStep &)> progress; // may be empty
    const std::atomic<bool> *cancel = nullptr;       // set: the run ends at once
    // A number read with a setting's own rules ends the run there: no other setting
    // can read the same device better (the wizard; the console host tries them all).
    bool stopAtFirstNumber = false;
};

// Every byte of one trial, with its time since the run began.
struct TrialCapture {
    PortSettings port{};
    std::vector<CaptureChunk> chunks;
};

struct DetectOutcome {
    enum class Status { Done, PortFailed, Cancelled } status = Status::Done;
    std::string why;      // PortFailed: what happened to the port (English)
    bool portInUse = false;
    std::vector<TrialResult> results;   // one per trial begun (cancelled: so far)
    std::vector<Candidate> ranked;      // empty: nothing heard
    std::vector<TrialCapture> captures; // one per trial begun
    std::string started;                // local time the run began
};

DetectOutcome RunDetection(const DetectRequest &request);

// The capture of a detection run (kind "0 detect"): the trial the best kind was heard
// with, or, when nothing was heard, the first trial (the probes and their silence).
Capture DetectionCapture(const DetectOutcome &outcome, const std::string &tool, int32_t port);

} // namespace tp
