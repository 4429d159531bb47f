// The receive loop of a serial line, written against a small port interface so that
// the same code runs over a Win32 overlapped COM port and over a scripted port in
// unit tests. Portable: no Windows headers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "record_parsers.h"
#include "serial_rules.h"
#include "telport3_types.h"

namespace tp {

// The COM port as the loop uses it.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual bool SetMask(uint32_t mask) = 0;
    // Starts waiting for a port event, the reported mask cleared first. True while the
    // wait is pending; false when it completed at once or failed (the mask tells).
    virtual bool StartWait() = 0;
    // Waits up to ms for the pending wait to complete; true when it did.
    virtual bool WaitSlice(uint32_t ms) = 0;
    // Resets the wait's event and returns the event mask the wait reported.
    virtual uint32_t FinishWait() = 0;
    // Reads and clears the port's communication error flags.
    virtual uint32_t ClearErrors() = 0;
    // Reads what the port holds now, at most size bytes; 0 when empty or failed.
    virtual size_t ReadAvailable(void *buffer, size_t size) = 0;
    // Writes and waits for completion; failures are ignored.
    virtual void Write(const void *bytes, size_t length) = 0;
    // Aborts and clears both directions.
    virtual void Purge() = 0;
    virtual void Sleep(uint32_t ms) = 0;

    // The device's signals on the port's inputs: kSignalDsr, kSignalDcd, or
    // kSignalsUnknown when the port cannot tell.
    static constexpr uint32_t kSignalDsr = 0x1;
    static constexpr uint32_t kSignalDcd = 0x2;
    static constexpr uint32_t kSignalsUnknown = 0xFFFFFFFFu;
    virtual uint32_t DeviceSignals() { return kSignalsUnknown; }
    // True when the last StartWait failed outright (neither pending nor completed): the
    // port itself is gone, as when a USB serial adapter is pulled out.
    virtual bool WaitFailed() const { return false; }
};

// Where the loop's results go.
class RecvEvents {
public:
    virtual ~RecvEvents() = default;
    // Sends WM_CALLERNUMBER or WM_LINEERROR; data lives only during the call.
    virtual void Notify(uint32_t message, const TNotifyData &data) = 0;
    // History mode: a reply record was parsed into the fields.
    virtual void SignalRecordReady() = 0;
    // The set-up commands are out: writes from the host's side may go to the port.
    virtual void SetupDone() {}
    // History mode: a call came instead of a reply; it is held until the read ends, and
    // the reply the reader waits for comes after it.
    virtual void CallHeld() {}
};

class RecvLoop {
public:
    static constexpr size_t kBufferSize = 300; // received bytes held, records not yet handled
    static constexpr size_t kChunkSize = 141;  // bytes taken per read at the most
    // A full buffer without a record ending keeps its newest bytes: a record is far
    // shorter, so one that is still arriving began among them.
    static constexpr size_t kKeptOnOverflow = 150;
    static constexpr uint32_t kWaitSliceMs = 200;
    static constexpr uint32_t kRecordPauseMs = 100;
    static constexpr uint32_t kErrorPauseMs = 500;
    static constexpr uint32_t kCommandPauseMs = 100;

    RecvLoop(SerialPort &port, RecvEvents &events) : port_(port), events_(events) {}

    // Set before the loop runs.
    int32_t TypeCode = 0;
    int32_t CTISet = 1;
    // Written by the history reader on another thread, read per record.
    std::atomic<int32_t> HistoryMode{0};
    // Results of the last parse: Number, DateText, TimeText.
    CallerFields Fields = {};

    // Cooperative end: noticed between wait slices.
    void RequestTerminate() { terminate_.store(true); }
    bool TerminateRequested() const { return terminate_.load(); }

    // Sends the family's set-up commands (nothing for ND, NDA, FSK).
    void SendInitCommands();

    // The thread function: set-up, then records and errors until asked to end or
    // until a port event arrives with an empty mask (the close clears the mask).
    void Execute();

private:
    // The history reader has the line (only the ND family reads history this way).
    bool InHistoryMode(const SerialRules &rules) const;
    // How a record ends, in that mode.
    static RecordEnd EndOf(const SerialRules &rules, bool history);
    // Reads what the port holds into the buffer, behind the bytes already there.
    void Gather(const SerialRules &rules);
    // Handles every whole record in the buffer, in order of arrival, and what comes
    // in meanwhile; the bytes of a record not yet whole stay for the next event.
    void ProcessRecords(const SerialRules &rules);
    // The first length bytes of the buffer are a record: quiet the port, acknowledge,
    // parse, take the record out of the buffer, report.
    void ProcessRecord(const SerialRules &rules, bool history, size_t length);
    bool IsRepeat(const SerialRules &rules, bool history, size_t length) const;
    // History mode: the frame of the first length bytes is a call, not a reply.
    bool IsCallAmongReplies(const SerialRules &rules, size_t length) const;
    // Calls held during a history read, notified once the read has ended.
    void NotifyHeldCalls();
    void Discard(size_t count);
    void ProcessError();
    // Between wait slices: a device whose DSR or DCD was seen high on this line and
    // that drops both has gone away; the host hears of it once per going.
    void WatchDevice();
    void NotifyDeviceGone();
    void NotifyNumber();
    void NotifyLineError(uint32_t flags);

    SerialPort &port_;
    RecvEvents &events_;
    std::atomic<bool> terminate_{false};

    // Received bytes, zero-terminated; fill_ of them are held.
    char buffer_[kBufferSize + 1] = {};
    size_t fill_ = 0;
    // The last record acknowledged, and how many of the held bytes had arrived when its
    // acknowledgement went out: a device repeats a record it has no answer for yet.
    char acked_[kBufferSize + 1] = {};
    size_t ackedLength_ = 0;
    size_t beforeAck_ = 0;
    // History mode as the last gathering saw it: bytes gathered in the other mode
    // answer nothing the reader asks now.
    bool lastHistory_ = false;
    // Numbers of calls that came during a history read, in order of arrival.
    static constexpr size_t kHeldCallsMax = 4;
    char heldCalls_[kHeldCallsMax][sizeof(CallerFields::Number)] = {};
    size_t heldCount_ = 0;
    bool deviceSeen_ = false;
    bool goneReported_ = false;
};

} // namespace tp
