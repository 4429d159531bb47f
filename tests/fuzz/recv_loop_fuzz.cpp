// The serial receive loop over a scripted port, with the byte stream and the order of
// port events taken from the input: bytes split across events at any point, bytes that
// arrive while a record is handled or while the host handles a notification, error
// events, events of other kinds, and the history reader switching the mode.
//
// Properties: reads ask for 1 to 141 bytes; writes after the set-up are single ACKs of
// an ND line outside history mode, one per record; every notification is well formed;
// and the numbers reported are those of the records in the bytes the loop read, in
// order, with no record left waiting in the buffer or in the port for an event that
// may never come (an ND line may drop a repeat of the record it just acknowledged,
// nothing else).
//
// Input: family byte, CTISet byte, then events: a control byte (bits 0-2 the event
// kind, bit 3 one wait slice first, bits 4-5 the history mode set as the event fires,
// bit 6 a piece arriving during the pause after the next record, bit 7 a piece
// arriving during the next notification), an error-flags byte for error events, then
// each piece as a length byte and its bytes: the event's own bytes first.
#include <deque>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "line_errors.h"
#include "native/scripted_port.h"
#include "recv_loop.h"

namespace {

constexpr int32_t kTypes[] = {1, 9, 1010, 3, 5, 10, 13, 30, 50, 2};

// The properties a single call must hold, checked as the loop makes it, and the counts
// the run's properties need.
class CheckedPort : public ScriptedPort {
public:
    std::string read; // every byte the loop took from the port, in order
    std::string sinceRx; // bytes of the events that fired after the last data event
    bool nd = false;
    size_t acks = 0;
    size_t recordReady = 0;
    size_t quieted = 0; // event mask cleared, then the record pause
    size_t historyAcks = 0; // ACKs written while the history reader has the line
    size_t held = 0; // calls held during a history read
    bool etxStx = false; // calls end with ETX STX: told apart from replies
    std::vector<std::string> numbers;

private:
    void OnSetMask(uint32_t mask) override { lastMaskZero_ = mask == 0; }
    void OnRead(size_t size, const char *bytes, size_t n) override
    {
        FUZZ_CHECK(size >= 1 && size <= tp::RecvLoop::kChunkSize);
        read.append(bytes, n);
    }
    void OnWrite(const void *bytes, size_t length) override
    {
        if (!listening)
            return; // set-up commands
        FUZZ_CHECK(nd);
        FUZZ_CHECK(length == 1 && *static_cast<const char *>(bytes) == 0x06);
        // During a history read only a call (told apart by its ETX STX) is acknowledged.
        if (loop->HistoryMode.load() != 0)
            ++historyAcks;
        ++acks;
    }
    void CallHeld() override
    {
        FUZZ_CHECK(nd && etxStx && loop->HistoryMode.load() != 0);
        ++held;
    }
    void OnSleep(uint32_t ms) override
    {
        if (!listening)
            return;
        if (ms == tp::RecvLoop::kRecordPauseMs) {
            FUZZ_CHECK(lastMaskZero_); // the port is quiet while a record is handled
            ++quieted;
        }
    }
    void OnNotify(uint32_t message, const TNotifyData &data) override
    {
        FUZZ_CHECK(data.Text != nullptr && data.Length >= 0);
        FUZZ_CHECK(std::strlen(data.Text) == static_cast<size_t>(data.Length));
        if (message == WM_CALLERNUMBER) {
            FUZZ_CHECK(data.Code == TP_CODE_CALLERNUMBER);
            FUZZ_CHECK(data.Length >= 1 && data.Length <= 20);
            FUZZ_CHECK(!(nd && loop->HistoryMode.load() != 0));
            numbers.emplace_back(data.Text, data.Length);
        } else {
            FUZZ_CHECK(message == WM_LINEERROR);
            FUZZ_CHECK(data.Code >= 1 && data.Code <= 10);
            FUZZ_CHECK(std::strcmp(data.Text, tp::LineErrorText(data.Code)) == 0);
        }
    }
    void OnRecordReady() override
    {
        FUZZ_CHECK(nd && loop->HistoryMode.load() != 0);
        ++recordReady;
    }
    void OnFire(const PortEvent &event) override
    {
        if (event.mask & tp::kEvRxChar)
            sinceRx.clear();
        else
            sinceRx += event.bytes;
    }
    bool lastMaskZero_ = false;
};

// The records of a byte stream as the framing cuts them, with the receive buffer's
// bound: 300 bytes without a record ending keep their newest 150.
std::vector<std::string> RecordsOf(const tp::SerialRules &rules, const std::string &stream,
                                   std::vector<std::string> &numbers)
{
    std::vector<std::string> records;
    std::string held;
    for (char c : stream) {
        if (c == 0)
            continue;
        held += c;
        for (;;) {
            const size_t length = tp::RecordLength(rules.recordEnd, held.data(), held.size());
            if (length == 0)
                break;
            records.push_back(held.substr(0, length));
            held.erase(0, length);
            tp::CallerFields fields;
            tp::ParseRecord(rules.parser, records.back().c_str(), length + 1, fields);
            if (fields.Number[0] != 0)
                numbers.push_back(fields.Number);
        }
        if (held.size() == tp::RecvLoop::kBufferSize)
            held.erase(0, tp::RecvLoop::kBufferSize - tp::RecvLoop::kKeptOnOverflow);
    }
    return records;
}

bool IsSubsequence(const std::vector<std::string> &part, const std::vector<std::string> &whole)
{
    size_t j = 0;
    for (const std::string &s : part) {
        while (j < whole.size() && whole[j] != s)
            ++j;
        if (j == whole.size())
            return false;
        ++j;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    CheckedPort port;
    tp::RecvLoop loop(port, port);
    loop.TypeCode = in.Pick(kTypes);
    loop.CTISet = in.Byte() & 1;
    port.loop = &loop;
    tp::SerialRules rules;
    FUZZ_CHECK(tp::SerialRulesFor(loop.TypeCode, loop.CTISet, rules));
    port.nd = rules.family == tp::Family::ND;
    port.etxStx = rules.recordEnd == tp::RecordEnd::EtxStx;

    bool plain = true; // no error event, no history reader
    uint8_t control;
    while (port.script.size() < 200 && in.Byte(control)) {
        PortEvent e;
        switch (control & 7) {
        case 4: e.mask = tp::kEvErr; break;
        case 5: e.mask = tp::kEvErr | tp::kEvRxChar; break;
        case 6: e.mask = 0x0004; break; // an event the loop does not listen for
        default: e.mask = tp::kEvRxChar; break;
        }
        e.slices = (control >> 3) & 1;
        const int history = (control >> 4) & 3;
        if (port.nd && (history == 1 || history == 2)) {
            e.history = history - 1;
            plain = false;
        }
        if (e.mask == tp::kEvErr) {
            const uint8_t flags = in.Byte();
            e.errors = (flags & 0x1F) | ((flags & 0xE0) << 3) | (flags & 0x80 ? 0x8000 : 0);
            plain = false;
        }
        e.bytes = in.Piece();
        if (control & 0x40)
            port.duringPause.push_back(in.Piece());
        if (control & 0x80)
            port.duringNotify.push_back(in.Piece());
        port.script.push_back(std::move(e));
    }

    loop.Execute();

    FUZZ_CHECK(loop.Fields.Number[20] == 0);
    // An ND record is acknowledged, or handed to the history reader; never both. An
    // ACK during a history read answers a call the read holds for later.
    if (port.nd)
        FUZZ_CHECK(port.quieted == port.acks + port.recordReady);
    FUZZ_CHECK(port.historyAcks == port.held);
    if (!plain)
        return 0;
    // Bytes that came while a record or a notification was handled raise no event of
    // their own: the loop has taken them. Only bytes of later events wait in the port.
    FUZZ_CHECK(port.input == port.sinceRx);
    std::vector<std::string> expected;
    const std::vector<std::string> records = RecordsOf(rules, port.read, expected);
    if (rules.ack) {
        // A repeat of the record just acknowledged is dropped: no ACK, no notification.
        // Every other record is acknowledged once.
        FUZZ_CHECK(port.quieted <= records.size());
        FUZZ_CHECK(port.acks == port.quieted);
        FUZZ_CHECK(IsSubsequence(port.numbers, expected));
    } else {
        FUZZ_CHECK(port.quieted == records.size());
        FUZZ_CHECK(port.acks == 0);
        FUZZ_CHECK(port.numbers == expected);
    }
    return 0;
}
