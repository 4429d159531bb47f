#include "recv_thread.h"

#include <cstring>

#include "host_notify.h"
#include "line_settings.h"

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
void InitOverlapped(OVERLAPPED &overlapped, UniqueHandle &event)
{
    std::memset(&overlapped, 0, sizeof overlapped);
    event.reset(NewManualResetEvent());
    overlapped.hEvent = event.get();
}

} // namespace

TRecvThread::TRecvThread(HWND hostWindow, int32_t typeCode, int32_t ctiSet)
    : Loop(*this, *this), hostWindow_(hostWindow)
{
    Loop.TypeCode = typeCode;
    knownFamily_ = tp::SerialRulesFor(typeCode, ctiSet, rules_);
    // Only the INS and Aterm families use the caller's CTISet; the others keep 1.
    if (knownFamily_ && rules_.usesCtiSet)
        Loop.CTISet = ctiSet;
    InitOverlapped(WriteOverlapped, writeEvent_);
    InitOverlapped(ReadOverlapped, readEvent_);
    InitOverlapped(WaitOverlapped, waitEvent_);
    recordReady_.reset(NewManualResetEvent());
    setupDone_.reset(NewManualResetEvent());
    callHeld_.reset(NewManualResetEvent());
    InitializeCriticalSection(&writeLock_);
}

TRecvThread::~TRecvThread()
{
    if (port_) {
        // The loop is asked to end before the mask is cleared: a thread just back from
        // a record (a history reply wakes the host right before it) sets its listening
        // mask again after this clear, and would then wait a slice and the cancel of
        // its wait; asked first, it ends at its next look instead of waiting.
        Terminate();
        // An empty event mask completes the thread's pending wait with an empty mask,
        // which ends its loop.
        if (maskSet_ || Started())
            SetCommMask(port_.get(), 0);
        if (Started() && rules_.atzAtClose) {
            WritePort("ATZ\r\n", 5);
            ::Sleep(100);
        }
        PurgeComm(port_.get(), kPurgeAll);
    }
    EndThread();
    if (port_ && dtrRaised_)
        EscapeCommFunction(port_.get(), CLRDTR);
    port_.reset();
    DeleteCriticalSection(&writeLock_);
}

bool TRecvThread::Created() const
{
    return writeEvent_ && readEvent_ && waitEvent_ && recordReady_ && setupDone_ && callHeld_;
}

int32_t TRecvThread::OpenPort(const char *portName)
{
    if (!knownFamily_ || !Created() || port_ || !portName)
        return TP_OPEN_PORT_FAILED;
    std::strncpy(portName_, portName, sizeof portName_ - 1);
    port_.reset(CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!port_) {
        port_.reset();
        return TP_OPEN_PORT_FAILED;
    }
    const HANDLE port = port_.get();
    if (!SetupComm(port, 1024, 1024))
        return TP_OPEN_QUEUE_FAILED;
    PurgeComm(port, kPurgeAll);
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 1000;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 10000;
    if (!SetCommTimeouts(port, &timeouts))
        return TP_OPEN_TIMEOUTS_FAILED;
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return TP_OPEN_GETSTATE_FAILED;
    ApplyLineSettings(dcb, rules_.port);
    if (!SetCommState(port, &dcb))
        return TP_OPEN_SETSTATE_FAILED;
    if (!SetCommMask(port, tp::kListenMask))
        return TP_OPEN_EVENTMASK_FAILED;
    maskSet_ = true;
    if (rules_.raiseDtrAtOpen) {
        if (!EscapeCommFunction(port, SETDTR))
            return TP_OPEN_DTR_FAILED;
        dtrRaised_ = true;
    }
    return TP_OPEN_OK;
}

void TRecvThread::Execute()
{
    Loop.Execute();
    SetupDone(); // also when the loop ended before or during its set-up
    CancelPendingWait();
}

bool TRecvThread::AwaitSetup(DWORD ms)
{
    return WaitForSingleObject(setupDone_.get(), ms) == WAIT_OBJECT_0;
}

