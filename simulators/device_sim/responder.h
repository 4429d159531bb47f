// responder.h - the place where the simulated device answers what the host
// sends it.
//
// The simulator hands every chunk of received bytes, after logging it, to the
// installed Responder.  None is installed yet: the ND family's call history
// queries (STX 'M' nn ETX, one reply record per query) will be answered by a
// Responder that keeps a list of stored calls and writes its replies with
// `send`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "escape.h"

namespace devsim {

class Responder {
public:
    using Send = std::function<void(const Bytes&)>;
    virtual ~Responder() = default;
    // Called on the receiving thread for every chunk of bytes from the host;
    // `send` queues bytes for the host behind anything already queued.
    virtual void on_receive(const std::uint8_t* data, std::size_t size, const Send& send) = 0;
};

}  // namespace devsim
