// TThread: the thread object the receive threads derive from. The object is created
// first and filled in; Start runs the thread function (Execute); Terminate sets a
// cooperative request that Execute polls; WaitFor blocks until Execute has returned.
//
// A derived class's destructor must call EndThread() first: the thread must be gone
// before any member it uses is destroyed. The base destructor only checks that.
#pragma once

#include <windows.h>

#include <atomic>

#include "handles.h"

class TThread {
public:
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Runs Execute on a new thread. The running thread holds a reference on this
    // library, given back as it exits, so a host that unloads the library with a line
    // still open does not pull the code from under the thread. False when no thread
    // could be made; nothing then runs.
    bool Start();
    bool Started() const { return static_cast<bool>(thread_); }

    // Asks Execute to end at its next check; wakes waits made with WaitTerminated.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }

    // Blocks until Execute has returned (see WaitForThreadEnd).
    void WaitFor();

protected:
    TThread();
    virtual ~TThread();
    virtual void Execute() = 0;
    // Called by Terminate: a derived thread passes the request on to its loop.
    virtual void OnTerminate() {}

    // Sleeps up to ms, returning early (true) when termination is requested.
    bool WaitTerminated(DWORD ms);
    // Signalled by Terminate, for waits on several objects; null if it could not be made.
    HANDLE TerminateEvent() const { return terminateEvent_.get(); }

    // Terminate, wait for the thread function to end, let go of the thread handle.
    void EndThread();

private:
    static DWORD WINAPI ThreadProc(LPVOID self);

    UniqueHandle thread_;
    UniqueHandle terminateEvent_;
    HMODULE module_ = nullptr;
    std::atomic<bool> terminated_{false};
};
