// Telport3ip.dll — a SIMULATOR standing in for the IP-line device library, which is
// not part of this system. It offers the seven exports the connection test tool
// binds, with the signatures of Telport3, and behaves as its script file
// "Telport3ip" beside the DLL says (format in sim_config.h): the version it reports,
// whether opening a line succeeds, and the notifications it then sends to the host
// window with SendMessage from a thread of its own, as the real library does.
#include <windows.h>

#include <string>

#include "ip_settings_win.h"
#include "sim_config.h"
#include "telport3.h"
#include "thread_wait.h"

namespace {

HMODULE g_module;

std::wstring ConfigPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring p(path, n < MAX_PATH ? n : 0);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + L"Telport3ip";
}

// Read at every call, so a test or a demo can change the file between calls.
ipline_sim::SimConfig LoadConfig()
{
    std::string bytes;
    HANDLE file = CreateFileW(ConfigPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char chunk[4096];
        DWORD got = 0;
        while (bytes.size() < (1u << 20) && ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            bytes.append(chunk, got);
        CloseHandle(file);
    }
    return ipline_sim::ParseSimConfig(bytes);
}

// After each step the host has taken: "Telport3ip.played" beside the DLL holds the
// number of steps delivered since the open, so a test knows that a notification has
// reached the host window (SendMessage returned) without waiting a fixed time.
void RecordPlayed(unsigned count)
{
    const std::wstring path = ConfigPath() + L".played";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = std::to_string(count);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// One simulated line: the host window and the thread that plays the script.
struct Line {
    HWND host = nullptr;
    HANDLE thread = nullptr;
    HANDLE stop = nullptr; // manual-reset: asks the thread to end
    ipline_sim::SimConfig config;
};
Line g_lines[TP_LINE_COUNT];

DWORD WINAPI ScriptThread(LPVOID param)
{
    Line &line = *static_cast<Line *>(param);
    const WPARAM hostModule = reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr));
    bool stopped = line.config.script.empty();
    unsigned played = 0;
    RecordPlayed(played);
    while (!stopped) {
        for (const ipline_sim::ScriptStep &step : line.config.script) {
            if (WaitForSingleObject(line.stop, step.delayMs) != WAIT_TIMEOUT) {
                stopped = true;
                break;
            }
            TNotifyData data;
            data.Code = step.code;
            data.Length = static_cast<int32_t>(step.text.size());
            data.Text = step.text.c_str();
            SendMessageW(line.host, step.message, hostModule, reinterpret_cast<LPARAM>(&data));
            RecordPlayed(++played);
        }
        if (!line.config.repeat)
            break;
    }
    // The thread holds its own reference on the DLL (taken by the opener), so a host
    // that unloads without closing does not pull the code from under it.
    FreeLibraryAndExitThread(g_module, 0);
    return 0;
}

int32_t OpenLine(int32_t index, HWND host, int32_t typeCode)
{
    if (index < 0 || index >= TP_LINE_COUNT)
        return TP_OPEN_BAD_LINE;
    Line &line = g_lines[index];
    if (line.thread)
        return TP_OPEN_LINE_BUSY;
    ipline_sim::SimConfig config = LoadConfig();
    if (config.openResult != TP_OPEN_OK)
        return config.openResult;
    // The device settings are read at the open, as the real library does.
    const ipline::IpLineSettings settings = ipline::LoadIpLineSettings(g_module);
    if (config.requireSettings && ipline::MissingIpSetting(typeCode, settings))
        return config.missingSettingsResult;
    for (ipline_sim::ScriptStep &step : config.script)
        step.text = ipline_sim::ExpandSettings(step.text, settings);
    line.host = host;
    line.config = config;
    line.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&g_module), &self);
    DWORD id = 0;
    line.thread = line.stop ? CreateThread(nullptr, 0, ScriptThread, &line, 0, &id) : nullptr;
    if (!line.thread) {
        if (self)
            FreeLibrary(self);
        if (line.stop)
            CloseHandle(line.stop);
        line = Line();
        return TP_OPEN_PORT_FAILED;
    }
    return TP_OPEN_OK;
}

int32_t CloseLine(int32_t index)
{
    const int32_t result = LoadConfig().closeResult;
    if (index < 0 || index >= TP_LINE_COUNT || !g_lines[index].thread)
        return result;
    Line &line = g_lines[index];
    SetEvent(line.stop);
    // The script thread may be blocked in SendMessage to a window of this thread, and
    // it uses the line until it ends: wait for it however long, delivering meanwhile.
    WaitForThreadEnd(line.thread);
    CloseHandle(line.thread);
    CloseHandle(line.stop);
    line = Line();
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
        *version = static_cast<int32_t>(LoadConfig().version);
}

// The same kinds for every mode.
TELPORT3_API void WINAPI GetKinds2(int32_t, int32_t *count, TKindRecord *buffer)
{
    if (!count)
        return;
    if (*count == 0) {
        *count = static_cast<int32_t>(ipline_sim::IpKindCount());
        return;
    }
    if (buffer && *count > 0)
        ipline_sim::FillIpKindRecords(buffer, static_cast<std::size_t>(*count));
}

TELPORT3_API int32_t WINAPI OpenCommLine(HWND host, int32_t, int32_t type) { return OpenLine(0, host, type); }

TELPORT3_API int32_t WINAPI OpenCommLineEx(int32_t index, HWND host, int32_t, int32_t type, int32_t)
{
    return OpenLine(index, host, type);
}

TELPORT3_API int32_t WINAPI CloseCommLine(void) { return CloseLine(0); }

// Present because hosts bind them; an IP line keeps no history and does not dial here.
TELPORT3_API int32_t WINAPI GetHistory(int32_t, int32_t *count, THistoryRecord *)
{
    if (count)
        *count = 0;
    return TP_HISTORY_UNSUPPORTED;
}

TELPORT3_API void WINAPI TelportDial(int32_t, const char *) {}

} // extern "C"
