/*
 * Collects the port names the serial device map holds, reading each registry value in index order
 * and keeping only text data.
 */
#include "serial_ports_win.h"

#include <windows.h>

namespace lintest {

std::vector<std::wstring> SerialDeviceMapNames()
{
    std::vector<std::wstring> names;
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        // Both sizes are reset on each pass because RegEnumValueW overwrites them with the lengths
        // it returned.
        DWORD nameLength = 256;
        wchar_t data[64] = {};
        DWORD dataSize = sizeof(data) - sizeof(wchar_t); // room for a terminating zero
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE *>(data), &dataSize);
        // Only the end of the values stops the loop; any other error just skips that index.
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue; // a value too long for a port name, or not text
        names.emplace_back(data);
    }
    RegCloseKey(key);
    return names;
}

} // namespace lintest
