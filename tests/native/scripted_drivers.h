// Scripted drivers for the USB polling loop and the ITMUX waiting loop. Each logs what
// the loop asks of it, in order, checks what every call must hold, and answers from a
// script: the native tests fill the script beforehand, the fuzz target answers from
// its input through the protected virtuals. Where a call breaks what it must hold is
// Broken's to say: a test failure natively, an abort under the fuzzer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "usb_loops.h"

// One answer of the scripted USB driver to a code-17 read.
struct Poll {
    bool ok = false;
    std::vector<uint8_t> block; // copied into the 43 bytes (ok or not)
    uint32_t result1 = 0, result2 = 0;
};

class ScriptedUsbDriver : public tp::UsbDriver {
public:
    int32_t loadResult = 0;
    std::deque<Poll> polls; // when empty, termination is requested
    std::vector<std::string> log;
    int terminateAfterPauses = 0; // termination requested during this pause (0: never)

    int32_t Load() final
    {
        log.push_back("load");
        return loadResult;
    }
    void Unload() final { log.push_back("unload"); }
    bool ReadCallStatus(uint8_t (&block)[tp::kUsbCallStatusSize], uint32_t &r1, uint32_t &r2) final
    {
        for (uint8_t b : block)
            if (b != 0) {
                Broken("the block is zeroed before each read");
                break;
            }
        if ((r1 | r2) != 0)
            Broken("result words are cleared before each read");
        Poll p;
        if (!NextPoll(p)) {
            terminate_ = true;
            log.push_back("read (none left)");
            return false;
        }
        if (!p.block.empty())
            std::memcpy(block, p.block.data(), std::min(p.block.size(), sizeof block));
        r1 = p.result1;
        r2 = p.result2;
        log.push_back(p.ok ? "read" : "read failed");
        OnPoll(p, block);
        return p.ok;
    }
    bool Pause(uint32_t ms) final
    {
        log.push_back("pause " + std::to_string(ms));
        if (ms != tp::UsbPollLoop::kPollMs)
            Broken("the loop pauses a polling interval");
        if (terminateAfterPauses > 0 && --terminateAfterPauses == 0)
            terminate_ = true;
        return TerminateRequested();
    }
    bool TerminateRequested() const override { return terminate_; }

protected:
    // The answer to the next read, from polls; false when none is left.
    virtual bool NextPoll(Poll &p)
    {
        if (polls.empty())
            return false;
        p = polls.front();
        polls.pop_front();
        return true;
    }
    // A read was answered; block holds what the loop gets.
    virtual void OnPoll(const Poll &, const uint8_t (&)[tp::kUsbCallStatusSize]) {}
    virtual void Broken(const char *what) = 0;

private:
    bool terminate_ = false;
};

// One event of the scripted ITMUX driver: it answers the armed notification after its
// number of 200 ms slices with its buffer.
struct ItmuxEvent {
    int slices;
    std::vector<uint8_t> buffer;
};

// Each armed notification is answered by the next event of the script; an empty script
// keeps the wait going until termination, which comes after `slicesBeforeEnd` slices.
class ScriptedItmuxDriver : public tp::ItmuxDriver {
public:
    int32_t loadResult = 0;
    bool deviceOpens = true;
    bool eventMade = true;
    std::deque<ItmuxEvent> events;
    int slicesBeforeEnd = 3;
    // Notifications the driver arms before it refuses one (-1: it never refuses).
    int armsBeforeRefusal = -1;
    std::vector<std::string> log;

    int32_t Load() final
    {
        log.push_back("load");
        return loadResult;
    }
    void Unload() final { log.push_back("unload"); }
    bool OpenDevice() final
    {
        log.push_back("open");
        return deviceOpens;
    }
    bool MakeEvent() final
    {
        log.push_back("event");
        return eventMade;
    }
    bool ArmNotification(uint8_t (&buffer)[tp::kItmuxNotificationSize]) final
    {
        for (uint8_t b : buffer)
            if (b != 0) {
                Broken("zeroed before arming");
                break;
            }
        int slices = -1;
        if (!NextArm(slices)) {
            log.push_back("arm refused");
            return false;
        }
        log.push_back("arm");
        armed_ = &buffer;
        slicesLeft_ = slices;
        return true;
    }
    bool WaitEvent(uint32_t ms) final
    {
        log.push_back("wait " + std::to_string(ms));
        if (ms != tp::ItmuxWaitLoop::kWaitSliceMs)
            Broken("the loop waits in slices of 200 ms");
        if (armed_ == nullptr)
            Broken("the loop waits with a notification armed");
        if (slicesLeft_ > 0) {
            --slicesLeft_;
            return false;
        }
        if (slicesLeft_ == 0 && Deliver(*armed_)) {
            armed_ = nullptr;
            slicesLeft_ = -1;
            return true;
        }
        Idle();
        return false;
    }
    void ResetEvent() final { log.push_back("reset"); }
    void CloseEvent() final { log.push_back("close event"); }
    void CloseDevice() final { log.push_back("close device"); }
    bool TerminateRequested() const override { return terminate_; }

protected:
    // Whether the driver arms the next notification, and the slices before its event
    // (-1: none comes); from armsBeforeRefusal and events.
    virtual bool NextArm(int &slices)
    {
        if (armsBeforeRefusal == 0)
            return false;
        if (armsBeforeRefusal > 0)
            --armsBeforeRefusal;
        slices = events.empty() ? -1 : events.front().slices;
        return true;
    }
    // The event comes: the driver fills the armed buffer. False when none comes.
    virtual bool Deliver(uint8_t (&buffer)[tp::kItmuxNotificationSize])
    {
        if (events.empty())
            return false;
        std::memcpy(buffer, events.front().buffer.data(), tp::kItmuxNotificationSize);
        events.pop_front();
        return true;
    }
    // A slice passed without an event.
    virtual void Idle()
    {
        if (--slicesBeforeEnd <= 0)
            terminate_ = true;
    }
    virtual void Broken(const char *what) = 0;

private:
    uint8_t (*armed_)[tp::kItmuxNotificationSize] = nullptr;
    int slicesLeft_ = -1;
    bool terminate_ = false;
};
