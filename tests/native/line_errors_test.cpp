/*
 * Checks how serial line error flags map to codes 1 to 10, and that each code's message text sits
 * zero-padded in a 50-byte slot.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "line_errors.h"

namespace {

TEST(LineErrors, FirstFlagInTableOrderDecides)
{
    using namespace tp;
    struct Case { uint32_t flags; int32_t code; };
    // When several flags are set, the first flag in table order decides, not the lowest bit. For
    // example, kCeFrame | kCeRxOver gives 2. Bits that match none of the ten flags give 0.
    const Case cases[] = {
        {kCeBreak, 1},  {kCeFrame, 2},    {kCeRxParity, 3}, {kCeRxOver, 4}, {kCeOverrun, 5},
        {kCeTxFull, 6}, {kCeIoe, 7},      {kCeMode, 8},     {kCePto, 9},    {kCeDns, 10},
        {kCeFrame | kCeRxOver, 2},        // frame wins over overflow although its bit is higher
        {kCeRxOver | kCeOverrun | kCeDns, 4},
        {kCeDns | kCeBreak, 1},
        {0, 0},
        {0x0020 | 0x0040 | 0x0080 | 0x1000 | 0x4000, 0}, // none of the ten
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineErrorCodeForFlags(c.flags), c.code) << std::hex << c.flags;
}

TEST(LineErrors, TextsSitInFiftyByteSlots)
{
    for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 311, 312, 313, 320, 321}) {
        const char *text = tp::LineErrorText(code);
        ASSERT_NE(text, nullptr) << code;
        const size_t length = std::strlen(text);
        EXPECT_GT(length, 0u);
        EXPECT_LT(length, 50u);
        for (size_t i = length; i < 50; ++i)
            EXPECT_EQ(text[i], 0) << "code " << code << " byte " << i;
    }
    // Code 2's text in Shift-JIS: "フレームエラーが発生しました。"
    EXPECT_STREQ(tp::LineErrorText(2),
                 "\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6"
                 "\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42");
    // Codes outside 1 to 10, 311 to 313 and 320 to 321 have no text and return null.
    for (int32_t code : {0, 11, 12, 310, 314, 319, 322, -1})
        EXPECT_EQ(tp::LineErrorText(code), nullptr) << code;
}

} // namespace
