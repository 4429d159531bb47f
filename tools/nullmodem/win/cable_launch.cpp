// cable_launch.exe - runs a Windows program on the virtual cable so that the line
// errors the device simulators raise reach its Telport3.dll, without changing the
// program: once Telport3.dll is in the program (linked or loaded later), the launcher
// makes the program load cable_errors.dll (a thread created in it that calls
// LoadLibraryW), which points that Telport3.dll's ClearCommError at the cable's flags.
// A Telport3.dll loaded again after a FreeLibrary gets the module again.
//
//   cable_launch.exe CABLE_ERRORS_DLL PROGRAM [ARGS...]
//
// Prints "cable_launch: line errors on in <program> (Telport3.dll)" each time the
// module is in place, "cable_launch: line errors off ..." when it could not be loaded;
// ends with the program's exit code.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// One command-line argument, quoted the way CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    unsigned backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// The base address of the module named `name` in the process, or null.
HMODULE RemoteModule(HANDLE process, const wchar_t *name)
{
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    if (!EnumProcessModules(process, modules.data(), DWORD(modules.size() * sizeof(HMODULE)), &needed))
        return nullptr;
    modules.resize(needed / sizeof(HMODULE) < modules.size() ? needed / sizeof(HMODULE) : modules.size());
    for (HMODULE module : modules) {
        wchar_t base[MAX_PATH] = {};
        if (GetModuleBaseNameW(process, module, base, MAX_PATH) && _wcsicmp(base, name) == 0)
            return module;
    }
    return nullptr;
}

// Runs `routine(argument)` on a new thread of the process and waits for it.
bool RunRemote(HANDLE process, const char *routine, const void *argument, SIZE_T bytes)
{
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), routine)));
    void *remote = const_cast<void *>(argument);
    if (bytes) {
        remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!remote || !WriteProcessMemory(process, remote, argument, bytes, nullptr))
            return false;
    }
    bool ran = false;
    // kernel32 lies at the same address in every process of the session.
    if (HANDLE thread = start ? CreateRemoteThread(process, nullptr, 0, start, remote, 0, nullptr) : nullptr) {
        ran = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
        CloseHandle(thread);
    }
    if (bytes)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ran;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: cable_launch.exe CABLE_ERRORS_DLL PROGRAM [ARGS...]\n");
        return 2;
    }
    wchar_t shimPath[MAX_PATH];
    if (!GetFullPathNameW(argv[1], MAX_PATH, shimPath, nullptr) ||
        GetFileAttributesW(shimPath) == INVALID_FILE_ATTRIBUTES) {
        std::fwprintf(stderr, L"cable_launch: no %ls\n", argv[1]);
        return 2;
    }
    const wchar_t *shimName = wcsrchr(shimPath, L'\\') ? wcsrchr(shimPath, L'\\') + 1 : shimPath;
    std::wstring commandLine = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i)
        commandLine += L" " + Quoted(argv[i]);

    // The program writes where the launcher writes (a console host's output).
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        if (h && h != INVALID_HANDLE_VALUE)
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        std::fwprintf(stderr, L"cable_launch: cannot start %ls (error %lu)\n", argv[2], GetLastError());
        return 127;
    }
    CloseHandle(pi.hThread);
    const wchar_t *programName = argv[2];
    for (const wchar_t *c = argv[2]; *c; ++c)
        if (*c == L'\\' || *c == L'/')
            programName = c + 1;

    // Watch the program's modules until it ends: Telport3.dll in it without the
    // module (first load, or loaded again) gets the module.
    HMODULE served = nullptr; // the Telport3.dll that has the module
    while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        HMODULE library = RemoteModule(pi.hProcess, L"Telport3.dll");
        if (!library)
            served = nullptr; // freed: a later load gets the module again
        if (!library || library == served)
            continue;
        // A Telport3.dll loaded again: the module's DllMain runs on its own load only.
        if (HMODULE old = RemoteModule(pi.hProcess, shimName))
            RunRemote(pi.hProcess, "FreeLibrary", old, 0);
        const bool loaded = RunRemote(pi.hProcess, "LoadLibraryW", shimPath, (wcslen(shimPath) + 1) * sizeof(wchar_t)) &&
                            RemoteModule(pi.hProcess, shimName) != nullptr;
        std::wprintf(loaded ? L"cable_launch: line errors on in %ls (Telport3.dll)\n"
                            : L"cable_launch: line errors off in %ls: %ls did not load\n",
                     programName, shimName);
        std::fflush(stdout);
        served = library;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return int(code);
}
