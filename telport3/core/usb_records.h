// Call records of the USB terminal adapters, as their driver hands them over, and the
// number text each yields. Portable: no Windows headers; pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tp {

// The number text sent to the host: at most 15 characters and a terminating zero.
constexpr size_t kUsbNumberMax = 15;
using UsbNumberText = char[kUsbNumberMax + 1];

// Kinds of a call record (byte 0 of TUsbCallRecord, byte 2 of TTaCallRecord).
enum UsbCallKind : uint8_t {
    kKindUnavailable0 = 0x00,
    kKindWithheld = 0x01,
    kKindUnavailable2 = 0x02,
    kKindPublicPhone = 0x03,
    kKindNoCall = 0x4E, // "N": no call, end of a stored list
    kKindUnavailableFE = 0xFE,
    kKindNumber = 0xFF,
};

// TUsbCallRecord, 39 bytes: kind, digit count, 28 bytes of packed BCD digits (high
// nibble first), then the date and time in BCD.
constexpr size_t kUsbCallRecordSize = 39;
// TUsbCallStatus, 43 bytes, read with code 17: byte 0 is 1 when the block describes a
// call; bytes 1-39 are the TUsbCallRecord of the latest call.
constexpr size_t kUsbCallStatusSize = 43;
constexpr uint32_t kUsbCodeCallStatus = 17;

// TTaCallRecord, 66 bytes: byte 1 is 1 for a call, byte 2 the kind, bytes 4-18 the
// number in ASCII (ending at a zero byte or after 15 characters).
constexpr size_t kTaCallRecordSize = 66;
// The ITMUX notification buffer, 67 bytes: byte 0 is 1 for a call event, bytes 1-66 a
// TTaCallRecord.
constexpr size_t kItmuxNotificationSize = 67;
// TTaIoBlock: ends every ITMUX driver call.
constexpr size_t kTaIoBlockSize = 28;

// Number text of a TUsbCallRecord (39 bytes; `available` bytes may be read from
// record, at least 39 - the scan of kinds 0 and 2 may run on into the bytes after it).
//   FF 0A 03 12 34 56 78 ...  ->  "0312345678"
//   01 ...                    ->  "P"
// Kind 0xFF: the digit count's BCD nibbles, 0xA-0xF becoming ':' to '?'; a count above
// 15 keeps the first 15 digits (the most significant ones: area code first). Kinds 0,
// 2 and 0xFE: "O", unless every byte from the kind up to the first zero byte is 0x20
// or less (so kind 0 never reports). Returns the text's length; 0 means no text.
size_t UsbRecordText(const uint8_t *record, size_t available, UsbNumberText &out);

// Whether a freshly read TUsbCallStatus is a new call to report: it differs from the
// previous block in bytes 1-37 or byte 39, its byte 0 is 1, its kind is not "N".
bool UsbStatusIsNewCall(const uint8_t (&previous)[kUsbCallStatusSize],
                        const uint8_t (&current)[kUsbCallStatusSize]);

// Number text of an ITMUX notification buffer (67 bytes), or 0 when it reports
// nothing: byte 0 must be 1, the record's call byte 1 and its kind not "N". Kinds 1,
// 3: "P", "C"; 0, 2, 0xFE: "O"; 0xFF: the record's number characters (at most 15,
// ending at a zero byte); other kinds: nothing.
//   01 | 00 01 FF 00 "0312345678" 00 ...  ->  "0312345678"
size_t ItmuxNotificationText(const uint8_t (&buffer)[kItmuxNotificationSize], UsbNumberText &out);

} // namespace tp
