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
// file is $NULLMODEM_STATE, reached through Wine's Z: drive; with a second cable
// ($NULLMODEM_STATE2) each port takes the flags of the cable whose host end it is
// (the port handle's name, \??\Z:\dev\pts\N, against each cable's host pty).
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

inline cable_state *&MappedState(int cable = 0)
{
    static cable_state *states[2] = {nullptr, nullptr};
    return states[cable & 1];
}

// One state file named by an environment variable, mapped shared; null when absent.
inline cable_state *MapStateFile(const char *variable)
{
    char path[MAX_PATH + 2] = {'Z', ':'};
    const DWORD n = GetEnvironmentVariableA(variable, path + 2, MAX_PATH);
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
    return state;
}

// The cable's state file, mapped shared; null when there is no cable. The second
// cable's, when there is one, is mapped at the same time (MappedState(1)).
inline cable_state *MapState()
{
    if (MappedState())
        return MappedState();
    MappedState() = MapStateFile("NULLMODEM_STATE");
    if (MappedState() && !MappedState(1))
        MappedState(1) = MapStateFile("NULLMODEM_STATE2");
    return MappedState();
}

// True when the NT name of a port ("\\??\\Z:\\dev\\pts\\0") ends in the pty path
// ("/dev/pts/0"), separators aside.
inline bool NameIsPty(const wchar_t *name, unsigned length, const char *pty)
{
    unsigned ptyLength = 0;
    while (ptyLength < 63 && pty[ptyLength])
        ++ptyLength;
    if (ptyLength == 0 || length < ptyLength + 2 || name[length - ptyLength - 1] != L':')
        return false;
    for (unsigned i = 0; i < ptyLength; ++i) {
        const wchar_t c = name[length - ptyLength + i];
        const wchar_t want = pty[i] == '/' ? L'\\' : static_cast<wchar_t>(pty[i]);
        if (c != want)
            return false;
    }
    return true;
}

// The state of the cable whose host end `port` is: the second cable's when the port's
// name is its host pty, else the first cable's.
inline cable_state *StateOfPort(HANDLE port)
{
    cable_state *second = MappedState(1);
    if (!second)
        return MappedState();
    using QueryObject = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
    static QueryObject query = nullptr;
    if (!query)
        query = reinterpret_cast<QueryObject>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    struct {
        USHORT length, maximumLength;
        wchar_t *buffer;
        wchar_t text[260];
    } name; // not zero-filled: cable_errors.dll has no memset
    name.buffer = nullptr;
    ULONG returned = 0;
    if (query && query(port, 1 /* ObjectNameInformation */, &name, sizeof name, &returned) == 0 && name.buffer &&
        NameIsPty(name.buffer, name.length / 2u, second->end[CABLE_END_HOST].path))
        return second;
    return MappedState();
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
        *errors |= cable_errors_take(StateOfPort(port));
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
