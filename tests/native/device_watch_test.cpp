// The receive loop watching its device: a device whose DSR or DCD was seen high and
// that drops both, or a port that fails under the wait, reaches the host as one
// WM_LINEERROR 321 per going; a device that never raised them is not watched.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "line_errors.h"
#include "recv_loop.h"

namespace {

// A slice showing both DSR and DCD high, so that a later slice of 0 is a drop of both after being
// seen high.
constexpr uint32_t kBoth = tp::SerialPort::kSignalDsr | tp::SerialPort::kSignalDcd;
constexpr uint32_t kDsr = tp::SerialPort::kSignalDsr;
constexpr uint32_t kDcd = tp::SerialPort::kSignalDcd;
// The port cannot say what its signals are; in the "the port cannot tell" case this value is never
// taken as high, so no going is reported.
constexpr uint32_t kUnknown = tp::SerialPort::kSignalsUnknown;

// One wait of the loop: the device's signals at each 200 ms slice that ends without an
// event, then the event (bytes arriving), or a wait that fails outright.
struct Wait {
    // Each entry is what DeviceSignals reports after a slice that ends with no event; once they
    // are used up, the next slice delivers the bytes as the event, and an empty list delivers them
    // at once.
    std::vector<uint32_t> slices;
    std::string bytes;
    // The wait cannot even start: StartWait returns false with WaitFailed true, as a port that
    // breaks under the loop.
    bool failsOutright = false;
};

// A scripted port that also receives the loop's notifications, so one object both drives the loop
// and records what reaches the host.
class WatchedPort : public tp::SerialPort, public tp::RecvEvents {
public:
    std::deque<Wait> waits;
    tp::RecvLoop *loop = nullptr;
    bool terminateBeforeFailure = false;
    std::vector<int32_t> errors;
    std::vector<std::string> errorTexts;
    std::vector<std::string> numbers;

    bool SetMask(uint32_t) override { return true; }
    // Resetting failed_ and mask_ on every wait keeps one wait's outcome from leaking into the
    // next.
    bool StartWait() override
    {
        failed_ = false;
        mask_ = 0;
        if (waits.empty()) {
            // With no terminate here, Execute would keep starting waits that have nothing to give.
            loop->RequestTerminate(); // the script is over: as a close would
            return false;
        }
        current_ = waits.front();
        waits.pop_front();
        if (current_.failsOutright) {
            // Ordering the terminate before the failure mimics a close that ends the wait, which
            // the last case expects to report nothing.
            if (terminateBeforeFailure)
                loop->RequestTerminate();
            failed_ = true;
            return false;
        }
        slice_ = 0;
        return true;
    }
    // Each scripted slice ends without an event and moves signals_ forward; after the last, the
    // bytes are queued and the call reports a received-character event.
    bool WaitSlice(uint32_t) override
    {
        if (slice_ < current_.slices.size()) {
            signals_ = current_.slices[slice_++];
            return false;
        }
        input_ += current_.bytes;
        mask_ = tp::kEvRxChar;
        return true;
    }
    uint32_t FinishWait() override { return mask_; }
    uint32_t ClearErrors() override { return 0; }
    // Only up to size bytes are handed out and removed from the front, so whatever the loop does
    // not read stays queued for its next read.
    size_t ReadAvailable(void *buffer, size_t size) override
    {
        const size_t n = input_.size() < size ? input_.size() : size;
        std::memcpy(buffer, input_.data(), n);
        input_.erase(0, n);
        return n;
    }
    void Write(const void *, size_t) override {}
    void Purge() override {}
    void Sleep(uint32_t) override {}
    uint32_t DeviceSignals() override { return signals_; }
    bool WaitFailed() const override { return failed_; }

