// Call records of the USB terminal adapters: the number text of each kind, the BCD
// digits, the cut at 15 characters, and when a call-status block is a new call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../printable.h"
#include "usb_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 43-byte call-status block: status byte, then the record bytes, zero-padded.
Bytes StatusBlock(uint8_t status, Bytes record)
{
    // The record is copied from byte 1 and stops at the block's end, so an over-long record is cut
    // rather than written past.
    Bytes block(tp::kUsbCallStatusSize, 0);
    block[0] = status;
    for (size_t i = 0; i < record.size() && i + 1 < block.size(); ++i)
        block[1 + i] = record[i];
    return block;
}

// Pads the record to the 42 bytes after the status byte, using fill. The output is pre-set to 0x7F
// so any byte the decoder leaves untouched shows up. The function then checks the returned length
// against the terminator and checks that every byte after the text is zero.
std::string RecordText(const Bytes &record, uint8_t fill)
{
    Bytes bytes(42, fill);
    std::memcpy(bytes.data(), record.data(), record.size());
    tp::UsbNumberText out;
    std::memset(out, 0x7F, sizeof out);
    // The length passed bounds how far the decoder may read.
    const size_t n = tp::UsbRecordText(bytes.data(), bytes.size(), out);
    EXPECT_EQ(n, std::strlen(out)) << "length and terminator agree";
    for (size_t i = n; i < sizeof out; ++i)
        EXPECT_EQ(out[i], 0) << "zero-padded at " << i;
    return std::string(out, n);
}

