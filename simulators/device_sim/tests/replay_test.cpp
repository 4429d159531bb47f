// Replay of a capture file: the chunks the device sent, with the capture's pauses
// divided by the speed; a damaged file refused with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "diag_capture.h"
#include "replay.h"

namespace {

using devsim::ReplayPlan;

// mkstemp creates a uniquely named file. The caller must unlink the returned path.
std::string WriteTemp(const std::string& text) {
    char path[] = "/tmp/devsim-replay-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    return path;
}

// Four of the six chunks are Received. The last one is 10 + 40 = 50 bytes.
std::string Sample() {
    tp::Capture c;
    c.header.tool = "telport-monitor 2.0.0.9";
    c.header.typeCode = 50;
    c.header.family = "MN128";
    c.header.portName = "COM1";
    c.header.port = {19200, 8, tp::kNoParity, tp::kOneStopBit, false, true, tp::kDtrDisable, tp::kRtsHandshake};
    c.chunks = {
        {0, tp::CaptureDirection::Sent, "ATZ\r\n"},
        {100, tp::CaptureDirection::Received, "\r\nOK\r\n"},
        {600, tp::CaptureDirection::Sent, "AT&F!T2W3\r\n"},
        {700, tp::CaptureDirection::Received, "\r\nOK\r\n"},
        {5700, tp::CaptureDirection::Received, "\r\nRING : 03"},
        {5740, tp::CaptureDirection::Received, std::string("12345678\r\n") + std::string(40, 'x')},
    };
    return tp::WriteCapture(c);
}

// The plan starts with an empty piece carrying the pause before the first received chunk. Each
// later pause is the gap to the next received chunk, with sent chunks skipped: 100, 700-100=600,
// 5700-700=5000, 5740-5700=40, then 0. Speed divides every pause, so 2 halves them and 0.5 doubles
// them, while speed 0 gives no pauses at all.
TEST(Replay, ChunksTheDeviceSentWithTheCapturesPauses) {
    const std::string path = WriteTemp(Sample());
    struct Row {
        double speed;
        std::vector<int> pauses;  // before the first chunk, then after each
    };
    for (const Row& row : {Row{1, {100, 600, 5000, 40, 0}}, Row{2, {50, 300, 2500, 20, 0}},
                           Row{0, {0, 0, 0, 0, 0}}, Row{0.5, {200, 1200, 10000, 80, 0}}}) {
        ReplayPlan plan;
        ASSERT_EQ(devsim::plan_replay(path, row.speed, &plan), "");
        ASSERT_EQ(plan.pieces.size(), 5u) << row.speed;
        EXPECT_TRUE(plan.pieces[0].bytes.empty());
        const char* sent[] = {"\r\nOK\r\n", "\r\nOK\r\n", "\r\nRING : 03", nullptr};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::string(plan.pieces[i + 1].bytes.begin(), plan.pieces[i + 1].bytes.end()), sent[i]);
        EXPECT_EQ(plan.pieces[4].bytes.size(), 50u);
        std::vector<int> pauses;
        for (const devsim::Piece& p : plan.pieces) pauses.push_back(p.pause_after_ms);
        EXPECT_EQ(pauses, row.pauses) << row.speed;
        // chunks counts the received chunks only, bytes sums their sizes, and span_ms equals the
        // sum of the pauses.
        EXPECT_EQ(plan.chunks, 4u);
        EXPECT_EQ(plan.bytes, 6u + 6u + 11u + 50u);
        long long span = 0;
        for (int p : row.pauses) span += p;
        EXPECT_EQ(plan.span_ms, span);
    }
    unlink(path.c_str());
}

TEST(Replay, DamagedOrMissingFileIsRefusedWithItsLine) {
    std::string text = Sample();
    // Cutting the text before "end:" leaves a file without its end line. The error names the file
    // and the line where it stops.
    text = text.substr(0, text.find("end:"));  // cut off before its end line
    const std::string path = WriteTemp(text);
    ReplayPlan plan;
    EXPECT_EQ(devsim::plan_replay(path, 1, &plan),
              path + ": line 14: the file ends without its 'end:' line (cut off, or the capture did not finish)");
    unlink(path.c_str());
    // A missing file is refused with a "cannot read" error.
    EXPECT_NE(devsim::plan_replay("/nonexistent/capture.txt", 1, &plan).find("cannot read"), std::string::npos);
}

TEST(Replay, Speeds) {
    double s = 0;
    // Accepted speeds run from 0.01 to 1000, plus "max". Zero, negatives, values out of range,
    // exponent form and trailing text are all refused.
    for (const char* good : {"1", "2", "0.5", "0.01", "1000", "max"}) EXPECT_TRUE(devsim::parse_speed(good, &s)) << good;
    for (const char* bad : {"", "0", "-1", "1001", "1e3", "fast", "2x", "0.001"})
        EXPECT_FALSE(devsim::parse_speed(bad, &s)) << bad;
    ASSERT_TRUE(devsim::parse_speed("2.5", &s));
    EXPECT_EQ(s, 2.5);
}

}  // namespace
