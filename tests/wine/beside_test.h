// Where a Wine test of the library finds its things: the test program's own path, the
// Telport3.dll beside it, and the COM port of the cable's host end.
#ifndef TP_TESTS_WINE_BESIDE_TEST_H
#define TP_TESTS_WINE_BESIDE_TEST_H

#include <windows.h>

#include <cstdlib>
#include <string>

namespace tp_test {

inline std::string ExePath()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

// The library a host loads by full path (never a bare name).
inline std::string DllPath()
{
    const std::string exe = ExePath();
    return exe.substr(0, exe.find_last_of("\\/") + 1) + "Telport3.dll";
}

// The cable world names the host end's port in TP_SERIAL_COM (COM3 when run alone).
inline int ComNumber()
{
    const char *text = std::getenv("TP_SERIAL_COM");
    return text ? std::atoi(text) : 3;
}

} // namespace tp_test

#endif
