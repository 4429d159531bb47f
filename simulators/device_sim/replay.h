// replay.h - a capture file played back: what the device sent, with its timing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "device.h"

namespace devsim {

struct ReplayPlan {
    std::vector<Piece> pieces;  // a pause first (the first chunk's time), then one per chunk received
    std::size_t chunks = 0;     // chunks the device sent in the capture
    std::size_t bytes = 0;
    long long span_ms = 0;      // from the capture's start to its last chunk received, at this speed
};

// "speed=X": X times as fast as captured, 0.01 to 1000 ("2", "0.5"), or "max" for no
// pauses at all (speed 0 here).
bool parse_speed(const std::string& text, double* speed);

// Reads a capture file (telport3/core/diag_capture.h) and plans its replay: the chunks
// the device sent ("rx" in the capture), each after the time it came after the previous
// one, divided by the speed; what the host sent is left out. Returns "" or the reason,
// "FILE: line N: ...".
std::string plan_replay(const std::string& path, double speed, ReplayPlan* out);

}  // namespace devsim