    void Notify(uint32_t message, const TNotifyData &data) override
    {
        const std::string text(data.Text, static_cast<size_t>(data.Length));
        // Length must equal the text's zero-terminated length, so a text with a stray or missing
        // terminator fails every case.
        EXPECT_EQ(std::strlen(data.Text), static_cast<size_t>(data.Length));
        if (message == WM_LINEERROR) {
            errors.push_back(data.Code);
            errorTexts.push_back(text);
        } else {
            numbers.push_back(text);
        }
    }
    void SignalRecordReady() override {}

private:
    Wait current_;
    size_t slice_ = 0;
    // Before the first slice the port reports it cannot tell, so nothing counts as high until a
    // slice says so.
    uint32_t signals_ = kUnknown;
    uint32_t mask_ = 0;
    bool failed_ = false;
    std::string input_;
};

// One framed record whose number every case expects back as "0312345678", without the padding
// spaces that follow it in the record.
const std::string kCall = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03\x02";

struct Case {
    const char *name;
    std::vector<Wait> waits;
    int gone;                 // WM_LINEERROR 321 expected
    std::vector<std::string> numbers;
    bool terminateBeforeFailure = false;
};

// "one of the two stays high" never has both low at once, so nothing is told; in "half a record
// before the going" the first wait leaves 12 bytes of the record, and only the full record sent
// after the going yields a number, exactly one.
std::vector<Case> Cases()
{
    return {
        {"both fall after being high", {{{kBoth, kBoth, 0}, kCall}}, 1, {"0312345678"}},
        {"a fall is told once, however long it lasts", {{{kBoth, 0, 0, 0, 0}, kCall}}, 1, {"0312345678"}},
        {"each going is told", {{{kBoth, 0, kBoth, 0}, kCall}}, 2, {"0312345678"}},
        {"DSR alone was high", {{{kDsr, 0}, kCall}}, 1, {"0312345678"}},
        {"DCD alone was high", {{{kDcd, 0}, kCall}}, 1, {"0312345678"}},
        {"one of the two stays high", {{{kBoth, kDsr, kDcd}, kCall}}, 0, {"0312345678"}},
        {"never high: a three-wire cable", {{{0, 0, 0}, kCall}}, 0, {"0312345678"}},
        {"the port cannot tell", {{{kUnknown, kUnknown}, kCall}}, 0, {"0312345678"}},
        {"half a record before the going is dropped",
         {{{kBoth}, kCall.substr(0, 12)}, {{kBoth, 0, kBoth}, kCall}}, 1, {"0312345678"}},
        {"the port fails under the wait", {{{kBoth}, kCall}, {{}, "", true}}, 1, {"0312345678"}},
        {"the close ends the wait: nothing told", {{{kBoth}, kCall}, {{}, "", true}}, 0, {"0312345678"}, true},
    };
}

TEST(DeviceWatch, TellsTheHostWhenTheDeviceGoes)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        WatchedPort port;
        // A fresh port and loop per case, so no signal history or queued bytes carry over between
        // cases.
        tp::RecvLoop loop{port, port};
        loop.TypeCode = 1; // ND family: no set-up commands
        port.loop = &loop;
        port.waits.assign(c.waits.begin(), c.waits.end());
        port.terminateBeforeFailure = c.terminateBeforeFailure;
        loop.Execute();
        // Exactly gone copies of the device-gone code: any other line error, or one report too
        // many, fails the case.
        EXPECT_EQ(port.errors, std::vector<int32_t>(static_cast<size_t>(c.gone), TP_LINEERROR_DEVICE_GONE));
        for (const std::string &text : port.errorTexts)
            EXPECT_EQ(text, tp::LineErrorText(TP_LINEERROR_DEVICE_GONE));
        // Every case still yields the number, so a going or a failed wait does not lose a record
        // already received.
        EXPECT_EQ(port.numbers, c.numbers);
    }
}

TEST(DeviceWatch, TextOfTheCode)
{
    const char *text = tp::LineErrorText(TP_LINEERROR_DEVICE_GONE);
    ASSERT_NE(text, nullptr);
    // Compared byte for byte with the stored text, so any change to it shows here.
    EXPECT_STREQ(text, "機器との接続が切れました。");
    // Inside a zero-padded 50-byte slot, as every line error text.
    for (size_t i = std::strlen(text); i < 50; ++i)
        EXPECT_EQ(text[i], 0) << i;
}

} // namespace
