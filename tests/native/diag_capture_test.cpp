// The capture file: what the writer writes the reader reads back byte for byte, and a
// damaged file is refused with the line the damage lies on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "diag_capture.h"

namespace {

using tp::Capture;
using tp::CaptureChunk;
using tp::CaptureDirection;
using tp::CaptureError;

// A capture meant to reach every corner of the format: all 256 byte values, a run of double
// quotes, backslash and tab escapes, two chunks at the same time and a time a whole day in.
Capture Sample()
{
    Capture c;
    c.header.tool = "telport-monitor 2.0.0.9";
    c.header.typeCode = 2;
    c.header.family = "ND";
    c.header.portName = "COM3";
    // In order: speed, byte size, parity, stop bits, parity check, CTS output flow, DTR control,
    // RTS control; the lines test shows these written as "9600 7E1 fParity=1 fOutxCtsFlow=1
    // fDtrControl=0 fRtsControl=2".
    c.header.port = {9600, 7, tp::kEvenParity, tp::kOneStopBit, true, true, tp::kDtrDisable, tp::kRtsHandshake};
    c.header.started = "2026-12-14 19:40:00";
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Times never go backwards; equal times, as the two chunks at 105 ms, are allowed.
    c.chunks = {
        {0, CaptureDirection::Sent, "AT\r\n"},
        {105, CaptureDirection::Received, "\r\nOK\r\n"},
        {105, CaptureDirection::Received, "\x02" "0123 1045" "0312345678          \x03\x02"},
        {2500, CaptureDirection::Sent, "\x06"},
        {3000, CaptureDirection::Received, all},                 // 8 lines of 32
        {3001, CaptureDirection::Received, std::string(33, '"')}, // a full line and one more
        {86400000, CaptureDirection::Received, "\\\"\t"},
    };
    return c;
}

TEST(CaptureFile, WhatIsWrittenIsReadBack)
{
    const Capture c = Sample();
    const std::string text = tp::WriteCapture(c);
    Capture back;
    CaptureError error;
    // On failure ReadCapture returns false and fills error, whose description is printed to show
    // where reading stopped.
    ASSERT_TRUE(tp::ReadCapture(text, back, error)) << tp::DescribeCaptureError(error);
    EXPECT_EQ(back.header.tool, c.header.tool);
    EXPECT_EQ(back.header.typeCode, 2);
    EXPECT_EQ(back.header.family, "ND");
    EXPECT_EQ(back.header.portName, "COM3");
    EXPECT_EQ(back.header.started, c.header.started);
    EXPECT_EQ(back.header.port.baudRate, 9600u);
    EXPECT_EQ(back.header.port.byteSize, 7);
    EXPECT_EQ(back.header.port.parity, tp::kEvenParity);
    EXPECT_EQ(back.header.port.stopBits, tp::kOneStopBit);
    EXPECT_TRUE(back.header.port.parityCheck);
    EXPECT_TRUE(back.header.port.ctsOutputFlow);
    EXPECT_EQ(back.header.port.dtrControl, tp::kDtrDisable);
    EXPECT_EQ(back.header.port.rtsControl, tp::kRtsHandshake);
    ASSERT_EQ(back.chunks.size(), c.chunks.size());
    for (size_t i = 0; i < c.chunks.size(); ++i) {
        EXPECT_EQ(back.chunks[i].timeMs, c.chunks[i].timeMs) << i;
        EXPECT_EQ(back.chunks[i].direction, c.chunks[i].direction) << i;
        EXPECT_EQ(back.chunks[i].bytes, c.chunks[i].bytes) << i;
    }
    // Written again, the same text; read with CR LF line ends, the same capture.
    EXPECT_EQ(tp::WriteCapture(back), text);
    std::string crlf;
    // Every LF becomes CR LF, so the reader must take both line ends and give the same capture.
    for (char ch : text)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Capture fromCrlf;
    ASSERT_TRUE(tp::ReadCapture(crlf, fromCrlf, error)) << tp::DescribeCaptureError(error);
    EXPECT_EQ(tp::WriteCapture(fromCrlf), text);
    // Only received chunks count: 6 + 32 + 256 + 33 + 3 = 330 bytes, leaving out the 4 + 1 bytes
    // sent.
    EXPECT_EQ(tp::ReceivedBytes(back).size(), 6u + 32 + 256 + 33 + 3);
}

TEST(CaptureFile, LinesAsDocumented)
{
    Capture c = Sample();
    c.chunks.resize(2);
    const std::string text = tp::WriteCapture(c);
    // Times are seconds with three decimals right-aligned in 14 columns, then the direction, the
    // bytes in hex and the same bytes as an escaped quoted text; the end line repeats the counts
    // as a check.
    EXPECT_EQ(text,
              "telport-capture 1\n"
              "tool: telport-monitor 2.0.0.9\n"
              "kind: 2 ND\n"
              "port: COM3 9600 7E1 fParity=1 fOutxCtsFlow=1 fDtrControl=0 fRtsControl=2\n"
              "started: 2026-12-14 19:40:00\n"
              "chunks:\n"
              "         0.000 tx 41 54 0D 0A \"AT\\r\\n\"\n"
              "         0.105 rx 0D 0A 4F 4B 0D 0A \"\\r\\nOK\\r\\n\"\n"
              "end: 2 chunks, 6 bytes received, 4 bytes sent\n");
}

// Every damaged file names the line and says what is wrong with it.
struct Damage {
    const char *what;
    std::string text;
    // The line the reader must blame; 0 for a file with no lines at all.
    size_t line;
    const char *message; // part of the message
};

// Lets the test runner name each parameter by its description instead of printing the whole file
// text.
void PrintTo(const Damage &d, std::ostream *os) { *os << d.what; }

std::string Good()
{
    Capture c = Sample();
    c.chunks.resize(3);
    return tp::WriteCapture(c);
}

// Only the first occurrence is replaced; a from that is missing fails the test and leaves the text
// unchanged, so a damage case cannot silently test the good file.
std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string CutAt(const std::string &text, const std::string &marker)
{
    // When the marker is missing, find gives npos and the whole text is kept.
    return text.substr(0, text.find(marker));
}

class CaptureDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CaptureDamage, IsRefusedWithItsLine)
{
    const Damage &d = GetParam();
    Capture out;
    CaptureError error;
    EXPECT_FALSE(tp::ReadCapture(d.text, out, error)) << d.what;
    EXPECT_EQ(error.line, d.line) << d.what << ": " << tp::DescribeCaptureError(error);
    EXPECT_NE(error.message.find(d.message), std::string::npos) << d.what << ": " << error.message;
    // Only with a line does the description open with "line N: "; the empty file has no line to
    // name.
    if (d.line) {
        EXPECT_EQ(tp::DescribeCaptureError(error).rfind("line " + std::to_string(d.line) + ": ", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureDamage,
    ::testing::Values(
        Damage{"empty", "", 0, "empty"},
        Damage{"another file", "[Settings]\nPort=3\n", 1, "not a capture file"},
        Damage{"a later format", Replace(Good(), "telport-capture 1", "telport-capture 2"), 1, "is not the one"},
        Damage{"cut in the header", CutAt(Good(), "port:"), 4, "ends before its 'port: ' line"},
        Damage{"header line missing", Replace(Good(), "started: 2026-12-14 19:40:00\n", ""), 5,
               "expected the 'started: ' line"},
        Damage{"bad speed", Replace(Good(), " 9600 ", " 96x0 "), 4, "bad port speed"},
        Damage{"bad frame", Replace(Good(), "7E1", "7Q1"), 4, "bad frame"},
        Damage{"bad flag", Replace(Good(), "fDtrControl=0", "fDtrControl=7"), 4, "fDtrControl="},
        Damage{"kind without family", Replace(Good(), "kind: 2 ND", "kind: 2"), 3, "type code and a family"},
        Damage{"cut after the chunks line", CutAt(Good(), "         0.000"), 7, "without its 'end:' line"},
        Damage{"cut between chunks", CutAt(Good(), "         0.105 rx 02"), 9, "without its 'end:' line"},
        Damage{"cut inside a chunk", CutAt(Good(), " 0D 0A 4F 4B"), 8, "double quotes"},
        Damage{"end line without line end", Good().substr(0, Good().size() - 1), 10, "no line end"},
        Damage{"a line lost", Replace(Good(), "         0.000 tx 41 54 0D 0A \"AT\\r\\n\"\n", ""), 9,
               "4 bytes sent, but the file holds 2, 38, 0"},
        Damage{"hex changed", Replace(Good(), "41 54", "41 55"), 7, "does not match the hex"},
        Damage{"text changed", Replace(Good(), "\"AT\\r", "\"AX\\r"), 7, "does not match the hex"},
        Damage{"bad hex", Replace(Good(), "41 54", "41 5G"), 7, "bad hex byte"},
        Damage{"odd hex", Replace(Good(), "41 54", "41 545"), 7, "bad hex byte"},
        Damage{"bad escape", Replace(Good(), "\"AT\\r", "\"AT\\q"), 7, "unknown escape"},
        Damage{"escape cut", Replace(Good(), "0D 0A \"AT\\r\\n\"", "0D 0A \"AT\\r\\\""), 7, "ends inside an escape"},
        Damage{"bad direction", Replace(Good(), "0.000 tx", "0.000 up"), 7, "rx or tx"},
        Damage{"bad time", Replace(Good(), "0.105 rx 0D", "0.1 rx 0D"), 8, "bad time"},
        Damage{"time backwards", Replace(Good(), "         0.000 tx", "         0.200 tx"), 8,
               "time goes backwards (0.105 after 0.200)"},
        Damage{"continuation first", Replace(Good(), "         0.000 tx", "+ tx"), 7, "continuation"},
        Damage{"text after the end", Good() + "0.200 rx 41 \"A\"\n", 11, "after the end line"},
        Damage{"zero byte", Replace(Good(), "tool: ", std::string("tool: \0", 7)), 2, "control character (0x00)"},
        Damage{"end line changed", Replace(Good(), "bytes sent", "bytes sentX"), 10, "bad end line"},
        Damage{"very long line", Replace(Good(), "started: ", "started: " + std::string(2000, 'x')), 5,
               "longer than"}));

} // namespace
