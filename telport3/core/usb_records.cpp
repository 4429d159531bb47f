#include "usb_records.h"

#include <cstring>

namespace tp {

namespace {

size_t Letter(char letter, UsbNumberText &out)
{
    out[0] = letter;
    return 1;
}

// Kinds 0, 2 and 0xFE: "O" only when something above a blank follows the kind before
// the first zero byte (the kind byte itself included).
bool HasVisibleByteBeforeZero(const uint8_t *bytes, size_t available)
{
    for (size_t i = 0; i < available && bytes[i] != 0; ++i)
        if (bytes[i] > 0x20)
            return true;
    return false;
}

} // namespace

size_t UsbRecordText(const uint8_t *record, size_t available, UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    if (!record || available < kUsbCallRecordSize)
        return 0;
    switch (record[0]) {
    case kKindNumber: {
        size_t count = record[1];
        if (count > kUsbNumberMax)
            count = kUsbNumberMax;
        for (size_t k = 0; k < count; ++k) {
            const uint8_t byte = record[2 + k / 2];
            const uint8_t nibble = (k % 2 == 0) ? byte >> 4 : byte & 0x0F;
            out[k] = static_cast<char>(0x30 + nibble);
        }
        return count;
    }
    case kKindWithheld:
        return Letter('P', out);
    case kKindPublicPhone:
        return Letter('C', out);
    case kKindUnavailable0:
    case kKindUnavailable2:
    case kKindUnavailableFE:
        return HasVisibleByteBeforeZero(record, available) ? Letter('O', out) : 0;
    default:
        return 0;
    }
}

bool UsbStatusIsNewCall(const uint8_t (&previous)[kUsbCallStatusSize],
                        const uint8_t (&current)[kUsbCallStatusSize])
{
    const bool changed = std::memcmp(previous + 1, current + 1, 37) != 0 || previous[39] != current[39];
    return changed && current[0] == 1 && current[1] != kKindNoCall;
}

size_t ItmuxNotificationText(const uint8_t (&buffer)[kItmuxNotificationSize], UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    const uint8_t *record = buffer + 1;
    if (buffer[0] != 1 || record[1] != 1 || record[2] == kKindNoCall)
        return 0;
    switch (record[2]) {
    case kKindWithheld:
        return Letter('P', out);
    case kKindPublicPhone:
        return Letter('C', out);
    case kKindUnavailable0:
    case kKindUnavailable2:
    case kKindUnavailableFE:
        return Letter('O', out);
    case kKindNumber: {
        size_t n = 0;
        while (n < kUsbNumberMax && record[4 + n] != 0) {
            out[n] = static_cast<char>(record[4 + n]);
            ++n;
        }
        return n;
    }
    default:
        return 0;
    }
}

} // namespace tp
