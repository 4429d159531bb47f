// PDF reader stand-in for the Wine tests: serves the reader's DDE service and topic,
// records its command line and every execute string beside itself, and can refuse
// commands or never answer (README.md).
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <string>

#ifndef READER_MAJOR
// The major number chooses the DDE service name; the build may define another.
#define READER_MAJOR 11
#endif

namespace {

std::wstring gFolder; // with a trailing backslash
DWORD gInst = 0;
// Set when the mode file says "refuse"; each execute is then logged as refused and answered
// DDE_FNOTPROCESSED.
bool gRefuse = false;

// Splits this executable's path into the folder, with its trailing separator, and the file name
// written to name. With no separator, npos + 1 wraps to 0, which gives an empty folder and the
// whole path as the name.
std::wstring ModuleFolderAndName(std::wstring &name)
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    std::size_t slash = full.find_last_of(L"\\/");
    name = full.substr(slash + 1);
    return full.substr(0, slash + 1);
}

// Appends one line: a tag, a blank and the bytes as they are.
void Record(const char *tag, const std::string &bytes)
{
    // Opened anew for each line with append access and shared modes, so a test can read the log
    // while the program runs and lines from earlier runs stay; OPEN_ALWAYS creates the file on the
    // first write.
    HANDLE file = CreateFileW((gFolder + L"standin.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string line = std::string(tag) + " " + bytes + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// Two passes: the first call returns the byte count and the second fills the string. An empty
// input gives n of 0 and an empty result.
std::string Utf8(const std::wstring &w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// Reads at most 31 bytes and strips trailing blanks and control bytes, so "refuse\r\n" equals
// "refuse". A missing file gives an empty mode, which means serving normally.
std::string ReadMode()
{
    HANDLE file = CreateFileW((gFolder + L"standin.mode").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char buffer[32] = {};
    DWORD got = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &got, nullptr);
    CloseHandle(file);
    std::string mode(buffer, got);
    while (!mode.empty() && static_cast<unsigned char>(mode.back()) <= ' ')
        mode.pop_back();
    return mode;
}

std::string StringOf(HSZ hsz)
{
    char buffer[256] = {};
    // Names longer than the buffer are cut, and a failed query leaves the zeroed buffer, which
    // gives an empty string.
    DdeQueryStringA(gInst, hsz, buffer, sizeof buffer, CP_WINANSI);
    return buffer;
}

HDDEDATA CALLBACK DdeCallback(UINT type, UINT, HCONV, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    // Only the topic "Control", in any letter case, is accepted, and a refused topic is still
    // logged; the callback gives its yes or no as a 1 or 0 cast to HDDEDATA.
    case XTYP_CONNECT: {
        std::string name = StringOf(topic);
        Record("connect", name);
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(lstrcmpiA(name.c_str(), "Control") == 0));
    }
    case XTYP_EXECUTE: {
        // A first call with a null buffer returns the data size.
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::string bytes(size, '\0');
        if (size)
            DdeGetData(data, reinterpret_cast<LPBYTE>(&bytes[0]), size, 0);
        // The string arrives with its terminating zero; record it without.
        std::size_t end = bytes.find('\0');
        Record(gRefuse ? "refused" : "execute", bytes.substr(0, end));
        // Both outcomes are logged, only with different tags.
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(gRefuse ? DDE_FNOTPROCESSED : DDE_FACK));
    }
    // Advises, requests and pokes are already failed by the CBF flags given at initialisation.
    default:
        return nullptr;
    }
}

// Only the presence of the file counts, not its content.
bool QuitRequested()
{
    return GetFileAttributesW((gFolder + L"standin.quit").c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::wstring name;
    gFolder = ModuleFolderAndName(name);
    // Logged before the name check, so every start shows up in the log whatever the program is
    // called.
    Record("cmdline", Utf8(GetCommandLineW()));
    // Under any other name: a program that is only handed a file or an address.
    if (lstrcmpiW(name.c_str(), L"AcroRd32.exe") != 0)
        return 0;

    // "refuse" rejects executes, "silent" serves no DDE at all, and anything else serves normally.
    std::string mode = ReadMode();
    gRefuse = mode == "refuse";
    HSZ service = nullptr;
    // In silent mode no service is registered, so clients find no server, and the process only
    // waits in the message loop until it ends.
    if (mode != "silent") {
        if (DdeInitializeA(&gInst, DdeCallback, APPCLASS_STANDARD | CBF_FAIL_ADVISES | CBF_FAIL_REQUESTS |
                                                   CBF_FAIL_POKES | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                           0) != DMLERR_NO_ERROR) {
            Record("error", "DdeInitialize");
            return 1;
        }
        char serviceName[32];
        // A major version above 9 adds an R and the number to the base service name; 9 and below
        // use the base name alone.
        if (READER_MAJOR > 9)
            std::snprintf(serviceName, sizeof serviceName, "acroviewR%d", READER_MAJOR);
        else
            std::snprintf(serviceName, sizeof serviceName, "acroview");
        service = DdeCreateStringHandleA(gInst, serviceName, CP_WINANSI);
        // A failed registration is logged, but the program keeps running so the test can still see
        // the run in the log.
        if (!DdeNameService(gInst, service, nullptr, DNS_REGISTER))
            Record("error", "DdeNameService");
        Record("serving", serviceName);
    }

    const DWORD started = GetTickCount();
    // A thread timer with no window posts WM_TIMER every 100 ms; each tick checks for the quit
    // file and the time limit.
    SetTimer(nullptr, 0, 100, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Ends on the quit file or after 120000 ms, two minutes, so a run that is never told to
        // quit still ends. The unsigned subtraction stays right across a GetTickCount wraparound.
        if (msg.message == WM_TIMER && (QuitRequested() || GetTickCount() - started > 120000))
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // gInst is nonzero only when DDE was set up, so this cleanup is skipped in silent mode.
    if (gInst) {
        DdeNameService(gInst, service, nullptr, DNS_UNREGISTER);
        DdeFreeStringHandle(gInst, service);
        DdeUninitialize(gInst);
    }
    // Logged in every mode, so a test can see that the process finished rather than hung.
    Record("exit", "");
    return 0;
}
