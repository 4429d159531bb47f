// SIPp as the gateway, started from a Windows program under Wine: Wine starts Linux
// programs given by their Z: path, but gives no handle to wait on, so SIPp runs
// under a small shell script that records its process id and, when it ends, its
// exit status in files of the work folder. Everything stays on 127.0.0.1.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>

// A folder of this machine both as Linux and as Windows (Z:) path.
inline std::string UnixEnv(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}
inline std::wstring WindowsPath(const std::string &unixPath)
{
    std::wstring w = L"Z:";
    for (char c : unixPath)
        w += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return w;
}

inline bool WriteWholeFile(const std::wstring &path, const std::string &bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

inline std::string ReadWholeFile(const std::wstring &path)
{
    std::string bytes;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(f);
    return bytes;
}

// Where the tool keeps "Telport3ip.ini" on this machine, the first place the library
// looks, with a trailing backslash; made when missing.
inline std::wstring SettingsFolder()
{
    wchar_t base[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, base, CSIDL_COMMON_APPDATA, TRUE);
    std::wstring folder = std::wstring(base) + L"\\Kovato";
    CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\Lintest";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// Runs a shell script (Linux) and does not wait for it.
inline bool RunShell(const std::string &unixScript)
{
    std::string cmd = "sh " + unixScript;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA("Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
    return true;
}

// Whether something holds this UDP port on 127.0.0.1 (SIPp listening).
inline bool UdpPortTaken(unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool taken = bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0;
    closesocket(s);
    return taken;
}

class SippPeer {
public:
    // work: a Linux folder for the script, log and status files.
    SippPeer(std::string work, std::string name) : work_(std::move(work)), name_(std::move(name)) {}
    ~SippPeer() { Kill(); }

    // Starts "sipp -sf <scenario> ... <args>" listening on 127.0.0.1:port; true once
    // it holds the port.
    bool Start(const std::string &scenario, unsigned short port, const std::string &args)
    {
        port_ = port;
        DeleteFileW(WindowsPath(Status()).c_str());
        const std::string script = work_ + "/" + name_ + ".sh";
        const std::string text = "cd '" + work_ + "'\n/usr/bin/sipp -sf '" + scenario +
                                 "' -i 127.0.0.1 -p " + std::to_string(port) +
                                 " -m 1 -timeout 90s -nostdin -trace_err -error_file '" + name_ + "_errors.log' " +
                                 args + " > '" + name_ + ".log' 2>&1 &\necho $! > '" + name_ + ".pid'\nwait $!\necho $? > '" +
                                 name_ + ".status.tmp'\nmv '" + name_ + ".status.tmp' '" + name_ + ".status'\n";
        if (!WriteWholeFile(WindowsPath(script), text) || !RunShell(script))
            return false;
        started_ = true;
        for (int i = 0; i < 300; ++i) {
            if (UdpPortTaken(port))
                return true;
            Sleep(10);
        }
        return false;
    }

    // SIPp's exit status (0: the scenario passed), or -1 when it has not ended in time.
    int Wait(DWORD timeoutMs)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            const std::string s = ReadWholeFile(WindowsPath(Status()));
            if (!s.empty())
                return std::atoi(s.c_str());
            Sleep(20);
        }
        return -1;
    }

    std::string Log() const
    {
        return ReadWholeFile(WindowsPath(work_ + "/" + name_ + ".log")) +
               ReadWholeFile(WindowsPath(work_ + "/" + name_ + "_errors.log"));
    }

    void Kill()
    {
        if (!started_)
            return;
        started_ = false;
        if (!ReadWholeFile(WindowsPath(Status())).empty())
            return;
        const std::string script = work_ + "/" + name_ + "_kill.sh";
        WriteWholeFile(WindowsPath(script), "kill $(cat '" + work_ + "/" + name_ + ".pid') 2>/dev/null\n");
        RunShell(script);
        for (int i = 0; i < 200 && UdpPortTaken(port_); ++i)
            Sleep(10);
    }

private:
    std::string Status() const { return work_ + "/" + name_ + ".status"; }
    std::string work_, name_;
    unsigned short port_ = 0;
    bool started_ = false;
};
