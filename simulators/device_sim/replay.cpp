/*
 * Turns a capture file into the timed pieces the sending thread writes. parse_speed checks the
 * speed given on the command line. plan_replay reads the capture, keeps only the device's chunks
 * and turns the gaps between them into pauses scaled by that speed. The plan starts with an empty
 * piece whose pause is the delay before the first chunk.
 */
#include "replay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "diag_capture.h"

namespace devsim {

bool parse_speed(const std::string& text, double* speed) {
    if (text == "max") {
        *speed = 0;
        return true;
    }
    // The filter rejects signs, exponents and blanks that strtod would accept; "1.2.3" passes it,
    // but strtod stops at the second dot and the end check fails.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(value >= 0.01 && value <= 1000)) return false;
    *speed = value;
    return true;
}

std::string plan_replay(const std::string& path, double speed, ReplayPlan* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot read: " + std::strerror(errno);
    std::ostringstream text;
    text << in.rdbuf();
    tp::Capture capture;
    tp::CaptureError error;
    if (!tp::ReadCapture(text.str(), capture, error)) return path + ": " + tp::DescribeCaptureError(error);

    // Divides a gap by the speed and rounds it: 1500 ms at speed 2 gives 750, and at 0.01 gives
    // 150000. Results above 2e9 are capped to fit an int, and speed 0 (max) gives no pause.
    auto scaled = [speed](unsigned long long ms) -> int {
        if (speed <= 0) return 0;
        double v = static_cast<double>(ms) / speed;
        return v > 2e9 ? 2000000000 : static_cast<int>(v + 0.5);
    };
    ReplayPlan plan;
    plan.pieces.push_back(Piece{});  // the wait before the first chunk
    unsigned long long last = 0;
    for (const tp::CaptureChunk& chunk : capture.chunks) {
        if (chunk.direction != tp::CaptureDirection::Received) continue;
        // The gap since the previous device chunk becomes the pause of the piece before this one;
        // host chunks in between are not sent, and their time stays part of the gap.
        plan.pieces.back().pause_after_ms = scaled(chunk.timeMs - last);
        plan.pieces.push_back(Piece{Bytes(chunk.bytes.begin(), chunk.bytes.end()), 0});
        last = chunk.timeMs;
        ++plan.chunks;
        plan.bytes += chunk.bytes.size();
    }
    plan.span_ms = 0;
    // The last piece's pause is 0, so the span ends at the last chunk.
    for (const Piece& p : plan.pieces) plan.span_ms += p.pause_after_ms;
    *out = std::move(plan);
    return "";
}

}  // namespace devsim
