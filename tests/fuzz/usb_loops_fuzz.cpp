// The USB polling loop and the ITMUX waiting loop over scripted drivers, with what the
// driver answers taken from the input: status blocks and failed polls, notification
// buffers and the slices before each event, refused requests.
//
// Input: a byte choosing the loop and how the driver loads (bit 0: ITMUX; bits 1-2:
// loaded, 311, 312), then steps until the input ends, which is the close:
//   poll:  a flag byte (bit 0 the read succeeds, bit 1 the result words are 1 and 131)
//          and, when it succeeds, the 43-byte status block;
//   ITMUX: a flag byte for the device's open and the event (bits 0, 1), then per arm a
//          flag byte (bit 0 refused, bits 1-3 slices before the event) and the 67-byte
//          buffer the driver fills when the event comes.
//
// Properties: the numbers reported are those of the blocks and buffers that describe a
// new call (the first block never), each well formed; a line error is 311, 312 or 313,
// the last thing reported, and comes exactly when the driver's answers call for it;
// the driver is released once, the device before its event before the library.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "line_errors.h"
#include "native/scripted_drivers.h"
#include "usb_loops.h"

namespace {

class Sink : public tp::NotifySink {
public:
    std::vector<std::string> numbers;
    int32_t error = 0;
    void Notify(uint32_t message, const TNotifyData &data) override
    {
        FUZZ_CHECK(error == 0); // nothing follows a line error
        FUZZ_CHECK(data.Text != nullptr && std::strlen(data.Text) == static_cast<size_t>(data.Length));
        if (message == WM_CALLERNUMBER) {
            FUZZ_CHECK(data.Code == TP_CODE_CALLERNUMBER && data.Length >= 1 && data.Length <= 15);
            numbers.emplace_back(data.Text, data.Length);
        } else {
            FUZZ_CHECK(message == WM_LINEERROR);
            FUZZ_CHECK(data.Code >= TP_LINEERROR_USB_LOAD && data.Code <= TP_LINEERROR_USB_OTHER);
            FUZZ_CHECK(std::strcmp(data.Text, tp::LineErrorText(data.Code)) == 0);
            error = data.Code;
        }
    }
};

int32_t LoadResult(uint8_t choice)
{
    const int32_t results[] = {0, TP_LINEERROR_USB_LOAD, TP_LINEERROR_USB_ENTRY, 0};
    return results[(choice >> 1) & 3];
}

// A scripted driver that answers from the input, whose end is the close, and works out
// what the loop should report as it answers.
template <typename Driver> class FromInput : public Driver {
public:
    FuzzInput *in = nullptr;
    std::vector<std::string> expected;
    bool expectError = false;

    bool TerminateRequested() const override { return in->Left() == 0; }

protected:
    void Broken(const char *what) override { FuzzBroken(what); }
};

// Answers each read from the input, and works out what the loop should report.
class InputPollDriver : public FromInput<ScriptedUsbDriver> {
private:
    bool NextPoll(Poll &p) override
    {
        const uint8_t flags = in->Byte();
        p.ok = flags & 1;
        if (p.ok) {
            p.block.assign(tp::kUsbCallStatusSize, 0);
            in->Fill(p.block.data(), p.block.size());
        } else if (flags & 2) {
            p.result1 = 1;
            p.result2 = 131;
        }
        return true;
    }
    void OnPoll(const Poll &p, const uint8_t (&block)[tp::kUsbCallStatusSize]) override
    {
        Expect(p.ok, !p.ok && p.result1 == 1 && p.result2 == 131, block);
    }

