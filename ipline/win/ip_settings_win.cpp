/*
 * Reads "Telport3ip.ini" from the first candidate folder where it opens and parses its bytes;
 * candidates come from IpSettingsCandidates, given the common and per-user application data
 * folders and this module's own folder. When none opens, default settings are returned.
 */
#include "ip_settings_win.h"

#include <shlobj.h>

namespace ipline {

namespace {

std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE))
        return std::wstring();
    return buffer;
}

bool ReadWhole(const std::wstring &path, std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char chunk[4096];
    DWORD got = 0;
    // Reading stops at end of file, on a failed read, or once 1 MiB is held; a chunk read just
    // below the cap can overshoot it by up to 4095 bytes.
    while (bytes.size() < (1u << 20) && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return true;
}

} // namespace

IpLineSettings LoadIpLineSettings(HMODULE library)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(library, path, MAX_PATH);
    // A truncated path (n == MAX_PATH) or a failed call (n == 0) gives an empty folder.
    std::wstring folder(path, n < MAX_PATH ? n : 0);
    // Keeps everything through the last separator; with none, npos + 1 wraps to 0 and the folder
    // is empty.
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    for (const std::wstring &place :
         IpSettingsCandidates(ShellFolder(CSIDL_COMMON_APPDATA), ShellFolder(CSIDL_APPDATA), folder)) {
        std::string bytes;
        if (ReadWhole(place + L"Telport3ip.ini", bytes))
            return ParseIpSettings(bytes);
    }
    return IpLineSettings();
}

} // namespace ipline
