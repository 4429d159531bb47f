// A crash in a Wine test program ends it at once with the faulting module named,
// instead of waiting for a debugger that never comes. main() installs it with
// SetUnhandledExceptionFilter(ReportCrash).
#pragma once

#include <windows.h>

#include <cstdio>

inline LONG WINAPI ReportCrash(EXCEPTION_POINTERS *info)
{
    HMODULE module = nullptr;
    char name[MAX_PATH] = "?";
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(info->ExceptionRecord->ExceptionAddress), &module))
        GetModuleFileNameA(module, name, MAX_PATH);
    std::fprintf(stderr, "crash: exception %08lx at %p in %s (thread %lu)\n",
                 info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress, name,
                 GetCurrentThreadId());
    std::fflush(stderr);
    ExitProcess(3); // no debugger: a crash fails the test at once
}
