// One open IP line: its UDP socket towards the gateway, the thread that runs the
// user agent on it, and the event that asks the thread to end. Opened and closed on
// the host's thread; everything that talks to the network runs on the line's thread.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "user_agent.h"

namespace ipline {

class SipLine {
public:
    // Prepares the socket (bound to the interface that reaches the gateway) and
    // starts the thread; sends nothing itself. Returns TP_OPEN_OK or an open code.
    int32_t Open(HMODULE library, HWND host, UaSettings settings);
    // Ends the thread (it unregisters within its budget) and frees everything.
    void Close();
    bool IsOpen() const { return thread_ != nullptr; }

private:
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();
    void Release();

    HMODULE library_ = nullptr;
    HWND host_ = nullptr;
    UaSettings settings_;
    SOCKET socket_ = INVALID_SOCKET;
    WSAEVENT readable_ = WSA_INVALID_EVENT;
    HANDLE stop_ = nullptr; // manual-reset
    HANDLE thread_ = nullptr;
    bool winsock_ = false;
};

} // namespace ipline
