// The USB terminal adapters' call records: the live record and status block of the
// USB family, the ITMUX notification and record, and the stored-call entries of both.
// Input: the bytes of a record (shorter inputs end in zeros); the poll's text reads
// exactly as many bytes as the input has, at least a record's 39.
//
// Properties: every text is zero-terminated, at most 15 characters and as long as the
// length returned; digits come from the record's BCD nibbles or its ASCII field, a
// letter from the kind; the poll reports a block only when it changed where a call
// shows, describes a call and is not "N"; an entry ends the list exactly when its kind
// is "N", and a record carries the entry's text and BCD date.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "history.h"
#include "usb_records.h"

namespace {

void CheckText(const tp::UsbNumberText &text, size_t length)
{
    FUZZ_CHECK(length <= tp::kUsbNumberMax);
    FUZZ_CHECK(text[tp::kUsbNumberMax] == 0);
    FUZZ_CHECK(std::strlen(text) == length);
}

bool IsLetterKind(uint8_t kind) { return tp::UsbKindLetter(kind) != 0; }

void CheckUsbRecord(const uint8_t *record)
{
    tp::UsbNumberText text;
    std::memset(text, 0xFF, sizeof text);
    const size_t length = tp::UsbCallRecordNumber(record, text);
    CheckText(text, length);
    if (record[0] == tp::kKindNumber) {
        FUZZ_CHECK(length == (record[1] < 15 ? record[1] : 15u));
        for (size_t k = 0; k < length; ++k) {
            const uint8_t byte = record[2 + k / 2];
            FUZZ_CHECK(text[k] == 0x30 + (k % 2 == 0 ? byte >> 4 : byte & 15));
        }
    } else if (IsLetterKind(record[0])) {
        FUZZ_CHECK(length == 1 && text[0] == tp::UsbKindLetter(record[0]));
    } else {
        FUZZ_CHECK(length == 0);
    }

    THistoryRecord entry;
    std::memset(&entry, 0xEE, sizeof entry);
    const tp::EntryOutcome outcome = tp::UsbEntryToRecord(record, entry);
    FUZZ_CHECK((outcome == tp::EntryOutcome::End) == (record[0] == tp::kKindNoCall));
    if (outcome == tp::EntryOutcome::Record) {
        FUZZ_CHECK(length > 0 && std::strcmp(entry.Number, text) == 0);
        FUZZ_CHECK(entry.Year[2] == 0x30 + (record[30] >> 4) && entry.Year[3] == 0x30 + (record[30] & 15));
        FUZZ_CHECK(entry.Second[1] == 0x30 + (record[36] & 15));
        FUZZ_CHECK(entry.Zero1[0] == 0 && entry.Zero2[1] == 0);
    } else if (outcome == tp::EntryOutcome::Skip) {
        FUZZ_CHECK(length == 0);
    }
}

void CheckPollText(const ExactBlock &block)
{
    tp::UsbNumberText text, plain;
    std::memset(text, 0xFF, sizeof text);
    const size_t length = tp::UsbRecordText(block.bytes(), block.size(), text);
    CheckText(text, length);
    const size_t plainLength = tp::UsbCallRecordNumber(block.bytes(), plain);
    const uint8_t kind = block.bytes()[0];
    if (kind == tp::kKindUnavailable0 || kind == tp::kKindUnavailable2 || kind == tp::kKindUnavailableFE)
        FUZZ_CHECK(length == 0 || std::strcmp(text, "O") == 0);
    else
        FUZZ_CHECK(length == plainLength && std::strcmp(text, plain) == 0);
    FUZZ_CHECK(!(kind == tp::kKindUnavailable0 && length != 0));
}

void CheckTaRecord(const uint8_t *record)
{
    tp::UsbNumberText text;
    std::memset(text, 0xFF, sizeof text);
    const size_t length = tp::TaCallRecordNumber(record, text);
    CheckText(text, length);
    if (record[2] == tp::kKindNumber)
        FUZZ_CHECK(std::memcmp(text, record + 4, length) == 0 && (length == 15 || record[4 + length] == 0));
    else
        FUZZ_CHECK(length == (IsLetterKind(record[2]) ? 1u : 0u));

    THistoryRecord entry;
    std::memset(&entry, 0xEE, sizeof entry);
    const tp::EntryOutcome outcome = tp::TaEntryToRecord(record, entry);
    FUZZ_CHECK((outcome == tp::EntryOutcome::End) == (record[1] == 1 && record[2] == tp::kKindNoCall));
    if (outcome == tp::EntryOutcome::Record) {
        FUZZ_CHECK(record[1] == 1 && length > 0 && std::strcmp(entry.Number, text) == 0);
        FUZZ_CHECK(entry.Year[0] == 0x30 + (record[57] >> 4) && entry.Year[3] == 0x30 + (record[56] & 15));
        FUZZ_CHECK(entry.Second[0] == 0x30 + (record[63] >> 4));
    }
}

void CheckNotification(const uint8_t (&buffer)[tp::kItmuxNotificationSize])
{
    tp::UsbNumberText text, plain;
    std::memset(text, 0xFF, sizeof text);
    const size_t length = tp::ItmuxNotificationText(buffer, text);
    CheckText(text, length);
    if (length == 0)
        return;
    FUZZ_CHECK(buffer[0] == 1 && buffer[2] == 1 && buffer[3] != tp::kKindNoCall);
    tp::TaCallRecordNumber(buffer + 1, plain);
    FUZZ_CHECK(std::strcmp(text, plain) == 0);
}

void CheckStatus(const uint8_t *bytes)
{
    uint8_t previous[tp::kUsbCallStatusSize], current[tp::kUsbCallStatusSize];
    std::memcpy(previous, bytes, sizeof previous);
    std::memcpy(current, bytes + tp::kUsbCallStatusSize, sizeof current);
    const bool fresh = tp::UsbStatusIsNewCall(previous, current);
    if (fresh)
        FUZZ_CHECK(current[0] == 1 && current[1] != tp::kKindNoCall);
    FUZZ_CHECK(!tp::UsbStatusIsNewCall(current, current));
    // Bytes where no call shows (0, 38, 40 and after) do not make a new call.
    uint8_t same[tp::kUsbCallStatusSize];
    std::memcpy(same, previous, sizeof same);
    same[0] = 1;
    same[38] = current[38];
    for (size_t i = 40; i < sizeof same; ++i)
        same[i] = current[i];
    FUZZ_CHECK(!tp::UsbStatusIsNewCall(previous, same));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Two status blocks is the most any check reads.
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < 2 * tp::kUsbCallStatusSize)
        bytes.resize(2 * tp::kUsbCallStatusSize, 0);
    const ExactBlock usb(bytes.data(), tp::kUsbCallRecordSize);
    const ExactBlock ta(bytes.data(), tp::kTaCallRecordSize);
    CheckUsbRecord(usb.bytes());
    CheckPollText(ExactBlock(bytes.data(), bytes.size()));
    CheckPollText(usb);
    CheckTaRecord(ta.bytes());
    uint8_t notification[tp::kItmuxNotificationSize];
    std::memcpy(notification, bytes.data(), sizeof notification);
    CheckNotification(notification);
    CheckStatus(bytes.data());
    return 0;
}
