#include "thread_wait.h"

namespace {
DWORD g_loaderThreadId;

void DeliverSentMessages()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}
} // namespace

void RememberLoaderThread() { g_loaderThreadId = GetCurrentThreadId(); }

void WaitForThreadEnd(HANDLE thread)
{
    if (!thread)
        return;
    if (GetCurrentThreadId() != g_loaderThreadId) {
        while (WaitForSingleObject(thread, INFINITE) == WAIT_FAILED)
            Sleep(10);
        return;
    }
    for (;;) {
        // Deliver what was sent already, then wait for the thread or the next message.
        DeliverSentMessages();
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0)
            return;
        if (r == WAIT_FAILED) {
            // No combined wait: poll the thread and deliver between short waits.
            do
                DeliverSentMessages();
            while (WaitForSingleObject(thread, 10) != WAIT_OBJECT_0);
            return;
        }
    }
}
