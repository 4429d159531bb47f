// Waiting for a thread that may be blocked in SendMessage to the waiting thread.
#pragma once

#include <windows.h>

// Remembers the calling thread as the one that loaded this module (from DllMain).
void RememberLoaderThread();

// Waits until thread has ended. On the thread that loaded this module, messages sent
// to it are delivered meanwhile, because the thread waited for may be blocked in
// SendMessage to one of its windows; on any other thread it is a plain wait. Never
// gives up: when the combined wait itself fails it goes on polling, so a caller never
// frees what the thread still uses.
void WaitForThreadEnd(HANDLE thread);
