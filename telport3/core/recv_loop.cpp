#include "recv_loop.h"

#include <cstring>

#include "line_errors.h"

namespace tp {

void RecvLoop::SendInitCommands()
{
    SerialRules rules;
    if (!SerialRulesFor(TypeCode, CTISet, rules) || rules.setup.count == 0)
        return;
    if (rules.setupDelayMs)
        port_.Sleep(rules.setupDelayMs);
    port_.SetMask(0);
    for (size_t i = 0; i < rules.setup.count; ++i) {
        char line[20];
        const size_t length = FormSetupCommand(rules.setup.lines[i], line);
        port_.Write(line, length);
        port_.Sleep(kCommandPauseMs);
        // Whatever the device answers is of no interest.
        port_.Purge();
    }
    port_.SetMask(kListenMask);
}

void RecvLoop::Execute()
{
    SerialRules rules;
    if (!SerialRulesFor(TypeCode, CTISet, rules))
        return;
    SendInitCommands();
    events_.SetupDone();

    std::memset(buffer_, 0, sizeof buffer_);
    fill_ = 0;
    beforeAck_ = 0;
    lastHistory_ = false;
    deviceSeen_ = false;
    goneReported_ = false;

    while (!TerminateRequested()) {
        NotifyHeldCalls();
        // Also before each wait: a device seen only between events is watched too.
        WatchDevice();
        if (port_.StartWait()) {
            while (!port_.WaitSlice(kWaitSliceMs)) {
                if (TerminateRequested())
                    return;
                NotifyHeldCalls();
                WatchDevice();
            }
        }
        const uint32_t mask = port_.FinishWait();

        if (mask & kEvRxChar) {
            ProcessRecords(rules);
        } else if (mask & kEvErr) {
            ProcessError();
            Discard(fill_);
            beforeAck_ = 0;
            port_.SetMask(kListenMask);
        } else if (mask == 0) {
            // The close cleared the event mask (it asks the loop to end first), or the
            // port failed under the wait: then the host is told before the loop ends.
            if (port_.WaitFailed() && !TerminateRequested())
                NotifyDeviceGone();
            return;
        }
    }
}

bool RecvLoop::InHistoryMode(const SerialRules &rules) const
{
    return rules.family == Family::ND && HistoryMode.load() != 0;
}

RecordEnd RecvLoop::EndOf(const SerialRules &rules, bool history)
{
    // In history mode a reply ends with ETX alone.
    return history ? RecordEnd::Etx : rules.recordEnd;
}

void RecvLoop::Gather(const SerialRules &rules)
{
    char chunk[kChunkSize];
    for (;;) {
        if (fill_ == kBufferSize) {
            if (RecordLength(EndOf(rules, InHistoryMode(rules)), buffer_, fill_) != 0)
                return; // handled first; the rest waits in the port
            Discard(kBufferSize - kKeptOnOverflow);
        }
        const size_t room = kBufferSize - fill_;
        const size_t n = port_.ReadAvailable(chunk, room < kChunkSize ? room : kChunkSize);
        if (n == 0)
            return;
        // A zero byte belongs to no record, and would hide every byte behind it from
        // the framing and the parsers, which read the buffer as text.
        for (size_t i = 0; i < n; ++i)
            if (chunk[i] != 0)
                buffer_[fill_++] = chunk[i];
        buffer_[fill_] = 0;
    }
}

void RecvLoop::ProcessRecords(const SerialRules &rules)
{
    const bool mode = InHistoryMode(rules);
    if (mode != lastHistory_) {
        // The history reader started or ended: what was gathered before belongs to
        // neither a reply it waits for nor, half a reply, to a call.
        Discard(fill_);
        lastHistory_ = mode;
    }
    Gather(rules);
    for (;;) {
        // One reading of the mode per record: its end and its handling agree.
        const bool history = InHistoryMode(rules);
        const size_t length = RecordLength(EndOf(rules, history), buffer_, fill_);
        if (length == 0 || TerminateRequested())
            return;
        if (IsRepeat(rules, history, length)) {
            Discard(length);
            continue;
        }
        ProcessRecord(rules, history, length);
        port_.SetMask(kListenMask);
        // Bytes that came while the host handled the notification raised no event.
        Gather(rules);
    }
}

bool RecvLoop::IsRepeat(const SerialRules &rules, bool history, size_t length) const
{
    // Only a device that waits for an acknowledgement sends a record again, and only
    // before the acknowledgement reached it: a later record is a call of its own.
    return rules.ack && !history && beforeAck_ > 0 && length == ackedLength_ &&
           std::memcmp(buffer_, acked_, length) == 0;
}

// In history mode every frame ends at its ETX. Where calls end with ETX STX (ND types
// 1, 2, 4, 7) a call is told from a reply by the STX right behind its ETX, followed by
// nothing yet or by the next frame's STX; a reply is followed by nothing or by the
// next frame's text. Where calls end with ETX alone, the two cannot be told apart.
//   reply: 02 "0102 0304" "0312345678" + 10 blanks 03
//   call:  02 "0102 0304" "0312345678" + 10 blanks 03 02
bool RecvLoop::IsCallAmongReplies(const SerialRules &rules, size_t length) const
{
    const size_t after = length;
    if (rules.recordEnd != RecordEnd::EtxStx || after >= fill_ || buffer_[after] != 0x02)
        return false;
    return after + 1 == fill_ || buffer_[after + 1] == 0x02;
}

void RecvLoop::NotifyHeldCalls()
{
    if (heldCount_ == 0 || HistoryMode.load() != 0)
        return;
    for (size_t i = 0; i < heldCount_; ++i) {
        TNotifyData data;
        data.Code = TP_CODE_CALLERNUMBER;
        data.Length = static_cast<int32_t>(std::strlen(heldCalls_[i]));
        data.Text = heldCalls_[i];
        events_.Notify(WM_CALLERNUMBER, data);
    }
    heldCount_ = 0;
}

void RecvLoop::Discard(size_t count)
{
    if (count > fill_)
        count = fill_;
    std::memmove(buffer_, buffer_ + count, fill_ - count);
    fill_ -= count;
    std::memset(buffer_ + fill_, 0, sizeof buffer_ - fill_);
    beforeAck_ = beforeAck_ > count ? beforeAck_ - count : 0;
}

void RecvLoop::ProcessRecord(const SerialRules &rules, bool history, size_t length)
{
    port_.SetMask(0);
    // Let the device finish; what it sends meanwhile is kept behind the record.
    port_.Sleep(kRecordPauseMs);
    Gather(rules);
    char record[kBufferSize + 1] = {};
    std::memcpy(record, buffer_, length);
    if (rules.ack && !history) {
        const char ack = 0x06;
        port_.Write(&ack, 1);
        std::memcpy(acked_, record, sizeof acked_);
        ackedLength_ = length;
        Discard(length);
        beforeAck_ = fill_;
    } else if (history && IsCallAmongReplies(rules, length)) {
        // A call during the history read: acknowledged as ever, but notified only once
        // the read has ended (the host's thread is inside the read) and never taken
        // for the reply the reader waits for.
        const char ack = 0x06;
        port_.Write(&ack, 1);
        Discard(length + 1);
        CallerFields call = {};
        ParseRecord(rules.parser, record, sizeof record, call);
        if (call.Number[0] != 0 && heldCount_ < kHeldCallsMax)
            std::memcpy(heldCalls_[heldCount_++], call.Number, sizeof call.Number);
        events_.CallHeld();
        return;
    } else if (history) {
        // A reply answers the one query just written; what follows it answers none,
        // unless it is a call.
        Discard(length);
        const size_t next = RecordLength(RecordEnd::Etx, buffer_, fill_);
        if (next == 0 || !IsCallAmongReplies(rules, next))
            Discard(fill_);
    } else {
        Discard(length);
    }
    ParseRecord(rules.parser, record, sizeof record, Fields);
    if (history)
        events_.SignalRecordReady();
    else if (Fields.Number[0] != 0)
        NotifyNumber();
}

void RecvLoop::ProcessError()
{
    port_.SetMask(0);
    port_.Sleep(kErrorPauseMs);
    const uint32_t flags = port_.ClearErrors();
    NotifyLineError(flags);
    // The bytes around an error are not to be trusted: what was gathered goes too.
    port_.Purge();
}

void RecvLoop::WatchDevice()
{
    const uint32_t signals = port_.DeviceSignals();
    if (signals == SerialPort::kSignalsUnknown)
        return;
    if (signals & (SerialPort::kSignalDsr | SerialPort::kSignalDcd)) {
        deviceSeen_ = true;
        goneReported_ = false;
        return;
    }
    // A device that never raised DSR or DCD (a three-wire cable) is not watched.
    if (!deviceSeen_ || goneReported_)
        return;
    goneReported_ = true;
    // Half a record from a device that went away is never completed.
    Discard(fill_);
    beforeAck_ = 0;
    NotifyDeviceGone();
}

void RecvLoop::NotifyDeviceGone()
{
    TNotifyData data;
    data.Code = TP_LINEERROR_DEVICE_GONE;
    data.Text = LineErrorText(data.Code);
    data.Length = static_cast<int32_t>(std::strlen(data.Text));
    events_.Notify(WM_LINEERROR, data);
}

void RecvLoop::NotifyNumber()
{
    TNotifyData data;
    data.Code = TP_CODE_CALLERNUMBER;
    data.Length = static_cast<int32_t>(std::strlen(Fields.Number));
    data.Text = Fields.Number;
    events_.Notify(WM_CALLERNUMBER, data);
}

void RecvLoop::NotifyLineError(uint32_t flags)
{
    const int32_t code = LineErrorCodeForFlags(flags);
    if (code == 0)
        return;
    TNotifyData data;
    data.Code = code;
    data.Text = LineErrorText(code);
    data.Length = static_cast<int32_t>(std::strlen(data.Text));
    events_.Notify(WM_LINEERROR, data);
}

} // namespace tp
