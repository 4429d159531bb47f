/*
 * Runs a derived class's Execute on a thread of its own, and lets another thread ask it to stop
 * and wait for it. Start pins this module for as long as the thread runs. Terminate sets the
 * atomic flag, calls OnTerminate and signals the manual-reset event that WaitTerminated sleeps on.
 * EndThread chains Terminate, WaitFor and the handle's release, so a second call finds no thread
 * and returns.
 */
#include "thread_base.h"

#include "thread_wait.h"

TThread::TThread() : terminateEvent_(NewManualResetEvent()) {}

TThread::~TThread()
{
    // Normally done by the derived destructor already; harmless when repeated.
    EndThread();
}

bool TThread::Start()
{
    if (thread_ || !terminateEvent_)
        return false;
    // Our own reference on the module, given back by FreeLibraryAndExitThread.
    HMODULE module = nullptr;
    // When the pin cannot be taken, module stays null and ThreadProc ends with a plain return
    // instead of FreeLibraryAndExitThread.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&TThread::ThreadProc), &module))
        module = nullptr;
    module_ = module;
    thread_.reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    if (!thread_) {
        thread_.reset();
        module_ = nullptr;
        if (module)
            FreeLibrary(module);
        return false;
    }
    return true;
}

void TThread::Terminate()
{
    terminated_.store(true);
    OnTerminate();
    if (terminateEvent_)
        SetEvent(terminateEvent_.get());
}

void TThread::WaitFor()
{
    if (thread_)
        WaitForThreadEnd(thread_.get());
}

bool TThread::WaitTerminated(DWORD ms)
{
    if (Terminated())
        return true;
    if (!terminateEvent_) {
        Sleep(ms);
        return Terminated();
    }
    // Nothing here resets the event, so once Terminate has run every later wait returns true at
    // once.
    return WaitForSingleObject(terminateEvent_.get(), ms) == WAIT_OBJECT_0 || Terminated();
}

void TThread::EndThread()
{
    if (!thread_)
        return;
    Terminate();
    WaitFor();
    thread_.reset();
}

DWORD WINAPI TThread::ThreadProc(LPVOID param)
{
    TThread *self = static_cast<TThread *>(param);
    const HMODULE module = self->module_;
    try {
        self->Execute();
    } catch (...) {
        // Nothing crosses the thread's boundary; the line simply stops.
    }
    if (module)
        FreeLibraryAndExitThread(module, 0);
    return 0;
}
