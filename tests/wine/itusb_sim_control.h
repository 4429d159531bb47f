// The ITUSB.DLL simulator as a test steers it: installed into the prefix's system
// directory (where the library looks for the driver), loaded from there - the very
// module the library's receive thread loads - and driven through its Sim_ exports.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../simulators/usb_driver_sim/itusb_sim.h"
#include "../../telport3/win/module_files.h"

inline std::string TestExeFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

inline std::string SystemDriverPath()
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\ITUSB.DLL";
}

class ItusbSim {
public:
    // Puts a simulator build (ITUSB.DLL or ITUSB-missing-entries.DLL from the build's
    // simulators folder) in place as the system directory's ITUSB.DLL. Only while no
    // module of that path is loaded in this process.
    static bool Install(const char *build = "ITUSB.DLL")
    {
        return CopyFileA((TestExeFolder() + "simulators\\" + build).c_str(), SystemDriverPath().c_str(), FALSE) != 0;
    }
    // A file by that name that is no library at all.
    static bool InstallBroken()
    {
        HANDLE file = CreateFileA(SystemDriverPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        WriteFile(file, "not a library", 13, &written, nullptr);
        CloseHandle(file);
        return true;
    }
    static bool Remove()
    {
        return DeleteFileA(SystemDriverPath().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    }

    bool Load()
    {
        module = LoadLibraryA(SystemDriverPath().c_str());
        if (!module)
            return false;
        reset = EntryOf<PFN_Sim_Reset>(module, "Sim_Reset");
        setCallStatus = EntryOf<PFN_Sim_SetCallStatus>(module, "Sim_SetCallStatus");
        raiseCallEvent = EntryOf<PFN_Sim_RaiseCallEvent>(module, "Sim_RaiseCallEvent");
        failNextCalls = EntryOf<PFN_Sim_FailNextCalls>(module, "Sim_FailNextCalls");
        failNextDeviceOpens = EntryOf<PFN_Sim_FailNextDeviceOpens>(module, "Sim_FailNextDeviceOpens");
        counter = EntryOf<PFN_Sim_GetCounter>(module, "Sim_GetCounter");
        refuseNextNotifications = EntryOf<PFN_Sim_RefuseNextNotifications>(module, "Sim_RefuseNextNotifications");
        setUsbStoredCalls = EntryOf<PFN_Sim_SetUsbStoredCalls>(module, "Sim_SetUsbStoredCalls");
        setTaStoredCalls = EntryOf<PFN_Sim_SetTaStoredCalls>(module, "Sim_SetTaStoredCalls");
        getRequest = EntryOf<PFN_Sim_GetRequest>(module, "Sim_GetRequest");
        return reset && setCallStatus && raiseCallEvent && failNextCalls && failNextDeviceOpens && counter &&
               refuseNextNotifications && setUsbStoredCalls && setTaStoredCalls && getRequest;
    }
    void Unload()
    {
        if (module)
            FreeLibrary(module);
        module = nullptr;
    }
    ~ItusbSim() { Unload(); }

    // A call-status block (code 17): byte 0 = 1, then the record: kind, digit count,
    // the digits in packed BCD, `second` as the record's second.
    static std::vector<BYTE> CallStatus(BYTE kind, const std::string &digits = "", BYTE second = 0)
    {
        std::vector<BYTE> b(43, 0);
        b[0] = 1;
        b[1] = kind;
        b[2] = static_cast<BYTE>(digits.size());
        for (size_t k = 0; k < digits.size(); ++k)
            b[3 + k / 2] |= static_cast<BYTE>(k % 2 == 0 ? (digits[k] - '0') << 4 : (digits[k] - '0'));
        b[37] = second;
        return b;
    }
    // An ITMUX call event (67 bytes).
    static std::vector<BYTE> CallEvent(BYTE kind, const std::string &number = "")
    {
        std::vector<BYTE> b(67, 0);
        b[0] = 1;
        b[2] = 1;
        b[3] = kind;
        std::memcpy(b.data() + 5, number.data(), number.size());
        return b;
    }

    HMODULE module = nullptr;
    PFN_Sim_Reset reset = nullptr;
    PFN_Sim_SetCallStatus setCallStatus = nullptr;
    PFN_Sim_RaiseCallEvent raiseCallEvent = nullptr;
    PFN_Sim_FailNextCalls failNextCalls = nullptr;
    PFN_Sim_FailNextDeviceOpens failNextDeviceOpens = nullptr;
    PFN_Sim_GetCounter counter = nullptr;
    PFN_Sim_RefuseNextNotifications refuseNextNotifications = nullptr;
    PFN_Sim_SetUsbStoredCalls setUsbStoredCalls = nullptr;
    PFN_Sim_SetTaStoredCalls setTaStoredCalls = nullptr;
    PFN_Sim_GetRequest getRequest = nullptr;

};
