// The capture file of the field diagnosis: every byte a serial device sent and every
// byte sent to it, with its time, as text a person can read and a program can replay.
// Portable: no Windows headers. The format is described in docs/DIAGNOSIS.md.
//
//   telport-capture 1
//   tool: telport-monitor 2.0.0.9
//   kind: 2 ND
//   port: COM3 9600 7E1 fParity=1 fOutxCtsFlow=1 fDtrControl=0 fRtsControl=2
//   started: 2026-12-14 19:40:00
//   chunks:
//        0.000 tx 41 54 0D 0A "AT\r\n"
//        0.105 rx 0D 0A 4F 4B 0D 0A "\r\nOK\r\n"
//   end: 2 chunks, 6 bytes received, 4 bytes sent
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial_rules.h"

namespace tp {

constexpr int kCaptureFormatVersion = 1;
// Longest run of bytes on one line; a longer chunk is written as several lines with
// the same time.
constexpr size_t kCaptureBytesPerLine = 32;
// Longest line the reader takes (a full line of 32 bytes is about 250 characters).
constexpr size_t kCaptureMaxLine = 1024;

struct CaptureHeader {
    std::string tool;      // "telport-monitor 2.0.0.9"
    int32_t typeCode = 0;  // the kind the port was opened for; 0 for a detection run
    std::string family;    // the family's name ("ND"), or "detect"
    std::string portName;  // "COM3"; no blanks
    PortSettings port{};
    std::string started;   // local time the capture began, free text
};

enum class CaptureDirection { Received, Sent }; // "rx": from the device, "tx": to it

struct CaptureChunk {
    uint64_t timeMs = 0;   // since the capture began
    CaptureDirection direction = CaptureDirection::Received;
    std::string bytes;
};

struct Capture {
    CaptureHeader header;
    std::vector<CaptureChunk> chunks; // a chunk longer than a line is one chunk here
};

// Escaped text of bytes: printable ASCII stays, '"' and '\' get a backslash, CR, LF,
// TAB become \r \n \t, every other byte \xHH.
std::string EscapeCaptureText(const std::string &bytes);

// The file written piece by piece, as a tool running for minutes writes it: the header,
// then each chunk as it happens, then the end line with the counts.
class CaptureWriter {
public:
    std::string Header(const CaptureHeader &header) const;
    std::string Chunk(const CaptureChunk &chunk); // one or more lines
    std::string End() const;
    // The end line for these counts.
    static std::string EndLine(size_t chunks, uint64_t received, uint64_t sent);

private:
    size_t chunks_ = 0;
    uint64_t received_ = 0;
    uint64_t sent_ = 0;
};

// The whole file at once.
std::string WriteCapture(const Capture &capture);

struct CaptureError {
    size_t line = 0;       // 1-based; 0 when the text is empty
    std::string message;
};

// Reads a capture file. On a fault returns false with the line it lies on and why;
// out is left in an unspecified state. Lines may end with CR LF.
bool ReadCapture(const std::string &text, Capture &out, CaptureError &error);

// "line 7: time goes backwards (1.200 after 1.500)"
std::string DescribeCaptureError(const CaptureError &error);

// The bytes received from the device, in order, for a replay or a detection run.
std::string ReceivedBytes(const Capture &capture);

} // namespace tp
