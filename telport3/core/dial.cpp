/*
 * Maps a kind's type code to a dialing method and builds what that method sends: a script of timed
 * serial steps for the AT-style methods, or fixed-size byte requests in BuildUsbDialRequest and
 * BuildTaDialRequest. Every number first goes through DialDigits, so only its digits reach a
 * command or request. BuildSerialDialSequence records steps through SequenceBuilder, and
 * RunDialSequence plays them on a DialPort, running the steps marked after Finally even when an
 * earlier step failed.
 */
#include "dial.h"

#include <cstdio>
#include <cstring>

namespace tp {

// Any code not listed gives DialMethod::None, which BuildSerialDialSequence refuses.
DialMethod DialMethodFor(int32_t typeCode)
{
    switch (typeCode) {
    case 14: case 15: case 19: case 22: case 23: case 24: case 25: case 26: case 27:
    case 28: case 29: case 60:
        return DialMethod::AtBackslashD;
    case 17: case 18: case 20: case 70:
    case 30: case 31: case 33: case 37: case 39: case 41: case 43: case 45: case 47:
        return DialMethod::AtBangD;
    case 50:
        return DialMethod::Mn128;
    case 32: case 34:
        return DialMethod::Usb;
    case 36: case 38: case 40: case 42:
        return DialMethod::Itmux;
    default:
        return DialMethod::None;
    }
}

// Clears out first, so the result is zero-terminated even for null input. Non-digits are skipped
// and digits past kDialDigitsMax are cut: "03-1234 5678" gives "0312345678" and returns 10.
size_t DialDigits(const char *number, char (&out)[kDialDigitsMax + 1])
{
    std::memset(out, 0, sizeof out);
    size_t n = 0;
    if (!number)
        return 0;
    for (const char *p = number; *p && n < kDialDigitsMax; ++p)
        if (*p >= '0' && *p <= '9')
            out[n++] = *p;
    return n;
}

namespace {

class SequenceBuilder {
public:
    // Clears the whole sequence, so count and finallyFrom both start at zero.
    explicit SequenceBuilder(DialSequence &out) : out_(out)
    {
        std::memset(&out_, 0, sizeof out_);
    }
    // portFirst tells whether the format's %ld comes before its %s, so the arguments line up with
    // the format. The port is widened to long to match %ld.
    void Write(const char *format, int32_t port, const char *digits, bool portFirst)
    {
        DialStep &step = Add(DialStep::Op::Write);
        const int n = portFirst
                          ? std::snprintf(step.text, sizeof step.text, format, static_cast<long>(port), digits)
                          : std::snprintf(step.text, sizeof step.text, format, digits, static_cast<long>(port));
        step.length = n < 0 ? 0 : static_cast<size_t>(n);
    }
    void Text(const char *text)
    {
        DialStep &step = Add(DialStep::Op::Write);
        std::snprintf(step.text, sizeof step.text, "%s", text);
        step.length = std::strlen(step.text);
    }
    void Wait(uint32_t ms) { Add(DialStep::Op::Wait).ms = ms; }
    void Purge() { Add(DialStep::Op::Purge); }
    void Dtr(bool high) { Add(high ? DialStep::Op::RaiseDtr : DialStep::Op::DropDtr); }
    // Steps added after this point form the tail that RunDialSequence runs even after a failure.
    void Finally() { out_.finallyFrom = out_.count; }
    // Without a Finally call, every step is a main step and the tail is empty.
    void Done()
    {
        if (out_.finallyFrom == 0)
            out_.finallyFrom = out_.count;
    }

private:
    DialStep &Add(DialStep::Op op)
    {
        DialStep &step = out_.steps[out_.count++];
        step.op = op;
        return step;
    }
    DialSequence &out_;
};

} // namespace

// Only the three serial methods build a sequence; any other clears out and returns false. In the
// AtBangD sequence the DTR drop, wait and purge come after Finally, so DTR is lowered even when
// the dial write fails.
bool BuildSerialDialSequence(DialMethod method, int32_t port, const char *digits, DialSequence &out)
{
    char kept[kDialDigitsMax + 1];
    DialDigits(digits, kept); // at most 19 digits, whatever the caller passed
    SequenceBuilder b(out);
    switch (method) {
    case DialMethod::AtBackslashD:
        b.Write("AT\\D%ld/%s\r\n", port, kept, true);
        b.Wait(100);
        b.Purge();
        break;
    case DialMethod::AtBangD:
        b.Dtr(true);
        b.Wait(200);
        b.Purge();
        b.Write("AT!D%ld;%s\r\n", port, kept, true);
        b.Wait(200);
        b.Purge();
        b.Wait(5000);
        b.Finally();
        b.Dtr(false);
        b.Wait(100);
        b.Purge();
        break;
    case DialMethod::Mn128:
        b.Text("AT!T2\r\n");
        b.Wait(100);
        b.Purge();
        b.Write("ATD%s;%ld\r\n", port, kept, false);
        b.Wait(200);
        b.Purge();
        b.Wait(5000);
        break;
    default:
        std::memset(&out, 0, sizeof out);
        return false;
    }
    b.Done();
    return true;
}

bool RunDialSequence(const DialSequence &sequence, DialPort &port)
{
    auto run = [&port](const DialStep &step) {
        switch (step.op) {
        case DialStep::Op::Write:
            return port.Write(step.text, step.length);
        case DialStep::Op::Wait:
            port.Sleep(step.ms);
            return true;
        case DialStep::Op::Purge:
            return port.Purge();
        case DialStep::Op::RaiseDtr:
            return port.SetDtr(true);
        case DialStep::Op::DropDtr:
            return port.SetDtr(false);
        }
        return false;
    };
    bool ok = true;
    // Main steps stop at the first failure. Tail steps all run, and a failure in either part makes
    // the result false.
    for (size_t i = 0; i < sequence.finallyFrom && ok; ++i)
        ok = run(sequence.steps[i]);
    for (size_t i = sequence.finallyFrom; i < sequence.count; ++i)
        ok = run(sequence.steps[i]) && ok;
    return ok;
}

// Digits are packed two per byte from out[2], the first digit in the high nibble, and the count
// goes in out[1]. For example, "123" gives out[2] 0x12 and out[3] 0x30. A port that IsAdapterPort
// rejects leaves out all zero and returns false.
bool BuildUsbDialRequest(const char *digits, int32_t port, uint8_t (&out)[kUsbDialRequestSize])
{
    std::memset(out, 0, sizeof out);
    if (!IsAdapterPort(port))
        return false;
    char kept[kDialDigitsMax + 1];
    const size_t n = DialDigits(digits, kept);
    out[0] = 8;
    out[1] = static_cast<uint8_t>(n);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t v = static_cast<uint8_t>(kept[k] - '0');
        out[2 + k / 2] |= (k % 2 == 0) ? static_cast<uint8_t>(v << 4) : v;
    }
    static const uint8_t portBits[3] = {0x01, 0x04, 0x10};
    out[30] = portBits[port - 1];
    return true;
}

// The digits go in as ASCII after a count byte, and out[53] holds the port counted from zero. A
// rejected port leaves out all zero.
bool BuildTaDialRequest(const char *digits, int32_t port, uint8_t (&out)[kTaDialRequestSize])
{
    std::memset(out, 0, sizeof out);
    if (!IsAdapterPort(port))
        return false;
    char kept[kDialDigitsMax + 1];
    const size_t n = DialDigits(digits, kept);
    out[0] = static_cast<uint8_t>(n);
    std::memcpy(out + 1, kept, n);
    out[53] = static_cast<uint8_t>(port - 1);
    return true;
}

} // namespace tp
