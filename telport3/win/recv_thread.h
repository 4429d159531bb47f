// TRecvThread: the receive thread of one open serial line. It owns the COM port
// handle, the overlapped structures with their events, and runs the portable receive
// loop over them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "recv_loop.h"

class TRecvThread : private tp::SerialPort, private tp::RecvEvents {
public:
    // Creates the thread suspended, with its four events. Check Created().
    TRecvThread();
    // Waits for the thread to end (see WaitFor), then closes the events. The port
    // handle is not closed here: its owner closes it after the destruction.
    ~TRecvThread();
    TRecvThread(const TRecvThread &) = delete;
    TRecvThread &operator=(const TRecvThread &) = delete;

    bool Created() const;
    // Starts the thread once the fields below are set. The running thread holds a
    // reference on this library, so a host that unloads it with the line still open
    // does not pull the code from under the thread.
    bool Start();
    // Asks the thread to end; it notices within one 200 ms wait slice.
    void Terminate() { Loop.RequestTerminate(); }
    // Waits until the thread function has returned. On the thread that loaded the
    // library, messages sent to this thread are delivered meanwhile: the receive
    // thread may be blocked in SendMessage to one of its windows.
    void WaitFor();

    // Shared with WriteLine on the host's thread: writes through WriteOverlapped and
    // waits for completion (bounded by the port's write time-out).
    void WritePort(const void *bytes, uint32_t length);

    OVERLAPPED ReadOverlapped;
    OVERLAPPED WaitOverlapped;
    HANDLE PortHandle = nullptr;
    char PortName[10] = {};
    HWND HostWindow = nullptr;
    OVERLAPPED WriteOverlapped;
    HANDLE RecordReady = nullptr;
    // TypeCode, CTISet, HistoryMode and the Number, DateText, TimeText fields.
    tp::RecvLoop Loop;

private:
    static DWORD WINAPI ThreadProc(LPVOID self);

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

    // tp::RecvEvents
    void Notify(uint32_t message, const TNotifyData &data) override;
    void SignalRecordReady() override;

    // A wait the thread started and nobody completed: cancelled before the thread
    // ends, so the system never writes into a mask that is gone.
    void CancelPendingWait();

    HANDLE thread_ = nullptr;
    HMODULE module_ = nullptr;
    DWORD eventMask_ = 0;
    bool waitPending_ = false;
    bool started_ = false;
    bool abandoned_ = false;
    // The host's close may write while the thread is still in its set-up writes.
    CRITICAL_SECTION writeLock_;
};
