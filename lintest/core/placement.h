// Where the tool's message box goes: centred over its owner window, at a given
// point, or where the system puts it.
#ifndef LINTEST_PLACEMENT_H
#define LINTEST_PLACEMENT_H

#include <optional>

namespace lintest {

struct ScreenRect {
    long Left, Top, Right, Bottom;
};
struct ScreenPoint {
    long X, Y;
    bool operator==(const ScreenPoint &o) const { return X == o.X && Y == o.Y; }
};

// Modes of CenteredMessageBox.
constexpr int kBoxCentreOverOwner = 0;
constexpr int kBoxSystemPlaced = 2;

// Top-left corner that centres box over owner; the halves truncate toward zero.
ScreenPoint CentreOver(const ScreenRect &owner, const ScreenRect &box);

// Mode 0: centred over owner; mode 2: nothing (the system places the box);
// any other mode: (x, y).
std::optional<ScreenPoint> BoxPosition(int mode, const ScreenRect &owner, const ScreenRect &box, long x, long y);

// Where a dialog of width w and height h goes: centred in the work area without a
// parent; with one, centred over it, then moved inside the area (left or top below 0
// become 0; a right or bottom edge past the area's is moved back to it). Halves
// truncate toward zero.
ScreenPoint DialogPosition(const ScreenRect &workArea, const std::optional<ScreenRect> &parent, long w, long h);

} // namespace lintest

#endif
