#include "recv_thread.h"

#include <cstring>
#include <initializer_list>

#include "line_table.h"

namespace {
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
}

TRecvThread::TRecvThread() : Loop(*this, *this)
{
    std::memset(&ReadOverlapped, 0, sizeof ReadOverlapped);
    std::memset(&WaitOverlapped, 0, sizeof WaitOverlapped);
    std::memset(&WriteOverlapped, 0, sizeof WriteOverlapped);
    WriteOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ReadOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WaitOverlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RecordReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&writeLock_);
    thread_ = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr);
}

TRecvThread::~TRecvThread()
{
    if (thread_) {
        if (!started_) {
            // Never started: let it run only to return at once.
            abandoned_ = true;
            ResumeThread(thread_);
        }
        WaitFor();
        CloseHandle(thread_);
    }
    for (HANDLE event : {RecordReady, WaitOverlapped.hEvent, ReadOverlapped.hEvent, WriteOverlapped.hEvent})
        if (event)
            CloseHandle(event);
    DeleteCriticalSection(&writeLock_);
}

bool TRecvThread::Created() const
{
    return thread_ && WriteOverlapped.hEvent && ReadOverlapped.hEvent && WaitOverlapped.hEvent &&
           RecordReady;
}

bool TRecvThread::Start()
{
    if (!Created() || started_)
        return false;
    // Our own reference on the module, given back by FreeLibraryAndExitThread.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&TRecvThread::ThreadProc), &module_))
        module_ = nullptr;
    started_ = true;
    if (ResumeThread(thread_) == static_cast<DWORD>(-1)) {
        started_ = false;
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
        return false;
    }
    return true;
}

void TRecvThread::WaitFor()
{
    if (!thread_)
        return;
    if (GetCurrentThreadId() != LoaderThreadId()) {
        WaitForSingleObject(thread_, INFINITE);
        return;
    }
    for (;;) {
        // Deliver what was sent to this thread already, then wait for the thread or
        // for the next sent message.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD r = MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break; // the thread ended (or the wait itself failed)
    }
}

DWORD WINAPI TRecvThread::ThreadProc(LPVOID param)
{
    TRecvThread *self = static_cast<TRecvThread *>(param);
    if (self->abandoned_)
        return 0;
    const HMODULE module = self->module_;
    self->Loop.Execute();
    self->CancelPendingWait();
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}

void TRecvThread::CancelPendingWait()
{
    if (!waitPending_)
        return;
    CancelIo(PortHandle);
    WaitForSingleObject(WaitOverlapped.hEvent, 1000);
    ResetEvent(WaitOverlapped.hEvent);
    waitPending_ = false;
}

void TRecvThread::WritePort(const void *bytes, uint32_t length)
{
    EnterCriticalSection(&writeLock_);
    DWORD written = 0;
    if (WriteFile(PortHandle, bytes, length, nullptr, &WriteOverlapped) ||
        GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(PortHandle, &WriteOverlapped, &written, TRUE);
    ResetEvent(WriteOverlapped.hEvent);
    LeaveCriticalSection(&writeLock_);
}

bool TRecvThread::SetMask(uint32_t mask) { return SetCommMask(PortHandle, mask) != 0; }

bool TRecvThread::StartWait()
{
    eventMask_ = 0;
    if (WaitCommEvent(PortHandle, &eventMask_, &WaitOverlapped))
        return false;
    waitPending_ = GetLastError() == ERROR_IO_PENDING;
    return waitPending_;
}

bool TRecvThread::WaitSlice(uint32_t ms)
{
    if (WaitForSingleObject(WaitOverlapped.hEvent, ms) != WAIT_OBJECT_0)
        return false;
    DWORD unused = 0;
    GetOverlappedResult(PortHandle, &WaitOverlapped, &unused, FALSE);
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
    if (!ClearCommError(PortHandle, &errors, &status))
        return 0;
    return errors;
}

size_t TRecvThread::ReadAvailable(void *buffer, size_t size)
{
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(PortHandle, &errors, &status))
        return 0;
    const DWORD n = status.cbInQue < size ? status.cbInQue : static_cast<DWORD>(size);
    if (n == 0)
        return 0;
    DWORD got = 0;
    if (ReadFile(PortHandle, buffer, n, nullptr, &ReadOverlapped) || GetLastError() == ERROR_IO_PENDING) {
        if (!GetOverlappedResult(PortHandle, &ReadOverlapped, &got, TRUE))
            got = 0;
    }
    ResetEvent(ReadOverlapped.hEvent);
    return got;
}

void TRecvThread::Write(const void *bytes, size_t length)
{
    WritePort(bytes, static_cast<uint32_t>(length));
}

void TRecvThread::Purge() { PurgeComm(PortHandle, kPurgeAll); }

void TRecvThread::Sleep(uint32_t ms) { ::Sleep(ms); }

void TRecvThread::Notify(uint32_t message, const TNotifyData &data)
{
    TNotifyData record = data;
    SendMessageA(HostWindow, message, reinterpret_cast<WPARAM>(GetModuleHandleA(nullptr)),
                 reinterpret_cast<LPARAM>(&record));
}

void TRecvThread::SignalRecordReady() { SetEvent(RecordReady); }
