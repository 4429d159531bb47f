// Telport3ip.dll: the seven exports a host binds, with the argument forms of
// Telport3. One line (index 0): the library has no CloseCommLineEx, so a second line
// could never be closed.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "ip_line.h"
#include "ip_settings_win.h"
#include "sip_line.h"
#include "telport3.h"
#include "thread_wait.h"

namespace {

HMODULE g_module;
ipline::SipLine g_line;

// The library's own file beside it (format in ip_line.h); missing means defaults.
ipline::LineTuning LoadTuning()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring file(path, n < MAX_PATH ? n : 0);
    file = file.substr(0, file.find_last_of(L"\\/") + 1) + L"Telport3ip";
    std::string bytes;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        char chunk[4096];
        DWORD got = 0;
        while (bytes.size() < 65536 && ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(h);
    }
    return ipline::ParseLineTuning(bytes);
}

int32_t OpenLine(int32_t index, HWND host, int32_t typeCode)
{
    if (!ipline::IsHandsetRegistration(typeCode))
        return TP_OPEN_UNSUPPORTED;
    if (index != 0)
        return TP_OPEN_BAD_LINE;
    if (g_line.IsOpen())
        return TP_OPEN_LINE_BUSY;
    ipline::IpLineSettings ini = ipline::LoadIpLineSettings(g_module);
    uint32_t hostIp = 0;
    const int32_t checked = ipline::CheckLineSettings(ini.found, ini.Host, ini.User, ini.Password, hostIp);
    if (checked != TP_OPEN_OK) {
        SecureZeroMemory(&ini.Password[0], ini.Password.size());
        return checked;
    }
    const ipline::LineTuning tuning = LoadTuning();
    ipline::UaSettings s;
    s.user = ini.User;
    s.password = ini.Password;
    SecureZeroMemory(&ini.Password[0], ini.Password.size());
    s.registrar = ipline::Endpoint{hostIp, tuning.registrarPort};
    s.local = ipline::Endpoint{0, tuning.localPort};
    s.expires = tuning.expires;
    const int32_t result = g_line.Open(g_module, host, std::move(s));
    return result;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        RememberLoaderThread();
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

TELPORT3_API void WINAPI GetTelport3Version(int32_t *version)
{
    if (version)
        *version = static_cast<int32_t>(ipline::kIpLineVersion);
}

// The same kinds for every mode.
TELPORT3_API void WINAPI GetKinds2(int32_t, int32_t *count, TKindRecord *buffer)
{
    if (!count)
        return;
    if (*count == 0 || !buffer) {
        *count = static_cast<int32_t>(ipline::IpKindCount());
        return;
    }
    if (*count > 0)
        ipline::FillIpKinds(buffer, static_cast<std::size_t>(*count));
}

TELPORT3_API int32_t WINAPI OpenCommLine(HWND host, int32_t, int32_t type) { return OpenLine(0, host, type); }

TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t index, HWND host, int32_t, int32_t type, int32_t)
{
    return OpenLine(index, host, type);
}

TELPORT3_API int32_t WINAPI CloseCommLine(void)
{
    g_line.Close();
    return TP_CLOSE_DONE;
}

// Present because hosts bind them; an IP line keeps no call list and does not dial.
TELPORT3_API int32_t WINAPI GetHistory(int32_t, int32_t *count, THistoryRecord *)
{
    if (count)
        *count = 0;
    return TP_HISTORY_UNSUPPORTED;
}

TELPORT3_API void WINAPI TelportDial(int32_t, const char *) {}

} // extern "C"
