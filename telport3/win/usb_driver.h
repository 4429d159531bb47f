// The USB terminal adapters' vendor driver library, ITUSB.DLL, as the receive
// threads bind it: its place in the system directory and its entries.
#pragma once

#include <windows.h>

#include <cstddef>

#include "module_files.h" // EntryOf binds the entries

// Every entry uses the Windows API calling convention.
typedef BOOL(WINAPI *EvUsbControlFn)(DWORD code, void *out, DWORD outLength, const void *in, DWORD inLength,
                                     DWORD *result1, DWORD *result2, DWORD reserved);
typedef DWORD(WINAPI *ItusbOpenDeviceFn)(DWORD zero1, DWORD two, DWORD zero2, void *block);
typedef DWORD(WINAPI *ItusbEventNotificationRequestFn)(HANDLE event, DWORD device, DWORD zero1, DWORD zero2,
                                                       void *buffer, DWORD length, DWORD *returned,
                                                       void *block);
typedef DWORD(WINAPI *ItusbCloseDeviceFn)(DWORD device, void *block);
typedef DWORD(WINAPI *ItusbReadBufferRequestFn)(HANDLE event, DWORD twenty, DWORD device, DWORD zero1,
                                                DWORD zero2, void *buffer, DWORD length, DWORD *returned,
                                                void *block);
typedef DWORD(WINAPI *ItusbControlTaFn)(HANDLE event, DWORD sixtySeven, DWORD device, const void *request,
                                        DWORD length, BYTE *status, DWORD one, DWORD *returned, void *block);

// The system directory and name ("\ITUSB.DLL" or one of the 95/98 family's kernel
// parts) into out; false when the directory does not fit.
bool DriverFilePath(const char *name, char *out, size_t size);

// Loads the driver library from the system directory; null when it does not load.
HMODULE LoadDriverLibrary();

// A reference of its own to the loaded driver that holds code (an entry, or the module
// base itself), for as long as it lives. History and dial-out run on the host's thread
// and use the driver of the line's receive thread, which unloads it when it ends on an
// error or is closed: without this reference a call could jump into unloaded code.
// Empty (false) when no loaded module holds that address any more.
class DriverPin {
public:
    explicit DriverPin(const void *code)
    {
        if (code)
            GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(code), &module_);
    }
    ~DriverPin()
    {
        if (module_)
            FreeLibrary(module_);
    }
    DriverPin(const DriverPin &) = delete;
    DriverPin &operator=(const DriverPin &) = delete;
    explicit operator bool() const { return module_ != nullptr; }

private:
    HMODULE module_ = nullptr;
};
