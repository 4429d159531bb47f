// The capture file reader over any text.
//
// Properties: a refused file names a line that exists (or the one after the last, for a
// file cut off) and says why; an accepted file, written again, is read back as the same
// capture, and that text is a fixed point of writing and reading; the bytes received
// are the received chunks joined.
#include <string>

#include "diag_capture.h"
#include "fuzz_check.h"

namespace {

size_t LineCount(const std::string &text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

bool Same(const tp::Capture &a, const tp::Capture &b)
{
    if (a.chunks.size() != b.chunks.size())
        return false;
    for (size_t i = 0; i < a.chunks.size(); ++i)
        if (a.chunks[i].timeMs != b.chunks[i].timeMs || a.chunks[i].direction != b.chunks[i].direction ||
            a.chunks[i].bytes != b.chunks[i].bytes)
            return false;
    const tp::CaptureHeader &x = a.header, &y = b.header;
    return x.tool == y.tool && x.typeCode == y.typeCode && x.family == y.family && x.portName == y.portName &&
           x.started == y.started && x.port.baudRate == y.port.baudRate && x.port.byteSize == y.port.byteSize &&
           x.port.parity == y.port.parity && x.port.stopBits == y.port.stopBits &&
           x.port.parityCheck == y.port.parityCheck && x.port.ctsOutputFlow == y.port.ctsOutputFlow &&
           x.port.dtrControl == y.port.dtrControl && x.port.rtsControl == y.port.rtsControl;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ExactBlock block(data, size);
    const std::string text(block.data(), block.size());
    tp::Capture capture;
    tp::CaptureError error;
    if (!tp::ReadCapture(text, capture, error)) {
        FUZZ_CHECK(!error.message.empty());
        FUZZ_CHECK(error.line <= LineCount(text) + 1);
        FUZZ_CHECK((error.line == 0) == text.empty());
        return 0;
    }
    const std::string written = tp::WriteCapture(capture);
    tp::Capture again;
    if (!tp::ReadCapture(written, again, error))
        FuzzBroken("a capture the reader accepted, written again, is refused");
    FUZZ_CHECK(Same(capture, again));
    FUZZ_CHECK(tp::WriteCapture(again) == written);
    std::string received;
    for (const tp::CaptureChunk &chunk : capture.chunks) {
        FUZZ_CHECK(!chunk.bytes.empty());
        if (chunk.direction == tp::CaptureDirection::Received)
            received += chunk.bytes;
    }
    FUZZ_CHECK(tp::ReceivedBytes(capture) == received);
    return 0;
}
