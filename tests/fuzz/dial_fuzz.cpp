// Dial-out: the digits kept from the host's number, the serial dial sequences and the
// USB and ITMUX dial requests, over any number text and any port.
// Input: the dial method, the port (four bytes, little-endian), a byte of step
// failures, then the number text (zero-terminated where the input has a zero).
//
// Properties: the digits are exactly the number's "0" to "9", in order, at most 19;
// every command written is the whole command with the port and those digits, its
// length that of its text; a sequence fits its steps, and its final part runs however
// the steps before it end; a USB request decodes back to the digits and the port bit,
// a TA request holds the digits in ASCII and the port index; a port outside 1 to 3
// gives no request and a zeroed block.
#include <string>
#include <vector>

#include "dial.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using tp::DialMethod;

const DialMethod kMethods[] = {DialMethod::None,  DialMethod::AtBackslashD, DialMethod::AtBangD,
                              DialMethod::Mn128, DialMethod::Usb,          DialMethod::Itmux};
using tp::DialStep;

std::string Digits(const char *number)
{
    std::string out;
    for (const char *p = number; *p && out.size() < tp::kDialDigitsMax; ++p)
        if (*p >= '0' && *p <= '9')
            out += *p;
    return out;
}

class ScriptedPort : public tp::DialPort {
public:
    uint8_t failures = 0;
    std::vector<std::string> log;
    bool Write(const void *bytes, size_t length) override
    {
        log.push_back("write " + std::string(static_cast<const char *>(bytes), length));
        return Next();
    }
    bool Purge() override
    {
        log.push_back("purge");
        return Next();
    }
    bool SetDtr(bool high) override
    {
        log.push_back(high ? "dtr on" : "dtr off");
        return Next();
    }
    void Sleep(uint32_t) override { log.push_back("sleep"); }

private:
    bool Next() { return !((failures >> (calls_++ % 8)) & 1); }
    size_t calls_ = 0;
};

void CheckSequence(DialMethod method, int32_t port, const char *number, uint8_t failures)
{
    tp::DialSequence sequence;
    std::memset(&sequence, 0xEE, sizeof sequence);
    const bool built = tp::BuildSerialDialSequence(method, port, number, sequence);
    const bool serial = method == DialMethod::AtBackslashD || method == DialMethod::AtBangD ||
                        method == DialMethod::Mn128;
    FUZZ_CHECK(built == serial);
    if (!built)
        return;
    FUZZ_CHECK(sequence.count <= 12 && sequence.finallyFrom <= sequence.count);
    const std::string digits = Digits(number);
    const std::string p = std::to_string(port);
    std::string command;
    switch (method) {
    case DialMethod::AtBackslashD: command = "AT\\D" + p + "/" + digits + "\r\n"; break;
    case DialMethod::AtBangD: command = "AT!D" + p + ";" + digits + "\r\n"; break;
    default: command = "ATD" + digits + ";" + p + "\r\n"; break;
    }
    size_t writes = 0, found = 0;
    for (size_t i = 0; i < sequence.count; ++i) {
        const DialStep &step = sequence.steps[i];
        if (step.op != DialStep::Op::Write)
            continue;
        ++writes;
        FUZZ_CHECK(step.length < sizeof step.text && step.length == strnlen(step.text, sizeof step.text));
        found += std::string(step.text, step.length) == command;
    }
    FUZZ_CHECK(found == 1 && writes == (method == DialMethod::Mn128 ? 2u : 1u));

    ScriptedPort line;
    line.failures = failures;
    const bool ok = tp::RunDialSequence(sequence, line);
    if (method == DialMethod::AtBangD) {
        FUZZ_CHECK(line.log.size() >= 4 && line.log.front() == "dtr on");
        FUZZ_CHECK(line.log[line.log.size() - 3] == "dtr off"); // DTR goes down on every way out
    }
    if (failures == 0)
        FUZZ_CHECK(ok && line.log.size() == sequence.count);
}

void CheckRequests(int32_t port, const char *number)
{
    const std::string digits = Digits(number);
    const bool valid = port >= 1 && port <= 3;

    uint8_t usb[tp::kUsbDialRequestSize];
    std::memset(usb, 0xEE, sizeof usb);
    FUZZ_CHECK(tp::BuildUsbDialRequest(number, port, usb) == valid);
    uint8_t ta[tp::kTaDialRequestSize];
    std::memset(ta, 0xEE, sizeof ta);
    FUZZ_CHECK(tp::BuildTaDialRequest(number, port, ta) == valid);
    if (!valid) {
        for (uint8_t b : usb)
            FUZZ_CHECK(b == 0);
        for (uint8_t b : ta)
            FUZZ_CHECK(b == 0);
        return;
    }
    FUZZ_CHECK(usb[0] == 8 && usb[1] == digits.size());
    std::string decoded;
    for (size_t k = 0; k < 2 * 28; ++k) {
        const uint8_t v = k % 2 == 0 ? usb[2 + k / 2] >> 4 : usb[2 + k / 2] & 15;
        if (k < digits.size())
            decoded += static_cast<char>('0' + v);
        else
            FUZZ_CHECK(v == 0);
    }
    FUZZ_CHECK(decoded == digits);
    FUZZ_CHECK(usb[30] == (port == 1 ? 0x01 : port == 2 ? 0x04 : 0x10));

    FUZZ_CHECK(ta[0] == digits.size());
    FUZZ_CHECK(std::string(reinterpret_cast<const char *>(ta + 1), digits.size()) == digits);
    for (size_t i = 1 + digits.size(); i < 53; ++i)
        FUZZ_CHECK(ta[i] == 0);
    FUZZ_CHECK(ta[53] == port - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const DialMethod method = kMethods[choice % 6];
    int32_t port = in.Take<int32_t>();
    if (choice & 0x80)
        port = static_cast<int8_t>(port); // small ports, the ones that matter, more often
    const uint8_t failures = in.Byte();
    const std::string text = in.Rest();
    const ExactBlock number(text.c_str(), text.size() + 1); // with its terminator, no more

    char kept[tp::kDialDigitsMax + 1];
    std::memset(kept, 0xEE, sizeof kept);
    const size_t n = tp::DialDigits(number.data(), kept);
    FUZZ_CHECK(n == std::strlen(kept) && std::string(kept) == Digits(number.data()));
    FUZZ_CHECK(tp::DialDigits(nullptr, kept) == 0 && kept[0] == 0);

    CheckSequence(method, port, number.data(), failures);
    CheckRequests(port, number.data());
    return 0;
}
