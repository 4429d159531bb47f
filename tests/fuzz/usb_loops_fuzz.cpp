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
#include "line_errors.h"
#include "usb_loops.h"

namespace {

struct Input {
    const uint8_t *p;
    size_t left;
    bool Byte(uint8_t &out)
    {
        if (left == 0)
            return false;
        out = *p++;
        --left;
        return true;
    }
    void Fill(uint8_t *out, size_t n)
    {
        const size_t take = n < left ? n : left;
        std::memcpy(out, p, take);
        p += take;
        left -= take;
    }
};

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

class PollDriver : public tp::UsbDriver {
public:
    Input *in;
    int32_t loadResult = 0;
    std::vector<std::string> log;
    // What the loop should report, worked out as the driver answers.
    std::vector<std::string> expected;
    bool expectError = false;

    int32_t Load() override
    {
        log.push_back("load");
        return loadResult;
    }
    void Unload() override { log.push_back("unload"); }
    bool ReadCallStatus(uint8_t (&block)[tp::kUsbCallStatusSize], uint32_t &result1, uint32_t &result2) override
    {
        for (uint8_t b : block)
            FUZZ_CHECK(b == 0);
        FUZZ_CHECK(result1 == 0 && result2 == 0);
        uint8_t flags = 0;
        in->Byte(flags);
        const bool ok = flags & 1;
        const bool busy = flags & 2;
        if (!ok) {
            if (busy) {
                result1 = 1;
                result2 = 131;
            }
            Expect(false, busy, block);
            return false;
        }
        in->Fill(block, sizeof block);
        Expect(true, false, block);
        return true;
    }
    bool Pause(uint32_t ms) override
    {
        FUZZ_CHECK(ms == tp::UsbPollLoop::kPollMs);
        return TerminateRequested();
    }
    bool TerminateRequested() const override { return in->left == 0; }

private:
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

class ItmuxDriver : public tp::ItmuxDriver {
public:
    Input *in;
    int32_t loadResult = 0;
    uint8_t openFlags = 0;
    std::vector<std::string> log;
    std::vector<std::string> expected;
    bool expectError = false;
    uint8_t *armed = nullptr;
    int slicesLeft = 0;

    int32_t Load() override
    {
        log.push_back("load");
        if (loadResult)
            return loadResult;
        in->Byte(openFlags);
        expectError = !(openFlags & 1) || !(openFlags & 2);
        return 0;
    }
    void Unload() override { log.push_back("unload"); }
    bool OpenDevice() override
    {
        log.push_back("open");
        return openFlags & 1;
    }
    bool MakeEvent() override
    {
        log.push_back("event");
        return openFlags & 2;
    }
    bool ArmNotification(uint8_t (&buffer)[tp::kItmuxNotificationSize]) override
    {
        for (uint8_t b : buffer)
            FUZZ_CHECK(b == 0);
        uint8_t flags = 0;
        in->Byte(flags);
        if (flags & 1) {
            expectError = true;
            return false;
        }
        armed = buffer;
        slicesLeft = (flags >> 1) & 7;
        return true;
    }
    bool WaitEvent(uint32_t ms) override
    {
        FUZZ_CHECK(ms == tp::ItmuxWaitLoop::kWaitSliceMs && armed != nullptr);
        if (slicesLeft-- > 0 || in->left == 0)
            return false;
        in->Fill(armed, tp::kItmuxNotificationSize);
        tp::UsbNumberText text;
        if (tp::ItmuxNotificationText(*reinterpret_cast<uint8_t(*)[tp::kItmuxNotificationSize]>(armed), text) > 0)
            expected.push_back(text);
        armed = nullptr;
        return true;
    }
    void ResetEvent() override {}
    void CloseEvent() override { log.push_back("close-event"); }
    void CloseDevice() override { log.push_back("close-device"); }
    bool TerminateRequested() const override { return in->left == 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    uint8_t choice = 0;
    in.Byte(choice);
    Sink sink;
    const int32_t load = LoadResult(choice);

    if ((choice & 1) == 0) {
        PollDriver driver;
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
        FUZZ_CHECK((std::vector<std::string>{"load", "unload"}) == driver.log);
        return 0;
    }

    ItmuxDriver driver;
    driver.in = &in;
    driver.loadResult = load;
    tp::ItmuxWaitLoop loop(driver, sink);
    loop.Execute();
    if (load != 0) {
        FUZZ_CHECK(sink.error == load && driver.log == std::vector<std::string>{"load"});
        return 0;
    }
    FUZZ_CHECK(sink.numbers == driver.expected);
    FUZZ_CHECK((sink.error == TP_LINEERROR_USB_OTHER) == driver.expectError);
    std::vector<std::string> release = {"load", "open"};
    if (driver.openFlags & 1) {
        release.push_back("event");
        release.push_back("close-device");
        if (driver.openFlags & 2)
            release.push_back("close-event");
    }
    release.push_back("unload");
    FUZZ_CHECK(driver.log == release);
    return 0;
}
