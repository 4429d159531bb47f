// Stored calls: how each family's history entries become THistoryRecord, the 34-byte
// record hosts receive from GetHistoryEx. Pure functions over fixed-size buffers; the
// Win32 layer does the device calls. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record_parsers.h"
#include "telport3_types.h"
#include "usb_records.h"

namespace tp {

// A calendar day of the PC's local time.
struct LocalDate {
    int year;  // four digits
    int month; // 1..12
    int day;   // 1..31
};

// The ND and NDA adapters store month and day only. A call belongs to the current
// local year, unless its month and day lie after today: then it was received last
// year (a call of 31 December read on 2 January). month/day outside the calendar
// count as this year.
int HistoryYear(const LocalDate &today, int month, int day);

// Number characters a record holds; longer numbers keep their first 15.
constexpr size_t kHistoryNumberMax = 15;

// Fills a record that was passed zero-filled: the number (cut at 15 characters),
// and the date and time fields as given (each exactly as many characters as the field).
void SetHistoryNumber(THistoryRecord &record, const char *text, size_t length);
void SetHistoryStamp(THistoryRecord &record, const char (&year)[4], const char (&month)[2],
                     const char (&day)[2], const char (&hour)[2], const char (&minute)[2],
                     const char (&second)[2]);
void FormYear(int year, char (&out)[4]);

// ---- ND adapters: one record per query over the COM port ----------------------------

// Record numbers the query addresses: 1..99 (two decimal digits).
constexpr int32_t kNdLastRecord = 99;

// How many records a read of `count` asks for: count itself, at most 99, none for 0
// or less.
int32_t NdRecordsToQuery(int32_t count);

// The query for record r (1..99): STX 'M' r as two digits ETX. Returns 5, or 0 when r
// is outside 1..99.
//   r = 3  ->  "\x02" "M03" "\x03"
size_t FormNdHistoryQuery(int32_t record, char (&out)[5]);

// The reply parsed by ParseStxRecord into a record. A number that is empty once blanks
// and control bytes are trimmed ends the list: returns false and leaves out alone.
//   STX "1224 2310" "0312345678          " ETX  ->  "0312345678", 2025 (read in
//   January 2026), "12", "24", "23", "10", "00"
bool NdReplyToRecord(const CallerFields &reply, const LocalDate &today, THistoryRecord &out);

// ---- NDA adapter: the vendor library's entries --------------------------------------

// One entry as NDA_GetHistoryData fills it: zero-terminated text at 0 (the number or a
// half-width katakana reason), then month, day, hour and minute as two characters at
// 24, 27, 30 and 33; the byte after each is not read.
struct TNdaHistoryEntry {
    char Text[24];
    char Month[2];
    char Gap1;
    char Day[2];
    char Gap2;
    char Hour[2];
    char Gap3;
    char Minute[2];
    char Gap4;
};
static_assert(sizeof(TNdaHistoryEntry) == 36, "TNdaHistoryEntry is 36 bytes");
static_assert(offsetof(TNdaHistoryEntry, Minute) == 33, "Minute at 33");

// The adapter's serial settings as NDA_Init takes them: 0, 4800 baud, then 8 data
// bits, one stop bit, no parity.
struct TNdaLineParams {
    int32_t Reserved;
    int32_t Speed;
    uint8_t DataBits;
    uint8_t StopBits;
    uint8_t Parity;
};
constexpr TNdaLineParams kNdaLineParams = {0, 4800, 8, 1, 0};

constexpr size_t kNdaEntryCount = 10;

// The record text of one entry: "O", "C" or "P" for the three reasons, the text itself
// when it has 9 or more characters, else nothing (returns 0). Writes at most 15
// characters and a zero.
//   "0312345678" 00 .. | "12" . "24" . "23" . "10" .  ->  "0312345678"
//   "ﾋﾂｳﾁ" 00 ..                                       ->  "P"
//   "1234567" 00 ..                                    ->  ""   (fewer than 9)
size_t NdaEntryText(const TNdaHistoryEntry &entry, char (&text)[kHistoryNumberMax + 1]);

// Converts entries 0..min(count, entryCount)-1 into consecutive records of out (which
// holds at least count records, zero-filled); entries without text are skipped.
// Returns the number of records written.
//   count 3, read on 15 January 2026:
//     "0312345678" 00 .. | "12" . "24" . "23" . "10" .
//     "1234567" 00 ..    | "01" . "05" . "08" . "00" .
//     "ｺｳｼｭｳﾃﾞﾝﾜ" 00 ..  | "01" . "10" . "09" . "05" .
//   ->  2 records: "0312345678" "2025" "12" "24" "23" "10" "00",
//                  "C" "2026" "01" "10" "09" "05" "00"
size_t ConvertNdaEntries(const TNdaHistoryEntry *entries, size_t entryCount, int32_t count,
                         const LocalDate &today, THistoryRecord *out);

// ---- USB and ITMUX terminal adapters: entries in the device's order ----------------

// Records gathered in the device's order, handed to the host in reverse (the device's
// last usable entry becomes record 0). Holds at most `capacity` records; when more
// arrive, the oldest found are dropped, so the host still gets the latest ones.
class HistoryList {
public:
    HistoryList(THistoryRecord *storage, size_t capacity);
    // Appends a record; when the list is full the oldest one makes room.
    void Push(const THistoryRecord &record);
    size_t Size() const { return size_; }
    // Copies the records, last found first, into out (room for Size() records).
    void CopyReversed(THistoryRecord *out) const;

private:
    THistoryRecord *storage_;
    size_t capacity_;
    size_t size_ = 0;
};

enum class EntryOutcome { Record, Skip, End };

constexpr size_t kUsbEntrySize = kUsbCallRecordSize; // 39
constexpr size_t kUsbPageEntries = 10;
constexpr size_t kUsbPageSize = kUsbEntrySize * kUsbPageEntries; // 390

// Pages a USB read of `count` records asks for: count / 10, at most 16 (page numbers
// are 0..15), none for a count below 10.
int32_t UsbPagesToRead(int32_t count);

// One 39-byte stored-call entry of the USB family (a TUsbCallRecord) into a record:
// the number text of UsbCallRecordNumber, the date at 30, 31, 32 and the time at 34,
// 35, 36 (BCD; years 98 and 99 are 19xx, the others 20xx).
//   FF 0A 03 12 34 56 78 .. | 26 01 23 .. 10 45 30  ->  "0312345678", "2026" "01" "23",
//   "10" "45" "30"
//   01 .. | 99 12 31 .. 23 59 58                      ->  "P", "1999" "12" "31", "23" "59" "58"
//   4E ..                                             ->  End
//   07 ..   or   FF 00 ..                             ->  Skip (no text)
EntryOutcome UsbEntryToRecord(const uint8_t *entry, THistoryRecord &out);

// Adds a 390-byte page's entries to list. False when an entry of kind 0x4E ended the
// list (the rest of the read is not wanted).
//   [FF 02 12 ..] [07 ..] [01 ..] [4E ..] [FF 02 34 ..] ..  ->  "12", "P" added; false
bool AddUsbPage(const uint8_t *page, HistoryList &list);

constexpr size_t kTaEntrySize = kTaCallRecordSize; // 66
constexpr size_t kTaEntryCount = 100;
constexpr size_t kTaBufferSize = kTaEntrySize * kTaEntryCount; // 6600

// One 66-byte ITMUX stored-call entry (a TTaCallRecord) into a record: byte 1 must be
// 1, then the number text of TaCallRecordNumber, century, year, month, day at 57, 56,
// 58, 59 and hour, minute, second at 61, 62, 63 (BCD).
//   00 01 FF 00 "0312345678" 00 .. | 56: 26 20 03 14 .. 09 26 53  ->  "0312345678",
//   "2026" "03" "14", "09" "26" "53"
//   00 01 4E ..                                                    ->  End
//   00 00 FF 00 "0312345678" 00 ..   or   00 02 4E ..              ->  Skip (not a call)
EntryOutcome TaEntryToRecord(const uint8_t *entry, THistoryRecord &out);

// Walks the 100 entries of the read buffer into list, up to the first of kind 0x4E.
//   [00 01 01 ..] [00 00 FF ..] [00 01 FF 00 "0312" 00 ..] [00 01 4E ..] [00 01 03 ..]
//   ->  "P", "0312" added (nothing after the entry of kind 0x4E)
void AddTaBuffer(const uint8_t *buffer, HistoryList &list);

} // namespace tp
