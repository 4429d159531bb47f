/*
 * Drives each family's stored-call read against the link interfaces and hands the raw entries to
 * the converters of history.h. Two scope guards tie the ND history mode, and the NDA line's close
 * and reopen, to the read's lifetime, so early returns and breaks still restore the line. USB and
 * ITMUX records pass through a HistoryList sized from count, which keeps the latest ones and gives
 * them back newest first.
 */
#include "history_read.h"

#include <cstring>

namespace tp {

namespace {

// History mode ends however the read ends.
class HistoryModeScope {
public:
    explicit HistoryModeScope(NdHistoryLink &link) : link_(link) { link_.SetHistoryMode(true); }
    ~HistoryModeScope() { link_.SetHistoryMode(false); }
    HistoryModeScope(const HistoryModeScope &) = delete;
    HistoryModeScope &operator=(const HistoryModeScope &) = delete;

private:
    NdHistoryLink &link_;
};

// The serial line comes back however the vendor library's part ends.
class ReopenScope {
public:
    // The line is closed when the scope begins and reopened when it ends, even after a failed Init
    // or read.
    explicit ReopenScope(NdaHistoryLink &link) : link_(link) { link_.CloseLine(); }
    ~ReopenScope() { link_.ReopenLine(); }
    ReopenScope(const ReopenScope &) = delete;
    ReopenScope &operator=(const ReopenScope &) = delete;

private:
    NdaHistoryLink &link_;
};

// Records a USB read can find: 16 pages of 10.
constexpr size_t kUsbHistoryMax = 160;

} // namespace

int32_t ReadNdHistory(NdHistoryLink &link, int32_t count, const LocalDate &today, THistoryRecord *out)
{
    // out must hold min(count, 99) records. Each record lands at out[r - 1], and written grows
    // only while the replies stay usable, so out[0..written-1] is filled without gaps.
    const int32_t last = NdRecordsToQuery(count);
    int32_t written = 0;
    // History mode is on before the first query is written, so each reply is handed over. It is
    // switched off after the break as well as after the last record.
    HistoryModeScope mode(link);
    for (int32_t r = 1; r <= last; ++r) {
        char query[5];
        const size_t length = FormNdHistoryQuery(r, query);
        link.Write(query, length);
        const bool replied = link.WaitReply(kNdReplyWaitMs);
        // The purge runs whether or not a reply came, clearing the line before the next query.
        link.Purge();
        THistoryRecord record;
        if (!replied || !NdReplyToRecord(link.Reply(), today, record))
            break;
        out[r - 1] = record;
        written = r;
    }
    return written;
}

int32_t ReadNdaHistory(NdaHistoryLink &link, int32_t count, const LocalDate &today, THistoryRecord *out,
                       int32_t &written)
{
    TNdaHistoryEntry entries[kNdaEntryCount];
    // Zeroed entries have empty text, which ConvertNdaEntries skips, so entries the library leaves
    // unwritten add no records.
    std::memset(entries, 0, sizeof entries);
    {
        ReopenScope line(link);
        if (!link.Init())
            return TP_HISTORY_FAILED;
        const bool read = link.GetHistoryData(entries);
        // Exit runs after any successful Init, even when the read fails. The inner block closes
        // before the conversion, so the line is reopened first. On failure, written keeps its old
        // value.
        link.Exit();
        if (!read)
            return TP_HISTORY_FAILED;
    }
    written = static_cast<int32_t>(ConvertNdaEntries(entries, kNdaEntryCount, count, today, out));
    return TP_HISTORY_OK;
}

int32_t ReadUsbHistory(UsbDriverLink &driver, int32_t count, THistoryRecord *out, int32_t &written)
{
    THistoryRecord found[kUsbHistoryMax];
    const int32_t pages = UsbPagesToRead(count);
    // The capacity is pages times 10, at most 160, the size of found. With no pages the list is
    // empty and written becomes 0.
    HistoryList list(found, static_cast<size_t>(pages) * kUsbPageEntries);
    for (int32_t p = 0; p < pages; ++p) {
        uint8_t page[kUsbPageSize];
        const uint8_t request[2] = {static_cast<uint8_t>(p & 0x0F), 0};
        // The page is zeroed before each try, so the retry does not start from bytes that a failed
        // call left behind. A second failure returns before written is set.
        std::memset(page, 0, sizeof page);
        if (!driver.Control(kUsbCodeStoredCalls, page, sizeof page, request, sizeof request)) {
            std::memset(page, 0, sizeof page);
            if (!driver.Control(kUsbCodeStoredCalls, page, sizeof page, request, sizeof request))
                return TP_HISTORY_FAILED;
        }
        if (!AddUsbPage(page, list))
            break;
    }
    list.CopyReversed(out);
    written = static_cast<int32_t>(list.Size());
    return TP_HISTORY_OK;
}

int32_t ConvertTaHistory(const uint8_t *buffer, int32_t count, THistoryRecord *out)
{
    THistoryRecord found[kTaEntryCount];
    // count is clamped to 0..100: -5 keeps nothing, 250 keeps at most 100, and 30 keeps the latest
    // 30 found.
    const size_t room = count <= 0 ? 0 : (static_cast<size_t>(count) < kTaEntryCount ? count : kTaEntryCount);
    HistoryList list(found, room);
    AddTaBuffer(buffer, list);
    list.CopyReversed(out);
    return static_cast<int32_t>(list.Size());
}

} // namespace tp
