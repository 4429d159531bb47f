/*
 * Decodes the call records that the USB adapter drivers hand over into a short number text. The
 * USB record holds packed BCD digits, the TA record holds ASCII, and kinds without a number give a
 * one-letter reason. Each text function clears its output first, and at most 15 characters are
 * written, so out[15] stays 0. The poll path goes through UsbStatusIsNewCall and UsbRecordText;
 * the ITMUX path goes through ItmuxNotificationText.
 */
#include "usb_records.h"

#include <cstring>

namespace tp {

// Digits beyond the 15 kept would lie past the record's 28 digit bytes.
static_assert(kUsbNumberMax <= 2 * kUsbDigitBytes, "the digits kept lie inside the record");

namespace {

size_t Letter(char letter, UsbNumberText &out)
{
    // Only out[0] is written here; the caller's memset supplies the terminator.
    out[0] = letter;
    return 1;
}

// Kinds 0, 2 and 0xFE: "O" only when something above a blank follows the kind before
// the first zero byte (the kind byte itself included).
bool HasVisibleByteBeforeZero(const uint8_t *bytes, size_t available)
{
    // Kind 0 stops the scan at once, so it never reports. Kind 0xFE is itself above 0x20, so it
    // always does. Kind 2 needs a later byte, such as 0x41, before any zero.
    for (size_t i = 0; i < available && bytes[i] != 0; ++i)
        if (bytes[i] > 0x20)
            return true;
    return false;
}

} // namespace

char UsbKindLetter(uint8_t kind)
{
    switch (kind) {
    case kKindWithheld:
        return 'P';
    case kKindPublicPhone:
        return 'C';
    case kKindUnavailable0:
    case kKindUnavailable2:
    case kKindUnavailableFE:
        return 'O';
    default:
        return 0;
    }
}

size_t UsbCallRecordNumber(const uint8_t *record, UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    const uint8_t kind = record[0];
    if (kind != kKindNumber) {
        const char letter = UsbKindLetter(kind);
        return letter ? Letter(letter, out) : 0;
    }
    size_t count = record[kUsbDigitCountOffset];
    if (count > kUsbNumberMax)
        count = kUsbNumberMax;
    for (size_t k = 0; k < count; ++k) {
        // Digit k sits in byte 2 + k/2, high nibble for even k. A count of 0x0A over 03 12 34 56
        // 78 gives 0312345678.
        const uint8_t byte = record[kUsbDigitsOffset + k / 2];
        out[k] = BcdChar(static_cast<uint8_t>((k % 2 == 0) ? byte >> 4 : byte & 0x0F));
    }
    return count;
}

size_t TaCallRecordNumber(const uint8_t *record, UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    const uint8_t kind = record[kTaKindOffset];
    if (kind != kKindNumber) {
        const char letter = UsbKindLetter(kind);
        return letter ? Letter(letter, out) : 0;
    }
    const uint8_t *number = record + kTaNumberOffset;
    size_t n = 0;
    while (n < kUsbNumberMax && number[n] != 0) {
        out[n] = static_cast<char>(number[n]);
        ++n;
    }
    return n;
}

size_t UsbRecordText(const uint8_t *record, size_t available, UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    if (!record || available < kUsbCallRecordSize)
        return 0;
    if (UsbKindLetter(record[0]) == 'O' && !HasVisibleByteBeforeZero(record, available))
        return 0;
    return UsbCallRecordNumber(record, out);
}

bool UsbStatusIsNewCall(const uint8_t (&previous)[kUsbCallStatusSize],
                        const uint8_t (&current)[kUsbCallStatusSize])
{
    // Bytes 1-37 and byte 39 are compared, so a change only in byte 38 or in bytes 40-42 does not
    // count as changed.
    const bool changed = std::memcmp(previous + 1, current + 1, 37) != 0 || previous[39] != current[39];
    return changed && current[0] == 1 && current[1] != kKindNoCall;
}

size_t ItmuxNotificationText(const uint8_t (&buffer)[kItmuxNotificationSize], UsbNumberText &out)
{
    std::memset(out, 0, sizeof out);
    const uint8_t *record = buffer + 1;
    if (buffer[0] != 1 || record[kTaCallFlagOffset] != 1 || record[kTaKindOffset] == kKindNoCall)
        return 0;
    return TaCallRecordNumber(record, out);
}

} // namespace tp
