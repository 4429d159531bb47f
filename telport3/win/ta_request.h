// One request to an ITMUX adapter's driver that completes through an event: the
// event, the I/O block, the status byte, the returned word and the data buffer live
// together. If the device does not answer within the wait, the request is left to
// the driver, which may still complete it later: nothing it writes into may be freed
// then, so the storage is kept (a few kilobytes per unanswered request).
#pragma once

#include <windows.h>

#include <cstdint>
#include <new>

struct TaRequest {
    HANDLE event = nullptr;
    BYTE block[28] = {};       // TTaIoBlock
    DWORD returned = 0;
    BYTE status = 1;
    BYTE request[54] = {};     // TTaDialRequest
    BYTE buffer[6600] = {};    // 100 stored-call entries

    // A zeroed request with its manual-reset event, not signalled; null on failure.
    static TaRequest *Create()
    {
        TaRequest *r = new (std::nothrow) TaRequest;
        if (r && !(r->event = CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
            delete r;
            r = nullptr;
        }
        return r;
    }
    // Waits up to ms for the driver. Answered: resets and closes the event, frees the
    // request and returns true. Not answered: the request stays with the driver.
    static bool Finish(TaRequest *r, DWORD ms)
    {
        if (WaitForSingleObject(r->event, ms) != WAIT_OBJECT_0)
            return false;
        ResetEvent(r->event);
        CloseHandle(r->event);
        delete r;
        return true;
    }
};
