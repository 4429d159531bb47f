#include "usb_line.h"

#include <cstring>

#include "line_table.h"
#include "telport3_types.h"

namespace {

bool FileExists(const char *path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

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
    char directory[MAX_PATH];
    const UINT length = GetSystemDirectoryA(directory, sizeof directory);
    if (length == 0 || length >= sizeof directory)
        return true;
    static const char *const kFiles[] = {"\\ITUSB.DLL", "\\ITUSB.SYS", "\\ITPORT.VXD", "\\ITSV1.VXD"};
    const int fileCount = nt ? 1 : 4;
    for (int i = 0; i < fileCount; ++i) {
        char path[MAX_PATH + 16];
        std::strcpy(path, directory);
        std::strcat(path, kFiles[i]);
        if (!FileExists(path))
            return true;
    }
    return false;
}

} // namespace

int32_t OpenUsbLine(int32_t index, HWND host, tp::Family family)
{
    if (DriverFileMissing())
        return TP_OPEN_USB_DRIVER_MISSING;
    // The USB receive threads are not part of this build yet: with the driver present
    // the open still refuses, with the same code, and starts nothing.
    return TP_OPEN_USB_DRIVER_MISSING;
}

void CloseUsbLine(int32_t index, tp::Family family)
{
    // No USB receive thread is ever started by this build, so there is nothing to end.
}
