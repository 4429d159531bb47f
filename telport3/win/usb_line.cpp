#include "usb_line.h"

#include <cstring>
#include <memory>
#include <new>

#include "line_table.h"
#include "module_files.h"
#include "recv_itmux.h"
#include "recv_usb.h"
#include "telport3_types.h"
#include "usb_driver.h"

namespace {

bool IsNtPlatform()
{
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info))) {
        std::memset(&info, 0, sizeof info);
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info));
    }
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The vendor driver's files in the system directory: the library everywhere, and on
// the 95/98 family its kernel parts as well. True when the first missing one is found.
bool DriverFileMissing()
{
    const bool nt = IsNtPlatform();
    static const char *const kFiles[] = {"\\ITUSB.DLL", "\\ITUSB.SYS", "\\ITPORT.VXD", "\\ITSV1.VXD"};
    const int fileCount = nt ? 1 : 4;
    for (int i = 0; i < fileCount; ++i) {
        char path[MAX_PATH + 16];
        if (!DriverFilePath(kFiles[i], path, sizeof path) || !FileExists(path))
            return true;
    }
    return false;
}

// Creates the family's thread object, stores it in the slot's field, starts it.
template <typename Thread> int32_t StartLine(Thread *LineSlot::*field, int32_t index, HWND host)
{
    std::unique_ptr<Thread> thread(new (std::nothrow) Thread(host));
    if (!thread)
        return TP_OPEN_USB_DRIVER_MISSING;
    LineSlot &slot = LineTable[index];
    Thread *const previous = slot.*field;
    slot.*field = thread.get();
    if (!thread->Start()) {
        slot.*field = previous;
        return TP_OPEN_USB_DRIVER_MISSING; // no thread, no line
    }
    thread.release(); // owned by the slot from here on
    return TP_OPEN_OK;
}

// The slot lets go of the thread before waiting for it: a close made again from a
// handler that the wait delivers finds the line closed.
template <typename Thread> void EndLine(Thread *LineSlot::*field, int32_t index)
{
    LineSlot &slot = LineTable[index];
    Thread *thread = slot.*field;
    slot.*field = nullptr;
    delete thread; // asks the thread to end and waits for it
}

} // namespace

bool DriverFilePath(const char *name, char *out, size_t size)
{
    char directory[MAX_PATH];
    const UINT length = GetSystemDirectoryA(directory, sizeof directory);
    if (length == 0 || length >= sizeof directory || length + std::strlen(name) + 1 > size)
        return false;
    std::strcpy(out, directory);
    std::strcat(out, name);
    return true;
}

HMODULE LoadDriverLibrary()
{
    char path[MAX_PATH + 16];
    if (!DriverFilePath("\\ITUSB.DLL", path, sizeof path))
        return nullptr;
    return LoadLibraryA(path);
}

int32_t OpenUsbLine(int32_t index, HWND host, tp::Family family)
{
    if (!ValidLineIndex(index))
        return TP_OPEN_UNSUPPORTED;
    if (DriverFileMissing())
        return TP_OPEN_USB_DRIVER_MISSING;
    if (family == tp::Family::USB)
        return StartLine(&LineSlot::USBThread, index, host);
    if (family == tp::Family::ITMUX)
        return StartLine(&LineSlot::ITMUXThread, index, host);
    return TP_OPEN_UNSUPPORTED;
}

void CloseUsbLine(int32_t index, tp::Family family)
{
    if (!ValidLineIndex(index))
        return;
    if (family == tp::Family::USB)
        EndLine(&LineSlot::USBThread, index);
    else if (family == tp::Family::ITMUX)
        EndLine(&LineSlot::ITMUXThread, index);
}
