// TRecvThread: the receive thread of one open serial line. It owns everything of the
// line: the COM port handle, the overlapped structures with their events, the
// RecordReady event and the thread, and runs the portable receive loop over them.
// One release path (the destructor) serves both an open that fails part-way and the
// close: it undoes what was set up, in reverse order.
#pragma once

#include <windows.h>

#include <cstdint>

#include "handles.h"
#include "kinds.h"
#include "recv_loop.h"
#include "serial_rules.h"
#include "thread_base.h"

class TRecvThread : public TThread, private tp::SerialPort, private tp::RecvEvents {
public:
    // Creates the events; nothing is opened yet. Check Created().
    TRecvThread(HWND hostWindow, int32_t typeCode, int32_t ctiSet);
    // Takes the line down: clears the event mask (which releases the thread's
    // pending wait), MN128 "ATZ" reset, purge, ends the thread and waits for it,
    // lowers DTR if the open raised it, closes the port and the events.
    ~TRecvThread() override;

    bool Created() const;

    // Opens and configures portName for the family: the open, queue sizes, purge,
    // time-outs, port settings, event mask and, where the family needs it, DTR.
    // Returns 0 or the open code 1..7; what was set up stays owned by this object,
    // so deleting it undoes a failed open.
    int32_t OpenPort(const char *portName);

    // Operations on the port for the host's thread (WriteLine, history, dial-out); the
    // receive thread keeps running meanwhile.
    // Writes a command through WriteOverlapped and waits for completion (bounded by
    // the port's write time-out).
    void WritePort(const void *bytes, uint32_t length);
    // Aborts and clears both input and output; false when the port refuses.
    bool PurgePort();
    // Raises or lowers DTR; false when the port refuses.
    bool SetDtr(bool high);
    // Waits up to ms until the line's set-up commands are out (or the thread has
    // ended), so that a host's command never goes out between them or is purged by
    // them. False when the set-up is still going on after ms.
    bool AwaitSetup(DWORD ms);

    // What the line was opened with, so that it can be opened again the same way
    // (the NDA history read lends the port to the vendor library meanwhile).
    const char *PortName() const { return portName_; }
    HWND HostWindow() const { return hostWindow_; }
    int32_t TypeCode() const { return Loop.TypeCode; }
    int32_t CTISet() const { return Loop.CTISet; }

    // The history mode, the record hand-over and the last record's fields (the ND
    // history read).
    HANDLE RecordReady() const { return recordReady_.get(); }
    // Signalled when a call came during the history read instead of a reply.
    HANDLE CallHeldEvent() const { return callHeld_.get(); }
    void SetHistoryMode(int32_t mode) { Loop.HistoryMode.store(mode); }
    int32_t HistoryMode() const { return Loop.HistoryMode.load(); }
    const tp::CallerFields &Fields() const { return Loop.Fields; }

private:
    void Execute() override;
    void OnTerminate() override { Loop.RequestTerminate(); }

    // tp::SerialPort
    bool SetMask(uint32_t mask) override;
    bool StartWait() override;
    bool WaitSlice(uint32_t ms) override;
    uint32_t FinishWait() override;
    uint32_t ClearErrors() override;
    size_t ReadAvailable(void *buffer, size_t size) override;
    void Write(const void *bytes, size_t length) override;
    void Purge() override;
    void Sleep(uint32_t ms) override;
    uint32_t DeviceSignals() override;
    bool WaitFailed() const override { return waitFailed_; }

    // tp::RecvEvents
    void Notify(uint32_t message, const TNotifyData &data) override;
    void SignalRecordReady() override;
    void SetupDone() override;
    void CallHeld() override;

    // A wait the thread started and nobody completed: cancelled before the thread
    // ends, so the system never writes into a mask that is gone.
    void CancelPendingWait();

    HANDLE PortHandle() const { return port_.get(); }

    tp::RecvLoop Loop;
    tp::SerialRules rules_{};
    bool knownFamily_ = false;

    OVERLAPPED ReadOverlapped;
    OVERLAPPED WaitOverlapped;
    OVERLAPPED WriteOverlapped;
    UniqueHandle readEvent_, waitEvent_, writeEvent_;
    UniqueHandle recordReady_;
    // Set once the set-up commands are out, and when the thread function ends.
    UniqueHandle setupDone_;
    UniqueHandle callHeld_;
    UniqueHandle port_;
    char portName_[tp::kPortNameSize] = {};
    HWND hostWindow_ = nullptr;

    // What the open set up, so that the release undoes exactly that.
    bool maskSet_ = false;
    bool dtrRaised_ = false;

    DWORD eventMask_ = 0;
    bool waitPending_ = false;
    bool waitFailed_ = false;
    // The host's close may write while the thread is still in its set-up writes.
    CRITICAL_SECTION writeLock_;
};
