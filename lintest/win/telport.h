// TTelportDLL: the tool's binding of one device library ("Telport3.dll" or
// "Telport3ip.dll"): the library loaded from the tool's folder, its seven exports
// resolved by name, a copy of its kinds list, and the open/close calls for a window
// of the tool. All methods run on the main thread.
#ifndef LINTEST_TELPORT_H
#define LINTEST_TELPORT_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "telport3.h"

namespace lintest {

class TTelportDLL {
public:
    // Binds library number libraryIndex (0 "Telport3.dll", 1 "Telport3ip.dll") from
    // folder (the tool's folder, trailing backslash). When that fails nothing stays
    // loaded, the result is null and failure holds the message for the user: the
    // caller shows it, then its own.
    static std::unique_ptr<TTelportDLL> Create(HWND owner, const std::wstring &folder, uint8_t libraryIndex,
                                               std::wstring &failure);
    // Frees the kinds and the library. An open line is not closed: the owner calls
    // CloseLine first.
    virtual ~TTelportDLL();
    TTelportDLL(const TTelportDLL &) = delete;
    TTelportDLL &operator=(const TTelportDLL &) = delete;

    // Loads the library and resolves the seven exports; false with the message for the
    // user in failure (the library is released again then).
    bool BindLibrary(std::wstring &failure);
    void UnbindLibrary();
    uint32_t GetVersion();
    bool LoadKinds();
    bool SelectKind(int32_t typeCode);
    void OpenLine();
    void OpenLineEx(int32_t lineIndex, int32_t option);
    void CloseLine();
    void SetExtendMode(bool value) { ExtendMode = value; }
    void SetPort(int32_t value) { PortNumber = value; }
    void SetDeviceType(int32_t value) { TypeCode = value; }

    std::wstring Folder;           // where the library file is loaded from
    HMODULE LibHandle = nullptr;
    PFN_GetTelport3Version FnGetVersion = nullptr;
    PFN_GetKinds2 FnGetKinds = nullptr;
    PFN_OpenCommLine FnOpenLine = nullptr;
    PFN_OpenCommLineEx FnOpenLineEx = nullptr;
    PFN_CloseCommLine FnCloseLine = nullptr;
    PFN_TelportDial FnDial = nullptr;      // must exist; the tool never dials
    PFN_GetHistory FnGetHistory = nullptr; // must exist; the tool never reads history
    uint8_t LibraryIndex = 0;
    HWND Owner = nullptr;          // receives the library's notifications
    bool ExtendMode = false;       // first argument of GetKinds2
    int32_t PortNumber = 0;        // 1..9 for COM1..COM9, else 0
    int32_t TypeCode = 0;
    int32_t LineState = -1;        // -1 no line; 0 open; else the failed open's code
    std::vector<TKindRecord> Kinds;
    TKindRecord SelectedKind = {};

private:
    TTelportDLL(HWND owner, const std::wstring &folder, uint8_t libraryIndex);
};

} // namespace lintest

#endif
