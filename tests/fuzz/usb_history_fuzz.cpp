// The stored calls of the USB terminal adapters: the ITMUX read buffer walked into
// records, and the USB family's pages read through a scripted driver.
//
// Input: the count for the ITMUX walk (signed), the count for the USB read, four bytes
// of driver failures (one bit per call), then the buffer's bytes: the 6600-byte ITMUX
// buffer and the USB pages of 390 bytes all start there (shorter inputs end in zeros).
//
// Properties: no more records than the count and the device holds, the latest ones
// first, each equal to its entry's own record; nothing written past them; the USB read
// asks for pages 0, 1, ... in order, tries each at most twice, fails only when a page
// failed twice running, and stops after an entry of kind "N".
#include <vector>

#include "fuzz_check.h"
#include "history_read.h"

namespace {

std::vector<THistoryRecord> Records(const uint8_t *entries, size_t count, size_t entrySize, bool ta,
                                    bool &ended)
{
    std::vector<THistoryRecord> found;
    ended = false;
    for (size_t i = 0; i < count; ++i) {
        THistoryRecord record;
        const tp::EntryOutcome outcome = ta ? tp::TaEntryToRecord(entries + i * entrySize, record)
                                            : tp::UsbEntryToRecord(entries + i * entrySize, record);
        if (outcome == tp::EntryOutcome::End) {
            ended = true;
            break;
        }
        if (outcome == tp::EntryOutcome::Record)
            found.push_back(record);
    }
    return found;
}

void CheckOut(const std::vector<THistoryRecord> &out, size_t written, const std::vector<THistoryRecord> &found)
{
    FUZZ_CHECK(written <= found.size());
    for (size_t i = 0; i < written; ++i)
        FUZZ_CHECK(std::memcmp(&out[i], &found[found.size() - 1 - i], sizeof(THistoryRecord)) == 0);
    for (size_t i = written; i < out.size(); ++i)
        for (size_t b = 0; b < sizeof(THistoryRecord); ++b)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(&out[i])[b] == 0xEE);
}

class ScriptedDriver : public tp::UsbDriverLink {
public:
    const std::vector<uint8_t> *pages = nullptr;
    uint32_t failures = 0;
    std::vector<int> asked;
    bool Control(uint32_t code, void *out, uint32_t outLength, const void *in, uint32_t inLength) override
    {
        FUZZ_CHECK(code == tp::kUsbCodeStoredCalls && outLength == tp::kUsbPageSize && inLength == 2);
        const int page = static_cast<const uint8_t *>(in)[0];
        asked.push_back(page);
        const bool fail = (failures >> (asked.size() - 1)) & 1;
        if (fail)
            return false;
        std::memcpy(out, pages->data() + page * tp::kUsbPageSize, tp::kUsbPageSize);
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const int32_t taCount = static_cast<int8_t>(data[0]) * 2;
    const int32_t usbCount = data[1];
    const uint32_t failures = data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24;
    std::vector<uint8_t> bytes(data + 6, data + size);
    bytes.resize(tp::kTaBufferSize > 16 * tp::kUsbPageSize ? tp::kTaBufferSize : 16 * tp::kUsbPageSize, 0);

    // ITMUX: the 6600-byte buffer, exactly.
    {
        const ExactBlock buffer(bytes.data(), tp::kTaBufferSize);
        const size_t room = taCount <= 0 ? 0 : (taCount < 100 ? taCount : 100);
        std::vector<THistoryRecord> out(room + 1);
        std::memset(out.data(), 0xEE, out.size() * sizeof(THistoryRecord));
        const int32_t written = tp::ConvertTaHistory(buffer.bytes(), taCount, out.data());
        bool ended;
        const std::vector<THistoryRecord> found = Records(buffer.bytes(), tp::kTaEntryCount, tp::kTaEntrySize, true, ended);
        FUZZ_CHECK(written >= 0 && static_cast<size_t>(written) == (found.size() < room ? found.size() : room));
        CheckOut(out, written, found);
    }

    // USB: pages 0..15 of the same bytes.
    {
        ScriptedDriver driver;
        driver.pages = &bytes;
        driver.failures = failures;
        const int32_t pages = tp::UsbPagesToRead(usbCount);
        std::vector<THistoryRecord> out(usbCount + 1);
        std::memset(out.data(), 0xEE, out.size() * sizeof(THistoryRecord));
        int32_t written = -1;
        const int32_t result = tp::ReadUsbHistory(driver, usbCount, out.data(), written);

        // Which pages were asked for, in order, each once or twice.
        int expected = 0;
        bool twiceFailed = false;
        for (size_t i = 0; i < driver.asked.size(); ++i) {
            const bool fail = (failures >> i) & 1;
            FUZZ_CHECK(driver.asked[i] == expected);
            if (fail && i + 1 < driver.asked.size() && driver.asked[i + 1] == expected) {
                const bool again = (failures >> (i + 1)) & 1;
                ++i;
                if (again)
                    twiceFailed = true;
                else
                    ++expected;
                continue;
            }
            FUZZ_CHECK(!fail); // a failed try is always tried again
            ++expected;
        }
        FUZZ_CHECK(expected <= pages);
        if (result != TP_HISTORY_OK) {
            FUZZ_CHECK(result == TP_HISTORY_FAILED && twiceFailed);
            return 0;
        }
        FUZZ_CHECK(!twiceFailed);
        bool ended = false;
        const std::vector<THistoryRecord> found =
            Records(bytes.data(), static_cast<size_t>(expected) * tp::kUsbPageEntries, tp::kUsbEntrySize, false, ended);
        FUZZ_CHECK(expected == pages || ended);
        FUZZ_CHECK(written >= 0 && written <= usbCount && static_cast<size_t>(written) == found.size());
        CheckOut(out, written, found);
    }
    return 0;
}
