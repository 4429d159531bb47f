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
constexpr size_t kUsbDigitCountOffset = 1;
constexpr size_t kUsbDigitsOffset = 2;
constexpr size_t kUsbDigitBytes = 28;
// TUsbCallStatus, 43 bytes, read with code 17: byte 0 is 1 when the block describes a
// call; bytes 1-39 are the TUsbCallRecord of the latest call.
constexpr size_t kUsbCallStatusSize = 43;
constexpr uint32_t kUsbCodeCallStatus = 17;

// TTaCallRecord, 66 bytes: byte 1 is 1 for a call, byte 2 the kind, bytes 4-18 the
// number in ASCII (ending at a zero byte or after 15 characters).
constexpr size_t kTaCallRecordSize = 66;
constexpr size_t kTaCallFlagOffset = 1;
constexpr size_t kTaKindOffset = 2;
constexpr size_t kTaNumberOffset = 4;
// The ITMUX notification buffer, 67 bytes: byte 0 is 1 for a call event, bytes 1-66 a
// TTaCallRecord.
constexpr size_t kItmuxNotificationSize = 67;
// TTaIoBlock: ends every ITMUX driver call.
constexpr size_t kTaIoBlockSize = 28;

// The character of a BCD nibble v: 0x30 + v, so 0xA-0xF become ':' to '?'. Digits and
// the stored calls' date and time alike.
//   0x3 -> '3'    0xA -> ':'
constexpr char BcdChar(uint8_t nibble) { return static_cast<char>(0x30 + nibble); }

// The reason letter a kind stands for, in both record layouts; 0 for the number kind,
// "N" and every other kind.
//   01 -> 'P'    03 -> 'C'    00, 02, FE -> 'O'    FF, 4E, 07 -> 0
char UsbKindLetter(uint8_t kind);

// Number text of a TUsbCallRecord (39 bytes) by its kind alone: 0xFF the digit count's
// BCD nibbles (a count above 15 keeps the first 15: area code first), the reason letter
// for kinds 1, 3, 0, 2 and 0xFE, nothing for the rest. Returns the text's length; 0
// means no text. Whether the record is to be reported is the caller's test.
//   FF 0A 03 12 34 56 78 00 .. | 26 01 23 00 10 45 30 ..  ->  "0312345678"
//   FF 03 12 3F ..                                         ->  "123"
//   01 00 ..                                               ->  "P"
//   4E 00 ..                                               ->  ""
size_t UsbCallRecordNumber(const uint8_t *record, UsbNumberText &out);

// Number text of a TTaCallRecord (66 bytes) by its kind: 0xFF the number characters
// at 4 (at most 15, ending at a zero byte), the reason letter for kinds 1, 3, 0, 2 and
// 0xFE, nothing for the rest. Whether the record is a call (byte 1) is the caller's
// test.
//   00 01 FF 00 "0312345678" 00 ..  ->  "0312345678"
//   00 01 03 00 00 ..               ->  "C"
size_t TaCallRecordNumber(const uint8_t *record, UsbNumberText &out);

// Number text of a TUsbCallRecord seen by the poll (`available` bytes may be read from
// record, at least 39 - the scan of kinds 0 and 2 may run on into the bytes after it).
//   FF 0A 03 12 34 56 78 ...  ->  "0312345678"
//   01 ...                    ->  "P"
//   02 41 00 ...              ->  "O"
//   02 20 05 00 41 ...        ->  ""
// The text of UsbCallRecordNumber, except that kinds 0, 2 and 0xFE give "O" only when
// some byte from the kind up to the first zero byte is above 0x20 (so kind 0 never
// reports). Returns the text's length; 0 means no text.
size_t UsbRecordText(const uint8_t *record, size_t available, UsbNumberText &out);

// Whether a freshly read TUsbCallStatus is a new call to report: it differs from the
// previous block in bytes 1-37 or byte 39, its byte 0 is 1, its kind is not "N".
//   previous 01 | 01 00 ..          current 01 | FF 0A 03 12 ..            ->  true
//   previous 01 | 01 00 ..          current 00 | FF 0A 03 12 ..            ->  false
//   previous 01 | FF 0A 03 12 ..    current the same but byte 40 changed   ->  false
bool UsbStatusIsNewCall(const uint8_t (&previous)[kUsbCallStatusSize],
                        const uint8_t (&current)[kUsbCallStatusSize]);

// Number text of an ITMUX notification buffer (67 bytes), or 0 when it reports
// nothing: byte 0 must be 1, the record's call byte 1 and its kind not "N"; then the
// text of TaCallRecordNumber.
//   01 | 00 01 FF 00 "0312345678" 00 ...  ->  "0312345678"
//   01 | 00 01 FE 00 ...                  ->  "O"
//   01 | 00 00 FF 00 "0312345678" 00 ...  ->  ""   (not a call)
size_t ItmuxNotificationText(const uint8_t (&buffer)[kItmuxNotificationSize], UsbNumberText &out);

} // namespace tp
