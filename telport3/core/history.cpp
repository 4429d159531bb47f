/*
 * Turns each adapter family's stored-call entries into zero-filled THistoryRecord values. The ND
 * and NDA paths get only month and day, so HistoryYear picks the year from today's date and
 * FormYear writes it as four digits. The USB and ITMUX paths carry the year in BCD, and BcdChars
 * spells each byte out. Every converter clears the record, then fills it through SetHistoryNumber
 * and SetHistoryStamp. USB and ITMUX entries arrive oldest first and go through HistoryList, a
 * bounded buffer that keeps the newest records and hands them back newest first.
 */
#include "history.h"

#include <cstring>

namespace tp {

// The USB families' number text fits a record's number field as it is.
static_assert(kHistoryNumberMax == kUsbNumberMax, "one limit for the number text");

namespace {

// Days of each month in a leap year: a stored 29 February is a valid date.
bool ValidMonthDay(int month, int day)
{
    // February has 29 so that a stored 29 February passes. The month range test comes before
    // days[month - 1] is indexed, and && stops at the first false test.
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

bool TwoDigits(const char *p, int &value)
{
    // Both characters are checked before value is touched, so on false value keeps what the caller
    // set.
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return false;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// A packed BCD byte as two characters, high nibble first.
void BcdChars(uint8_t byte, char *out)
{
    out[0] = BcdChar(static_cast<uint8_t>(byte >> 4));
    out[1] = BcdChar(static_cast<uint8_t>(byte & 0x0F));
}

// Length of a text that ends at its zero or after max bytes.
size_t BoundedLength(const char *text, size_t max)
{
    // memchr looks at no more than max bytes, so a field filled to its end without a zero is
    // measured as max rather than read past.
    const void *zero = std::memchr(text, 0, max);
    return zero ? static_cast<size_t>(static_cast<const char *>(zero) - text) : max;
}

// Space and every control byte count as blank; bytes 0x80 and above, such as Shift-JIS lead bytes,
// do not.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20; }

bool StartsWith(const char *text, size_t length, const char *prefix)
{
    // memcmp runs only when length covers the whole prefix, so it stays inside the measured text.
    const size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

} // namespace

int HistoryYear(const LocalDate &today, int month, int day)
{
    // A month or day outside the calendar falls back to this year. Example: today is 2 January
    // 2026. Month 12, day 31 lies after today, so the year is 2025; month 1, day 2 is not after
    // today, so it is 2026.
    if (!ValidMonthDay(month, day))
        return today.year;
    if (month > today.month || (month == today.month && day > today.day))
        return today.year - 1;
    return today.year;
}

void FormYear(int year, char (&out)[4])
{
    // Negative years become "0000", and a year above four digits keeps its last four (12345 gives
    // "2345"). Digits are written from the right, so 2025 fills out[3] down to out[0] with '5',
    // '2', '0', '2'.
    if (year < 0)
        year = 0;
    year %= 10000;
    for (int i = 3; i >= 0; --i) {
        out[i] = static_cast<char>('0' + year % 10);
        year /= 10;
    }
}

void SetHistoryNumber(THistoryRecord &record, const char *text, size_t length)
{
    // The text need not be zero-terminated. At most 15 bytes are copied, and the memset leaves the
    // rest of the field zero.
    if (length > kHistoryNumberMax)
        length = kHistoryNumberMax;
    std::memset(record.Number, 0, sizeof record.Number);
    std::memcpy(record.Number, text, length);
}

void SetHistoryStamp(THistoryRecord &record, const char (&year)[4], const char (&month)[2],
                     const char (&day)[2], const char (&hour)[2], const char (&minute)[2],
                     const char (&second)[2])
{
    std::memcpy(record.Year, year, 4);
    std::memcpy(record.Month, month, 2);
    std::memcpy(record.Day, day, 2);
    // Zero1 and Zero2 are cleared on every call, whatever the record held before.
    std::memset(record.Zero1, 0, 2);
    std::memcpy(record.Hour, hour, 2);
    std::memcpy(record.Minute, minute, 2);
    std::memcpy(record.Second, second, 2);
    std::memset(record.Zero2, 0, 2);
}

// ---- ND -------------------------------------------------------------------------------

int32_t NdRecordsToQuery(int32_t count)
{
    if (count <= 0)
        return 0;
    return count > kNdLastRecord ? kNdLastRecord : count;
}

size_t FormNdHistoryQuery(int32_t record, char (&out)[5])
{
    // Example: record 42 gives STX 'M' '4' '2' ETX; 0 or 100 gives nothing to send.
    if (record < 1 || record > kNdLastRecord)
        return 0;
    out[0] = 0x02;
    out[1] = 'M';
    out[2] = static_cast<char>('0' + record / 10);
    out[3] = static_cast<char>('0' + record % 10);
    out[4] = 0x03;
    return 5;
}

bool NdReplyToRecord(const CallerFields &reply, const LocalDate &today, THistoryRecord &out)
{
    const char *number = reply.Number;
    // The last byte of the field is left out of the length, and the text ends earlier at its first
    // zero.
    size_t length = BoundedLength(number, sizeof reply.Number - 1);
    size_t start = 0;
    // start serves only the emptiness test. The copy below still begins at number[0] and runs to
    // the last non-blank byte.
    while (start < length && IsBlankOrControl(static_cast<unsigned char>(number[start])))
        ++start;
    while (length > start && IsBlankOrControl(static_cast<unsigned char>(number[length - 1])))
        --length;
    if (length == start)
        return false;

    char month[2], day[2], hour[2], minute[2];
    std::memcpy(month, reply.DateText, 2);
    std::memcpy(day, reply.DateText + 2, 2);
    std::memcpy(hour, reply.TimeText, 2);
    std::memcpy(minute, reply.TimeText + 2, 2);
    int m = 0, d = 0;
    // Month and day are stored as received even when they are not digits; only the year then falls
    // back to today's.
    const bool dated = TwoDigits(month, m) && TwoDigits(day, d);
    char year[4];
    FormYear(dated ? HistoryYear(today, m, d) : today.year, year);

    // out is cleared only after the number has passed the test, so a false return leaves it as the
    // caller had it.
    std::memset(&out, 0, sizeof out);
    // The number as the adapter sent it, trailing blanks removed.
    SetHistoryNumber(out, number, length);
    const char second[2] = {'0', '0'};
    SetHistoryStamp(out, year, month, day, hour, minute, second);
    return true;
}

// ---- NDA ------------------------------------------------------------------------------

size_t NdaEntryText(const TNdaHistoryEntry &entry, char (&text)[kHistoryNumberMax + 1])
{
    std::memset(text, 0, sizeof text);
    // The text ends at its zero, or at the end of its field.
    const size_t length = BoundedLength(entry.Text, sizeof entry.Text);
    const char *reason = nullptr;
    // The three reason prefixes are checked before the length rule, so a reason text shorter than
    // 9 characters still yields a one-letter record.
    if (StartsWith(entry.Text, length, "ﾋｮｳｼﾞｹﾝｶﾞｲ"))
        reason = "O";
    else if (StartsWith(entry.Text, length, "ｺｳｼｭｳﾃﾞﾝﾜ"))
        reason = "C";
    else if (StartsWith(entry.Text, length, "ﾋﾂｳﾁ"))
        reason = "P";
    if (reason) {
        text[0] = reason[0];
        return 1;
    }
    // Example: a 7-character text returns 0 and the entry is skipped. A 24-byte field with no zero
    // keeps its first 15 characters.
    if (length < 9)
        return 0;
    const size_t kept = length > kHistoryNumberMax ? kHistoryNumberMax : length;
    std::memcpy(text, entry.Text, kept);
    return kept;
}

size_t ConvertNdaEntries(const TNdaHistoryEntry *entries, size_t entryCount, int32_t count,
                         const LocalDate &today, THistoryRecord *out)
{
    size_t written = 0;
    // The count test runs in 64 bits, so a zero or negative count converts nothing.
    for (size_t j = 0; j < entryCount && static_cast<int64_t>(j) < count; ++j) {
        const TNdaHistoryEntry &entry = entries[j];
        char text[kHistoryNumberMax + 1];
        const size_t length = NdaEntryText(entry, text);
        if (length == 0)
            continue;
        int m = 0, d = 0;
        const bool dated = TwoDigits(entry.Month, m) && TwoDigits(entry.Day, d);
        char year[4];
        FormYear(dated ? HistoryYear(today, m, d) : today.year, year);

        // written advances only for entries with text, so skipped entries leave no gaps in out.
        THistoryRecord &record = out[written++];
        std::memset(&record, 0, sizeof record);
        SetHistoryNumber(record, text, length);
        const char second[2] = {'0', '0'};
        SetHistoryStamp(record, year, entry.Month, entry.Day, entry.Hour, entry.Minute, second);
    }
    return written;
}

// ---- USB and ITMUX ------------------------------------------------------------------

HistoryList::HistoryList(THistoryRecord *storage, size_t capacity)
    : storage_(storage), capacity_(storage ? capacity : 0)
{
}

void HistoryList::Push(const THistoryRecord &record)
{
    // The constructor sets capacity_ to 0 for null storage, so Push then ignores every record.
    if (capacity_ == 0)
        return;
    // When full, the records shift down one slot and storage_[0], the oldest, is dropped. Example
    // with capacity 3: pushes A, B, C, D leave B, C, D, and CopyReversed gives D, C, B.
    if (size_ == capacity_) {
        std::memmove(storage_, storage_ + 1, (capacity_ - 1) * sizeof *storage_);
        --size_;
    }
    storage_[size_++] = record;
}

void HistoryList::CopyReversed(THistoryRecord *out) const
{
    for (size_t i = 0; i < size_; ++i)
        out[i] = storage_[size_ - 1 - i];
}

int32_t UsbPagesToRead(int32_t count)
{
    // Example: 9 gives 0, 25 gives 2 pages of 10, and 200 gives 16.
    if (count < 10)
        return 0;
    const int32_t pages = count / 10;
    // The request carries the page number in four bits: pages beyond 15 would read
    // pages 0..15 again.
    return pages > 16 ? 16 : pages;
}

EntryOutcome UsbEntryToRecord(const uint8_t *entry, THistoryRecord &out)
{
    // The kind byte is tested before the number, so a 0x4E entry ends the list whatever text it
    // carries.
    if (entry[0] == kKindNoCall)
        return EntryOutcome::End;
    UsbNumberText text;
    const size_t length = UsbCallRecordNumber(entry, text);
    if (length == 0)
        return EntryOutcome::Skip;

    std::memset(&out, 0, sizeof out);
    SetHistoryNumber(out, text, length);
    char year[4], month[2], day[2], hour[2], minute[2], second[2];
    const uint8_t yy = entry[30];
    // Only year bytes 0x98 and 0x99 get the century 19; every other byte gets 20.
    year[0] = (yy == 0x98 || yy == 0x99) ? '1' : '2';
    year[1] = (yy == 0x98 || yy == 0x99) ? '9' : '0';
    // Byte 33, between the date and the time, is not read.
    BcdChars(yy, year + 2);
    BcdChars(entry[31], month);
    BcdChars(entry[32], day);
    BcdChars(entry[34], hour);
    BcdChars(entry[35], minute);
    BcdChars(entry[36], second);
    SetHistoryStamp(out, year, month, day, hour, minute, second);
    return EntryOutcome::Record;
}

bool AddUsbPage(const uint8_t *page, HistoryList &list)
{
    for (size_t i = 0; i < kUsbPageEntries; ++i) {
        THistoryRecord record;
        // A Skip entry is passed over without ending the page. End returns at once, so the entries
        // after it on this page are not added.
        switch (UsbEntryToRecord(page + i * kUsbEntrySize, record)) {
        case EntryOutcome::End:
            return false;
        case EntryOutcome::Record:
            list.Push(record);
            break;
        case EntryOutcome::Skip:
            break;
        }
    }
    return true;
}

EntryOutcome TaEntryToRecord(const uint8_t *entry, THistoryRecord &out)
{
    // The flag test comes first: an entry whose byte 1 is not 1 is skipped even when its kind is
    // 0x4E, so it does not end the walk.
    if (entry[kTaCallFlagOffset] != 1)
        return EntryOutcome::Skip;
    if (entry[kTaKindOffset] == kKindNoCall)
        return EntryOutcome::End;
    UsbNumberText text;
    const size_t length = TaCallRecordNumber(entry, text);
    if (length == 0)
        return EntryOutcome::Skip;

    std::memset(&out, 0, sizeof out);
    SetHistoryNumber(out, text, length);
    char year[4], month[2], day[2], hour[2], minute[2], second[2];
    // Byte 57 holds the century and byte 56 the year within it, so 0x20 and 0x26 spell "2026".
    BcdChars(entry[57], year);
    BcdChars(entry[56], year + 2);
    BcdChars(entry[58], month);
    BcdChars(entry[59], day);
    BcdChars(entry[61], hour);
    BcdChars(entry[62], minute);
    BcdChars(entry[63], second);
    SetHistoryStamp(out, year, month, day, hour, minute, second);
    return EntryOutcome::Record;
}

void AddTaBuffer(const uint8_t *buffer, HistoryList &list)
{
    for (size_t i = 0; i < kTaEntryCount; ++i) {
        THistoryRecord record;
        const EntryOutcome outcome = TaEntryToRecord(buffer + i * kTaEntrySize, record);
        // Unlike AddUsbPage, this returns nothing; the caller learns the outcome from the list's
        // size.
        if (outcome == EntryOutcome::End)
            return;
        if (outcome == EntryOutcome::Record)
            list.Push(record);
    }
}

} // namespace tp
