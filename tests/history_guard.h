// A call-history record filled with 0xAA, placed right behind the room a read may
// fill: still intact afterwards when nothing was written past that room.
#pragma once

#include <cstring>

#include "telport3_types.h"

inline THistoryRecord Guard()
{
    THistoryRecord r;
    std::memset(&r, 0xAA, sizeof r);
    return r;
}

inline bool IsGuard(const THistoryRecord &r)
{
    const THistoryRecord g = Guard();
    return std::memcmp(&r, &g, sizeof r) == 0;
}
