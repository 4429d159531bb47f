/*
 * Opens and drives a COM port for diagnosis with the Win32 serial API. Open first closes any
 * handle still held, opens the port exclusively, and on failure sorts the error into a message and
 * the InUse flag. It then sets buffers, purges the port, and applies the time-outs, the DCB from
 * the rules, the event mask and, where the rules ask, DTR. Read returns whatever arrives within
 * about 100 ms, and Close drops DTR before releasing the handle.
 */
#include "diag_port.h"

#include <cstdio>
#include <cstring>

#include "diag_detect.h"
#include "kinds.h"
#include "line_settings.h"

namespace tp {

std::string PortLabel(int32_t port) { return "COM" + std::to_string(port); }

bool DiagPort::Open(int32_t number, const SerialRules &rules, std::string &why)
{
    Close();
    char name[kPortNameSize];
    FormPortName(number, name);
    const std::string label = PortLabel(number);
    char code[32];
    handle_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // The share mode is 0, so a port another program holds fails with one of these two errors.
        inUse_ = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (inUse_) {
            why = label + " is in use by another program (a program with the line open, the wizard, a "
                          "modem or fax program): close the line there, or close that program, and try again";
        } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            why = label + " does not exist on this PC (see the ports in Device Manager)";
        } else {
            std::snprintf(code, sizeof code, " could not be opened (error %lu)", error);
            why = label + code;
        }
        return false;
    }
    inUse_ = false;
    SetupComm(handle_, 1024, 1024);
    PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    COMMTIMEOUTS timeouts = {};
    // With both interval and multiplier at MAXDWORD, ReadFile returns buffered bytes at once,
    // otherwise waits up to 100 ms for the first byte and returns zero bytes if none come.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 100;
    timeouts.WriteTotalTimeoutConstant = 2000;
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    bool ok = SetCommTimeouts(handle_, &timeouts) && GetCommState(handle_, &dcb);
    if (ok) {
        ApplyLineSettings(dcb, rules.port);
        ok = SetCommState(handle_, &dcb) && SetCommMask(handle_, kListenMask);
    }
    if (ok && rules.raiseDtrAtOpen)
        ok = EscapeCommFunction(handle_, SETDTR) != 0;
    // Any failed set-up step closes the handle, so a port is never left open half-configured.
    if (!ok) {
        std::snprintf(code, sizeof code, " (error %lu)", GetLastError());
        why = label + " refused the port settings " + DescribePortSettings(rules.port) + code;
        Close();
        return false;
    }
    return true;
}

void DiagPort::Close()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        // DTR is dropped before the handle closes.
        EscapeCommFunction(handle_, CLRDTR);
        CloseHandle(handle_);
    }
    handle_ = INVALID_HANDLE_VALUE;
}

std::string DiagPort::Read()
{
    char buffer[512];
    DWORD n = 0;
    // Clears the port's error state so later reads can succeed, and sleeps 50 ms so a read loop on
    // a failing port does not spin.
    if (!ReadFile(handle_, buffer, sizeof buffer, &n, nullptr)) {
        DWORD errors;
        ClearCommError(handle_, &errors, nullptr);
        Sleep(50);
        return "";
    }
    return std::string(buffer, n);
}

bool DiagPort::Write(const std::string &bytes)
{
    DWORD n = 0;
    // A partial write counts as a failure.
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
}

} // namespace tp
