#include "placement.h"

namespace lintest {

ScreenPoint CentreOver(const ScreenRect &owner, const ScreenRect &box)
{
    // C++ integer division truncates toward zero, as the placement requires.
    return {owner.Left + ((owner.Right - owner.Left) - (box.Right - box.Left)) / 2,
            owner.Top + ((owner.Bottom - owner.Top) - (box.Bottom - box.Top)) / 2};
}

std::optional<ScreenPoint> BoxPosition(int mode, const ScreenRect &owner, const ScreenRect &box, long x, long y)
{
    if (mode == kBoxCentreOverOwner)
        return CentreOver(owner, box);
    if (mode == kBoxSystemPlaced)
        return std::nullopt;
    return ScreenPoint{x, y};
}

} // namespace lintest