void TRecvThread::SetupDone() { SetEvent(setupDone_.get()); }

void TRecvThread::CallHeld() { SetEvent(callHeld_.get()); }

void TRecvThread::CancelPendingWait()
{
    if (!waitPending_)
        return;
    // An empty mask completes the wait at once; the cancel is for a port that does not.
    SetCommMask(port_.get(), 0);
    CancelIo(port_.get());
    WaitForSingleObject(WaitOverlapped.hEvent, 1000);
    ResetEvent(WaitOverlapped.hEvent);
    waitPending_ = false;
}

void TRecvThread::WritePort(const void *bytes, uint32_t length)
{
    EnterCriticalSection(&writeLock_);
    DWORD written = 0;
    if (WriteFile(port_.get(), bytes, length, nullptr, &WriteOverlapped) ||
        GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(port_.get(), &WriteOverlapped, &written, TRUE);
    ResetEvent(WriteOverlapped.hEvent);
    LeaveCriticalSection(&writeLock_);
}

bool TRecvThread::PurgePort() { return PurgeComm(PortHandle(), kPurgeAll) != 0; }

bool TRecvThread::SetDtr(bool high) { return EscapeCommFunction(PortHandle(), high ? SETDTR : CLRDTR) != 0; }

bool TRecvThread::SetMask(uint32_t mask) { return SetCommMask(port_.get(), mask) != 0; }

bool TRecvThread::StartWait()
{
    eventMask_ = 0;
    waitFailed_ = false;
    if (WaitCommEvent(port_.get(), &eventMask_, &WaitOverlapped))
        return false;
    waitPending_ = GetLastError() == ERROR_IO_PENDING;
    waitFailed_ = !waitPending_;
    return waitPending_;
}

bool TRecvThread::WaitSlice(uint32_t ms)
{
    // The close's request ends the slice at once: a wait started just after the close
    // cleared the event mask is not released by that clear.
    const HANDLE events[2] = {WaitOverlapped.hEvent, TerminateEvent()};
    if (WaitForMultipleObjects(events[1] ? 2 : 1, events, FALSE, ms) != WAIT_OBJECT_0)
        return false;
    DWORD unused = 0;
    GetOverlappedResult(port_.get(), &WaitOverlapped, &unused, FALSE);
    waitPending_ = false;
    return true;
}

uint32_t TRecvThread::FinishWait()
{
    ResetEvent(WaitOverlapped.hEvent);
    return eventMask_;
}

uint32_t TRecvThread::ClearErrors()
{
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(port_.get(), &errors, &status))
        return 0;
    return errors;
}

size_t TRecvThread::ReadAvailable(void *buffer, size_t size)
{
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(port_.get(), &errors, &status))
        return 0;
    const DWORD n = status.cbInQue < size ? status.cbInQue : static_cast<DWORD>(size);
    if (n == 0)
        return 0;
    DWORD got = 0;
    if (ReadFile(port_.get(), buffer, n, nullptr, &ReadOverlapped) || GetLastError() == ERROR_IO_PENDING) {
        if (!GetOverlappedResult(port_.get(), &ReadOverlapped, &got, TRUE))
            got = 0;
    }
    ResetEvent(ReadOverlapped.hEvent);
    return got;
}

void TRecvThread::Write(const void *bytes, size_t length)
{
    WritePort(bytes, static_cast<uint32_t>(length));
}

void TRecvThread::Purge() { PurgeComm(port_.get(), kPurgeAll); }

void TRecvThread::Sleep(uint32_t ms) { ::Sleep(ms); }

uint32_t TRecvThread::DeviceSignals()
{
    DWORD status = 0;
    if (!GetCommModemStatus(port_.get(), &status))
        return kSignalsUnknown;
    return ((status & MS_DSR_ON) ? kSignalDsr : 0u) | ((status & MS_RLSD_ON) ? kSignalDcd : 0u);
}

void TRecvThread::Notify(uint32_t message, const TNotifyData &data) { NotifyHost(hostWindow_, message, data); }

void TRecvThread::SignalRecordReady() { SetEvent(recordReady_.get()); }
