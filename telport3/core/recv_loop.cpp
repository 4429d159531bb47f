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

    char buffer[kBufferSize + 1] = {};
    size_t fill = 0;
    char chunk[kChunkSize];

    while (!TerminateRequested()) {
        if (port_.StartWait()) {
            while (!port_.WaitSlice(kWaitSliceMs))
                if (TerminateRequested())
                    return;
        }
        const uint32_t mask = port_.FinishWait();

        if (mask & kEvRxChar) {
            const bool history = rules.family == Family::ND && HistoryMode.load() != 0;
            const RecordEnd end = history ? RecordEnd::Etx : rules.recordEnd;
            // Drain the port. A record that has not ended within the buffer is noise:
            // drop what was gathered and go on with the new bytes. A record that has
            // ended is never dropped: when the next chunk does not fit, the buffer is
            // filled up with its first bytes and tested first, and a complete record
            // is processed (the purge that follows discards the rest, as for any
            // bytes after a record).
            for (;;) {
                std::memset(chunk, 0, sizeof chunk);
                const size_t n = port_.ReadAvailable(chunk, sizeof chunk);
                if (n == 0)
                    break;
                if (fill + n > kBufferSize) {
                    // Fill the buffer to the brim and look: the record may end there.
                    std::memcpy(buffer + fill, chunk, kBufferSize - fill);
                    if (IsRecordComplete(end, buffer, sizeof buffer))
                        break;
                    std::memset(buffer, 0, sizeof buffer);
                    fill = 0;
                }
                std::memcpy(buffer + fill, chunk, n);
                fill += n;
            }
            if (!IsRecordComplete(end, buffer, sizeof buffer))
                continue;
            ProcessRecord(rules, history, buffer);
            std::memset(buffer, 0, sizeof buffer);
            fill = 0;
            port_.SetMask(kListenMask);
        } else if (mask & kEvErr) {
            ProcessError();
            std::memset(buffer, 0, sizeof buffer);
            fill = 0;
            port_.SetMask(kListenMask);
        } else if (mask == 0) {
            return; // the close cleared the event mask
        }
    }
}

void RecvLoop::ProcessRecord(const SerialRules &rules, bool history, const char *buffer)
{
    port_.SetMask(0);
    // Let the device finish; what it sends meanwhile is discarded.
    port_.Sleep(kRecordPauseMs);
    port_.Purge();
    if (rules.ack && !history) {
        const char ack = 0x06;
        port_.Write(&ack, 1);
    }
    ParseRecord(rules.parser, buffer, kBufferSize + 1, Fields);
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
    port_.Purge();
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
