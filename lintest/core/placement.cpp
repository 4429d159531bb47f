/*
 * Turns screen rectangles into the top-left corner of a message box or dialog, keeping no state.
 * BoxPosition picks by mode among CentreOver, no point (the system places the box) and the
 * caller's point. DialogPosition centres in the work area, or over a parent and then inside the
 * area.
 */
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

ScreenPoint DialogPosition(const ScreenRect &workArea, const std::optional<ScreenRect> &parent, long w, long h)
{
    if (!parent)
        return {workArea.Left + ((workArea.Right - workArea.Left) - w) / 2,
                workArea.Top + ((workArea.Bottom - workArea.Top) - h) / 2};
    auto place = [](long parentStart, long parentSize, long size, long areaEnd) {
        long at = parentStart + (parentSize - size) / 2;
        // Example: a parent at 10 that is 100 wide, with a dialog 300 wide, gives 10 + (-200)/2 =
        // -90, which is clamped to 0.
        if (at < 0)
            at = 0;
        else if (at + size > areaEnd)
            at = areaEnd - size;
        return at;
    };
    return {place(parent->Left, parent->Right - parent->Left, w, workArea.Right),
            place(parent->Top, parent->Bottom - parent->Top, h, workArea.Bottom)};
}

} // namespace lintest
