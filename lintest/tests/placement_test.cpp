// Placement of the tool's message box.
#include <gtest/gtest.h>

#include "placement.h"

using namespace lintest;

namespace {

// Each expected point is the owner's left or top plus half the size difference, using C++ integer
// division, and the box's own origin is ignored. First case: 100 + (400 - 201) / 2 = 199 and 100 +
// (300 - 100) / 2 = 200. Fourth case: the box is 103 wide over a 100 wide owner, so -3 / 2 = -1
// gives 10 - 1 = 9. Last case: -300 + (200 - 51) / 2 = -226.
TEST(Placement, CentreOverOwnerTruncatesTowardZero)
{
    struct Case {
        const char *name;
        ScreenRect owner, box;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {"400x300 at (100,100), box 201x100", {100, 100, 500, 400}, {0, 0, 201, 100}, {199, 200}},
        {"odd difference rounds down", {0, 0, 11, 11}, {0, 0, 2, 2}, {4, 4}},
        {"box wider than owner: -1/2 is 0, not -1", {10, 10, 110, 60}, {0, 0, 101, 51}, {10, 10}},
        {"box much wider: -3/2 is -1", {10, 20, 110, 70}, {5, 5, 108, 58}, {9, 19}},
        {"owner partly off screen", {-300, -200, -100, -99}, {0, 0, 51, 30}, {-226, -165}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenPoint p = CentreOver(c.owner, c.box);
        EXPECT_EQ(p.X, c.expected.X);
        EXPECT_EQ(p.Y, c.expected.Y);
    }
}

// Mode 0 centres, giving the same 199,200 as CentreOver for these rectangles. Mode 2 gives no
// position. Modes 1, 3 and -1 each return the passed 7,8 as they are.
TEST(Placement, Modes)
{
    const ScreenRect owner{100, 100, 500, 400}, box{0, 0, 201, 100};
    // The ASSERT stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(BoxPosition(0, owner, box, 7, 8).has_value());
    EXPECT_EQ(*BoxPosition(0, owner, box, 7, 8), (ScreenPoint{199, 200}));
    EXPECT_FALSE(BoxPosition(2, owner, box, 7, 8).has_value());
    for (int mode : {1, 3, -1}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(BoxPosition(mode, owner, box, 7, 8).has_value());
        EXPECT_EQ(*BoxPosition(mode, owner, box, 7, 8), (ScreenPoint{7, 8}));
    }
}

// The dialog is 301x201 and is centred over the parent, or over the 1024x738 area when there is
// none, then moved back inside the area. Bottom-right case: 900 + (200 - 301) / 2 = 850, and 850 +
// 301 overruns 1024, so x becomes 1024 - 301 = 723. The -1 case: -1 + (301 - 301) / 2 = -1,
// clamped to 0.
TEST(Placement, DialogOverItsParentInsideTheWorkArea)
{
    const ScreenRect area{0, 0, 1024, 738};
    struct Case {
        const char *name;
        std::optional<ScreenRect> parent;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {"no parent: centred in the area", std::nullopt, {(1024 - 301) / 2, (738 - 201) / 2}},
        {"centred over the parent", ScreenRect{100, 100, 585, 600}, {100 + (485 - 301) / 2, 100 + (500 - 201) / 2}},
        {"parent near the top left: clamped to 0", ScreenRect{-200, -150, 0, 0}, {0, 0}},
        {"parent near the bottom right: moved back inside", ScreenRect{900, 700, 1100, 800}, {1024 - 301, 738 - 201}},
        {"a place of -1 becomes 0", ScreenRect{-1, -1, 300, 200}, {0, 0}},
        {"halves truncate toward zero", ScreenRect{10, 10, 320, 220}, {10 + (310 - 301) / 2, 10 + (210 - 201) / 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogPosition(area, c.parent, 301, 201), c.expected);
    }
}

} // namespace