// Digits are BCD, high nibble first; an odd count stops after the high nibble of the last byte, so
// count 3 over 12 34 gives 123. Each nibble becomes '0' plus its value, so A to F land on ':' to
// '?'. Counts above 15, including 0xFF, keep the first 15 digits. Kinds 01, 03 and FE give P, C
// and O without reading digits.
TEST(UsbRecordText, KindsAndDigits)
{
    struct Case { const char *why; Bytes record; const char *text; };
    const Case cases[] = {
        {"ten digits", {0xFF, 10, 0x03, 0x12, 0x34, 0x56, 0x78}, "0312345678"},
        {"odd count takes the high nibble last", {0xFF, 3, 0x12, 0x34}, "123"},
        {"nibbles A-F become : to ?", {0xFF, 6, 0xAB, 0xCD, 0xEF}, ":;<=>?"},
        {"nibble A alone", {0xFF, 2, 0x0A}, "0:"},
        {"fifteen digits", {0xFF, 15, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45}, "012345678901234"},
        {"more than 15: the first 15 are kept",
         {0xFF, 20, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x45, 0x67, 0x89}, "012345678901234"},
        {"count 0xFF is cut as well", {0xFF, 0xFF, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
         "111111111111111"},
        {"no digits, nothing to send", {0xFF, 0}, ""},
        {"withheld", {0x01, 5, 0x12}, "P"},
        {"public phone", {0x03}, "C"},
        {"kind 0: its own zero ends the scan", {0x00, 0x41, 0x42}, ""},
        {"kind 2 with only blanks and controls before the zero", {0x02, 0x20, 0x05, 0x00, 0x41}, ""},
        {"kind 2 with a visible byte before the zero", {0x02, 0x05, 0x21}, "O"},
        {"kind 0xFE always", {0xFE}, "O"},
        {"no call", {0x4E, 10, 0x03}, ""},
        {"other kinds carry nothing", {0x07, 10, 0x03}, ""},
    };
    for (const Case &c : cases) {
        // Each case runs over both fills to show that bytes after the record do not change the
        // text.
        for (uint8_t fill : {0x00, 0xFF}) {
            if (fill == 0xFF && (c.record[0] == 0x00 || c.record[0] == 0x02))
                continue; // those scans run on until a zero: the fill decides them
            SCOPED_TRACE(std::string(c.why) + " fill " + std::to_string(fill));
            EXPECT_EQ(RecordText(c.record, fill), c.text);
        }
    }
}

// The kind 2 scan looks for a visible byte before a zero and is bounded by the length it is given.
TEST(UsbRecordText, KindTwoScanStopsAtTheEndOfWhatMayBeRead)
{
    // Blanks up to the end of the block and no zero: nothing, and nothing read beyond.
    // (An exact-size heap block: the sanitizers catch a read past it.)
    Bytes record(42, 0x20);
    record[0] = 0x02;
    tp::UsbNumberText out;
    EXPECT_EQ(tp::UsbRecordText(record.data(), record.size(), out), 0u);
    // With a visible byte in the last position the scan reports O, so the scan reaches the block's
    // final byte.
    record[41] = 0x41;
    EXPECT_EQ(tp::UsbRecordText(record.data(), record.size(), out), 1u) << "a visible last byte counts";
    EXPECT_EQ(tp::UsbRecordText(record.data(), 38, out), 0u) << "too short to be a record";
}

// The decoder both the poll and the stored calls use: the kind alone decides, so kinds
// 0 and 2 give "O" here whatever follows them.
TEST(UsbCallRecordNumber, KindsAndDigits)
{
    // These cases cover UsbCallRecordNumber, which takes no length; it is given a block of exactly
    // kUsbCallRecordSize bytes.
    struct Case { const char *why; Bytes record; const char *text; };
    const Case cases[] = {
        {"ten digits", {0xFF, 10, 0x03, 0x12, 0x34, 0x56, 0x78}, "0312345678"},
        {"nibble A", {0xFF, 2, 0x1A}, "1:"},
        {"count 0xFF keeps the first 15", {0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56},
         "123456789012345"},
        {"no digits", {0xFF, 0}, ""},
        {"withheld", {0x01}, "P"},
        {"public phone", {0x03}, "C"},
        {"kind 0, zero after it", {0x00}, "O"},
        {"kind 2, only blanks after it", {0x02, 0x20, 0x20}, "O"},
        {"kind 0xFE", {0xFE}, "O"},
        {"no call", {0x4E, 10, 0x03}, ""},
        {"other kind", {0x07, 10, 0x03}, ""},
    };
    for (const Case &c : cases) {
        for (uint8_t fill : {0x00, 0xFF}) {
            SCOPED_TRACE(std::string(c.why) + " fill " + std::to_string(fill));
            // An exact-size heap block: the decoder reads nothing past the record.
            Bytes record(tp::kUsbCallRecordSize, fill);
            std::memcpy(record.data(), c.record.data(), c.record.size());
            tp::UsbNumberText out;
            std::memset(out, 0x7F, sizeof out);
            // Unlike UsbRecordText, kinds 0 and 2 return O without scanning, so the fill never
            // matters here.
            const size_t n = tp::UsbCallRecordNumber(record.data(), out);
            EXPECT_EQ(std::string(out, n), c.text);
            EXPECT_EQ(n, std::strlen(out));
        }
    }
}

// TA records carry the number as text from byte 4, up to 15 characters. The 0x39 fill checks that
// a 15-character number without a terminator does not pick up the bytes after it.
TEST(TaCallRecordNumber, KindsAndTheFifteenCharacterNumber)
{
    struct Case { const char *why; uint8_t kind; std::string number; const char *text; };
    const Case cases[] = {
        {"number", 0xFF, std::string("0312345678") + '\0', "0312345678"},
        {"fifteen characters, no terminator", 0xFF, "012345678901234", "012345678901234"},
        {"empty number", 0xFF, std::string(1, '\0'), ""},
        {"withheld", 0x01, "0312", "P"},
        {"public phone", 0x03, "", "C"},
        {"kind 0", 0x00, "", "O"},
        {"kind 2", 0x02, "", "O"},
        {"kind 0xFE", 0xFE, "0312", "O"},
        {"no call", 0x4E, "0312", ""},
        {"other kind", 0x07, "0312", ""},
    };
    for (const Case &c : cases) {
        for (uint8_t fill : {0x00, 0x39}) {
            SCOPED_TRACE(std::string(c.why) + " fill " + std::to_string(fill));
            // Layout: byte 1 is the call flag, byte 2 the kind, byte 3 zero, and the number starts
            // at byte 4.
            Bytes record(tp::kTaCallRecordSize, fill);
            record[1] = 1;
            record[2] = c.kind;
            record[3] = 0;
            std::memcpy(record.data() + 4, c.number.data(), c.number.size());
            tp::UsbNumberText out;
            std::memset(out, 0x7F, sizeof out);
            const size_t n = tp::TaCallRecordNumber(record.data(), out);
            EXPECT_EQ(std::string(out, n), c.text);
            EXPECT_EQ(n, std::strlen(out));
        }
    }
}

// By these cases, a change in bytes 1-37 or byte 39 makes a new call, while a change in only bytes
// 0, 38 or 40-42 does not.
TEST(UsbStatusIsNewCall, ChangedBytesAndTheCallFlag)
{
    const Bytes base = StatusBlock(1, {0xFF, 10, 0x03, 0x12, 0x34, 0x56, 0x78});
    struct Case { const char *why; size_t byte; uint8_t value; bool report; };
    const Case cases[] = {
        {"unchanged", 0, 1, false},
        {"byte 1 (kind) changed", 1, 0x01, true},
        {"a digit changed", 5, 0x99, true},
        {"byte 37 changed", 37, 0x10, true},
        {"byte 39 changed", 39, 0x10, true},
        {"only byte 38 changed", 38, 0x10, false},
        {"only byte 40 changed", 40, 0x10, false},
        {"only byte 42 changed", 42, 0x10, false},
        {"only byte 0 changed", 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The inputs are fixed-size arrays of the status size, as the function is declared to
        // take.
        uint8_t previous[tp::kUsbCallStatusSize], current[tp::kUsbCallStatusSize];
        std::memcpy(previous, base.data(), sizeof previous);
        std::memcpy(current, base.data(), sizeof current);
        current[c.byte] = c.value;
        EXPECT_EQ(tp::UsbStatusIsNewCall(previous, current), c.report);
    }
    // A changed block that does not describe a call, or says "no call".
    uint8_t previous[tp::kUsbCallStatusSize] = {}, current[tp::kUsbCallStatusSize];
    std::memcpy(current, base.data(), sizeof current);
    current[0] = 0;
    EXPECT_FALSE(tp::UsbStatusIsNewCall(previous, current)) << "byte 0 not 1";
    current[0] = 2;
    EXPECT_FALSE(tp::UsbStatusIsNewCall(previous, current)) << "byte 0 not 1";
    current[0] = 1;
    current[1] = 0x4E;
    EXPECT_FALSE(tp::UsbStatusIsNewCall(previous, current)) << "kind N";
}

// The 67-byte ITMUX notification: event flag, then a TTaCallRecord.
Bytes Notification(uint8_t event, uint8_t call, uint8_t kind, const std::string &number, uint8_t fill = 0)
{
    // The same layout as the TA record, moved up one byte behind the event flag.
    Bytes b(tp::kItmuxNotificationSize, fill);
    b[0] = event;
    b[1] = 0x00;
    b[2] = call;
    b[3] = kind;
    b[4] = 0;
    std::memcpy(b.data() + 5, number.data(), number.size());
    return b;
}

// Text comes only when both the event flag and the call flag are 1. Any other flag value, or an
// empty 0xFF number, gives an empty string.
TEST(ItmuxNotificationText, KindsAndTheFifteenCharacterNumber)
{
    struct Case { const char *why; Bytes buffer; const char *text; };
    const Case cases[] = {
        {"number", Notification(1, 1, 0xFF, std::string("0312345678") + '\0'), "0312345678"},
        {"fifteen characters, no terminator",
         Notification(1, 1, 0xFF, "012345678901234", 0x39), "012345678901234"},
        {"withheld", Notification(1, 1, 0x01, ""), "P"},
        {"public phone", Notification(1, 1, 0x03, ""), "C"},
        {"kind 0", Notification(1, 1, 0x00, ""), "O"},
        {"kind 2", Notification(1, 1, 0x02, ""), "O"},
        {"kind 0xFE", Notification(1, 1, 0xFE, "0312"), "O"},
        {"no call", Notification(1, 1, 0x4E, "0312"), ""},
        {"other kind", Notification(1, 1, 0x07, "0312"), ""},
        {"not an event", Notification(0, 1, 0xFF, "0312"), ""},
        {"event flag 2", Notification(2, 1, 0xFF, "0312"), ""},
        {"record without a call", Notification(1, 0, 0xFF, "0312"), ""},
        {"empty number", Notification(1, 1, 0xFF, ""), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The buffer is copied into a fixed array of exactly the notification size, the size the
        // decoder reads.
        uint8_t buffer[tp::kItmuxNotificationSize];
        std::memcpy(buffer, c.buffer.data(), sizeof buffer);
        tp::UsbNumberText out;
        std::memset(out, 0x7F, sizeof out);
        const size_t n = tp::ItmuxNotificationText(buffer, out);
        EXPECT_EQ(std::string(out, n), c.text);
        EXPECT_EQ(n, std::strlen(out));
    }
}

} // namespace