    // The rule: the first block is kept; a failed first read is tried once more after a
    // pause, a second failure ends the line with 313; later, two failed reads in a row
    // end it unless the driver says it is busy (1, 131).
    void Expect(bool ok, bool busy, const uint8_t (&block)[tp::kUsbCallStatusSize])
    {
        ++reads_;
        if (!havePrevious_) {
            if (ok) {
                std::memcpy(previous_, block, sizeof previous_);
                havePrevious_ = true;
            } else if (reads_ == 2) {
                expectError = true;
            }
            return;
        }
        if (!ok) {
            if (failedBefore_ && !busy)
                expectError = true;
            failedBefore_ = true;
            return;
        }
        failedBefore_ = false;
        if (tp::UsbStatusIsNewCall(previous_, block)) {
            tp::UsbNumberText text;
            if (tp::UsbRecordText(block + 1, tp::kUsbCallStatusSize - 1, text) > 0)
                expected.push_back(text);
        }
        std::memcpy(previous_, block, sizeof previous_);
    }
    uint8_t previous_[tp::kUsbCallStatusSize] = {};
    bool havePrevious_ = false;
    bool failedBefore_ = false;
    int reads_ = 0;
};

// Arms, delays and fills each notification from the input, and works out what the
// loop should report; the input's end is the close.
class InputItmuxDriver : public FromInput<ScriptedItmuxDriver> {
private:
    bool NextArm(int &slices) override
    {
        const uint8_t flags = in->Byte();
        if (flags & 1) {
            expectError = true;
            return false;
        }
        slices = (flags >> 1) & 7;
        return true;
    }
    bool Deliver(uint8_t (&buffer)[tp::kItmuxNotificationSize]) override
    {
        if (in->Left() == 0)
            return false;
        in->Fill(buffer, sizeof buffer);
        tp::UsbNumberText text;
        if (tp::ItmuxNotificationText(buffer, text) > 0)
            expected.push_back(text);
        return true;
    }
    void Idle() override {}
};

// What the driver loaded, opened and made, and how it was released, without the
// polling and waiting in between.
std::vector<std::string> Lifecycle(const std::vector<std::string> &log)
{
    std::vector<std::string> out;
    for (const std::string &entry : log)
        if (entry == "load" || entry == "open" || entry == "event" || entry == "close device" ||
            entry == "close event" || entry == "unload")
            out.push_back(entry);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    Sink sink;
    const int32_t load = LoadResult(choice);

    if ((choice & 1) == 0) {
        InputPollDriver driver;
        driver.in = &in;
        driver.loadResult = load;
        tp::UsbPollLoop loop(driver, sink);
        loop.Execute();
        if (load != 0) {
            FUZZ_CHECK(sink.error == load && sink.numbers.empty());
            FUZZ_CHECK(driver.log == std::vector<std::string>{"load"});
            return 0;
        }
        FUZZ_CHECK(sink.numbers == driver.expected);
        FUZZ_CHECK((sink.error == TP_LINEERROR_USB_OTHER) == driver.expectError);
        FUZZ_CHECK((std::vector<std::string>{"load", "unload"}) == Lifecycle(driver.log));
        return 0;
    }

    InputItmuxDriver driver;
    driver.in = &in;
    driver.loadResult = load;
    uint8_t openFlags = 0;
    if (load == 0) {
        // Loading is the loop's first step: the flags come next in the input.
        openFlags = in.Byte();
        driver.deviceOpens = openFlags & 1;
        driver.eventMade = openFlags & 2;
        driver.expectError = !driver.deviceOpens || !driver.eventMade;
    }
    tp::ItmuxWaitLoop loop(driver, sink);
    loop.Execute();
    if (load != 0) {
        FUZZ_CHECK(sink.error == load && driver.log == std::vector<std::string>{"load"});
        return 0;
    }
    FUZZ_CHECK(sink.numbers == driver.expected);
    FUZZ_CHECK((sink.error == TP_LINEERROR_USB_OTHER) == driver.expectError);
    std::vector<std::string> release = {"load", "open"};
    if (openFlags & 1) {
        release.push_back("event");
        release.push_back("close device");
        if (openFlags & 2)
            release.push_back("close event");
    }
    release.push_back("unload");
    FUZZ_CHECK(Lifecycle(driver.log) == release);
    return 0;
}
