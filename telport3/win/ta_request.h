// One request to an ITMUX adapter's driver that completes through an event: the
// event, the I/O block, the status byte, the returned word and the data buffer live
// together, owned by the request. If the device does not answer within the wait, the
// request is left to the driver, which may still complete it later: nothing it writes
// into (or signals) may be freed then, so that storage is kept (a few kilobytes per
// unanswered request).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "handles.h"

class TaRequest {
public:
    static constexpr size_t kRequestSize = 54;  // TTaDialRequest
    static constexpr size_t kBufferSize = 6600; // 100 stored-call entries

    // A zeroed request with its manual-reset event, not signalled; check Created().
    TaRequest() : storage_(new (std::nothrow) Storage)
    {
        if (storage_ && !storage_->event)
            Free();
    }
    // Frees the event and the storage, unless the driver was given the request and
    // never answered it.
    ~TaRequest()
    {
        if (!pending_)
            Free();
    }
    TaRequest(const TaRequest &) = delete;
    TaRequest &operator=(const TaRequest &) = delete;

    bool Created() const { return storage_ != nullptr; }

    // What the driver's entry is given. Call GivenToDriver right before passing them.
    HANDLE Event() const { return storage_->event.get(); }
    BYTE *Block() { return storage_->block; }
    DWORD *Returned() { return &storage_->returned; }
    BYTE *Status() { return &storage_->status; }
    BYTE *Request() { return storage_->request; }
    BYTE *Buffer() { return storage_->buffer; }
    // From here on only the driver's answer lets the storage go.
    void GivenToDriver() { pending_ = true; }

    // Waits up to ms for the driver's answer. Answered: the event is reset, the
    // storage is the request's again, true.
    bool Wait(DWORD ms)
    {
        if (WaitForSingleObject(Event(), ms) != WAIT_OBJECT_0)
            return false;
        ResetEvent(Event());
        pending_ = false;
        return true;
    }

private:
    struct Storage {
        UniqueHandle event{NewManualResetEvent()};
        BYTE block[28] = {}; // TTaIoBlock
        DWORD returned = 0;
        BYTE status = 1;
        BYTE request[kRequestSize] = {};
        BYTE buffer[kBufferSize] = {};
    };

    void Free()
    {
        delete storage_;
        storage_ = nullptr;
    }

    Storage *storage_;
    bool pending_ = false;
};
