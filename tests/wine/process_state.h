// What a process holds that a closed line must have given back: the threads that
// began in the library (the receive threads) and the handle count.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "../../telport3/win/module_files.h"

// Threads of this process that began in the library (Telport3.dll unless named): the
// receive threads. (Wine and the test framework start threads of their own now and then.)
inline int LibraryThreadCount(const char *libraryName = "Telport3.dll")
{
    HMODULE library = GetModuleHandleA(libraryName);
    typedef LONG(WINAPI * QueryThread)(HANDLE, int, PVOID, ULONG, PULONG);
    const QueryThread query = EntryOf<QueryThread>(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread");
    if (!library || !query)
        return -1;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        void *start = nullptr;
        const int kWin32StartAddress = 9;
        if (thread && query(thread, kWin32StartAddress, &start, sizeof start, nullptr) == 0) {
            HMODULE owner = nullptr;
            if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCSTR>(start), &owner))
                count += owner == library;
        }
        if (thread)
            CloseHandle(thread);
    }
    CloseHandle(snap);
    return count;
}

inline DWORD HandleCount()
{
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

