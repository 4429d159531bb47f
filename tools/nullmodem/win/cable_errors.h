// cable_errors.h - carries the cable's line errors to a Windows module's calls of
// ClearCommError, inside a program running under Wine on the virtual cable.
//
// Why: Wine's ClearCommError always reports 0 error flags (its serial status reads
// only the queue sizes), so errors the device simulator raises (`lineerror`) would
// reach the receive thread as an EV_ERR event (the preload's TIOCGICOUNT) without
// any flag. This replaces one module's import of kernel32's ClearCommError (and
// nothing else: no other module, no other function) with a call of the real one
// that adds the flags waiting in the cable's state file, and takes them from there,
// as one ClearCommError of a real port reads and clears its error flags. The state
// file is $NULLMODEM_STATE, reached through Wine's Z: drive.
//
// Used by test programs that load Telport3.dll themselves, and by cable_errors.dll
// (cable_errors_dll.cpp), which the wizard's GUI tests load into Lintest.exe.
#pragma once

// Kernel32 only, no C runtime: cable_errors.dll is built without one (a module with
// thread-local storage, as the C++ runtime brings, can hang Wine 8 when a program
// with running threads loads it).
#include <windows.h>

#include "../cable_layout.h"

namespace cable {

inline cable_state *&MappedState()
{
    static cable_state *state = nullptr;
    return state;
}

// The cable's state file, mapped shared; null when there is no cable.
inline cable_state *MapState()
{
    if (MappedState())
        return MappedState();
    char path[MAX_PATH + 2] = {'Z', ':'};
    const DWORD n = GetEnvironmentVariableA("NULLMODEM_STATE", path + 2, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || path[2] != '/')
        return nullptr;
    for (char *c = path; *c; ++c)
        if (*c == '/')
            *c = '\\';
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, CABLE_STATE_SIZE, nullptr);
    CloseHandle(file);
    if (!mapping)
        return nullptr;
    void *view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, CABLE_STATE_SIZE);
    CloseHandle(mapping); // the view keeps the mapping
    auto *state = static_cast<cable_state *>(view);
    if (state && (state->magic != CABLE_STATE_MAGIC || state->version != CABLE_STATE_VERSION ||
                  state->size != CABLE_STATE_SIZE)) {
        UnmapViewOfFile(view);
        state = nullptr;
    }
    MappedState() = state;
    return state;
}

// Module and function names of the import table, ASCII letters without regard to case.
inline bool SameAsciiName(const char *a, const char *b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

inline BOOL WINAPI ClearCommErrorOnCable(HANDLE port, LPDWORD errors, LPCOMSTAT status)
{
    const BOOL ok = ClearCommError(port, errors, status);
    if (ok && errors && MappedState())
        *errors |= cable_errors_take(MappedState());
    return ok;
}

// Points `module`'s import of ClearCommError at ClearCommErrorOnCable. True when the
// import was found (or was replaced already) and the state file is mapped.
inline bool InstallLineErrors(HMODULE module)
{
    if (!module || !MapState())
        return false;
    auto *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return false;
    const auto replacement = reinterpret_cast<ULONG_PTR>(&ClearCommErrorOnCable);
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name; ++imp) {
        if (!SameAsciiName(reinterpret_cast<const char *>(base + imp->Name), "kernel32.dll"))
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + (imp->OriginalFirstThunk ? imp->OriginalFirstThunk
                                                                                           : imp->FirstThunk));
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (!SameAsciiName(reinterpret_cast<const char *>(byName->Name), "ClearCommError"))
                continue;
            if (slots->u1.Function == replacement)
                return true;
            DWORD old = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
                return false;
            slots->u1.Function = replacement;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

} // namespace cable
