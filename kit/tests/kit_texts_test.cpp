// The kit's texts (telport3_texts.c as a host links it) against the library: every
// result and line error has a Japanese and an English text, the Japanese of a line
// error and of a USB dial box is the library's own, byte for byte; and the guides'
// tables of open results show the same texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../../telport3/core/line_errors.h"
#include "../../telport3/core/usb_dial.h"
#include "guide_lines.h"
#include "telport3_texts.h"

namespace {

// Every result OpenCommLineEx returns (telport3_types.h).
const int32_t kOpenResults[] = {TP_OPEN_OK,
                                TP_OPEN_PORT_FAILED,
                                TP_OPEN_QUEUE_FAILED,
                                TP_OPEN_TIMEOUTS_FAILED,
                                TP_OPEN_GETSTATE_FAILED,
                                TP_OPEN_SETSTATE_FAILED,
                                TP_OPEN_EVENTMASK_FAILED,
                                TP_OPEN_DTR_FAILED,
                                TP_OPEN_UNSUPPORTED,
                                TP_OPEN_BAD_LINE,
                                TP_OPEN_LINE_BUSY,
                                TP_OPEN_NO_WINDOW,
                                TP_OPEN_USB_DRIVER_MISSING};

size_t Count(const Telport3Text *table)
{
    size_t n = 0;
    while (table[n].Japanese)
        ++n;
    return n;
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Shift-JIS with at least one double-byte character and every lead byte followed by a
// trail byte.
::testing::AssertionResult IsJapaneseShiftJis(const char *text)
{
    bool doubleByte = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (IsLeadByte(*p)) {
            if (!IsTrailByte(p[1]))
                return ::testing::AssertionFailure() << "lead byte without trail byte at " << (p - reinterpret_cast<const unsigned char *>(text));
            doubleByte = true;
            ++p;
        } else if (*p < 0x20 && *p != '\n') {
            return ::testing::AssertionFailure() << "control byte " << int(*p);
        }
    }
    if (!doubleByte)
        return ::testing::AssertionFailure() << "no Japanese character";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsEnglish(const char *text)
{
    if (!*text)
        return ::testing::AssertionFailure() << "empty";
    for (const char *p = text; *p; ++p)
        if (!((*p >= 0x20 && *p < 0x7F) || *p == '\n'))
            return ::testing::AssertionFailure() << "not printable ASCII: " << int(static_cast<unsigned char>(*p));
    return ::testing::AssertionSuccess();
}

// Every record of a table: both texts, in their encodings, codes ascending; "%s" only
// where the device's name belongs.
void CheckTable(const Telport3Text *table)
{
    int32_t previous = -1;
    for (const Telport3Text *t = table; t->Japanese; ++t) {
        SCOPED_TRACE("code " + std::to_string(t->Code));
        EXPECT_GT(t->Code, previous);
        previous = t->Code;
        ASSERT_NE(t->English, nullptr);
        EXPECT_TRUE(IsJapaneseShiftJis(t->Japanese));
        EXPECT_TRUE(IsEnglish(t->English));
        const bool withName = table == Telport3OpenResultTexts && t->Code == TP_OPEN_USB_DRIVER_MISSING;
        for (const char *text : {t->Japanese, t->English}) {
            const char *percent = std::strchr(text, '%');
            if (withName) {
                ASSERT_NE(percent, nullptr) << "the device's name has no place";
                EXPECT_EQ(percent[1], 's');
                EXPECT_EQ(std::strchr(percent + 1, '%'), nullptr);
            } else {
                EXPECT_EQ(percent, nullptr);
            }
        }
    }
    EXPECT_EQ(table[Count(table)].English, nullptr) << "the end record has no texts";
}

TEST(KitTexts, EveryLineErrorOfTheLibraryHasItsOwnJapaneseAndAnEnglishText)
{
    size_t codes = 0;
    for (int32_t code = -5; code <= 2000; ++code) {
        SCOPED_TRACE("line error " + std::to_string(code));
        const char *library = tp::LineErrorText(code);
        const Telport3Text *kit = Telport3FindText(Telport3LineErrorTexts, code);
        if (!library) {
            EXPECT_EQ(kit, nullptr);
            continue;
        }
        ++codes;
        ASSERT_NE(kit, nullptr);
        EXPECT_STREQ(kit->Japanese, library);
    }
    EXPECT_EQ(codes, 15u); // 1..10, 311..313, 320, 321
    EXPECT_EQ(Count(Telport3LineErrorTexts), codes);
    CheckTable(Telport3LineErrorTexts);
}

TEST(KitTexts, EveryOpenResultHasBothTextsAndNoOtherCodeHasAny)
{
    for (int32_t code : kOpenResults)
        EXPECT_NE(Telport3FindText(Telport3OpenResultTexts, code), nullptr) << "result " << code;
    EXPECT_EQ(Count(Telport3OpenResultTexts), sizeof kOpenResults / sizeof kOpenResults[0]);
    for (int32_t code : {-1, 8, 9, 14, 30, 32, 311})
        EXPECT_EQ(Telport3FindText(Telport3OpenResultTexts, code), nullptr) << "result " << code;
    CheckTable(Telport3OpenResultTexts);
    // The port's settings refused, whichever: one message.
    for (int32_t code : {3, 4, 5, 6})
        EXPECT_STREQ(Telport3FindText(Telport3OpenResultTexts, code)->English,
                     Telport3FindText(Telport3OpenResultTexts, TP_OPEN_QUEUE_FAILED)->English);
}

TEST(KitTexts, TheCloseResultHasBothTexts)
{
    ASSERT_EQ(Count(Telport3CloseResultTexts), 1u);
    EXPECT_NE(Telport3FindText(Telport3CloseResultTexts, TP_CLOSE_DONE), nullptr);
    EXPECT_EQ(Telport3FindText(Telport3CloseResultTexts, 0), nullptr);
    CheckTable(Telport3CloseResultTexts);
}

TEST(KitTexts, TheUsbDialBoxesAreTheLibrarysOwn)
{
    ASSERT_EQ(Count(Telport3DialBoxTexts), 2u);
    const Telport3Text *failed = Telport3FindText(Telport3DialBoxTexts, TELPORT3_DIAL_BOX_FAILED);
    const Telport3Text *notReady = Telport3FindText(Telport3DialBoxTexts, TELPORT3_DIAL_BOX_NOT_READY);
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(notReady, nullptr);
    EXPECT_STREQ(failed->Japanese, tp::UsbDialFailureText(tp::UsbDialFailure::Start));
    EXPECT_STREQ(notReady->Japanese, tp::UsbDialFailureText(tp::UsbDialFailure::NotReady));
    CheckTable(Telport3DialBoxTexts);
}

TEST(KitTexts, FindingInANullTableFindsNothing)
{
    EXPECT_EQ(Telport3FindText(nullptr, 1), nullptr);
}

// The guides' table of open results ("| code | `TP_OPEN_...` | meaning | 日本語 |
// English |"): each row shows the kit's texts, with the device's name for "%s", or
// points to the row of the same texts.
TEST(KitTexts, TheGuidesShowTheKitsOpenResultTexts)
{
    struct Guide {
        const char *file;
        std::string sameAs; // before the code of the row with the same texts
        std::string sameAsEnd;
    };
    const Guide guides[] = {{"/docs/INTEGRATION.en.md", "(as ", ")"}, {"/docs/INTEGRATION.md", "（", " と同じ）"}};
    for (const Guide &guide : guides) {
        SCOPED_TRACE(guide.file);
        const std::vector<std::string> lines = Lines(guide.file);
        ASSERT_FALSE(lines.empty());
        for (const Telport3Text *t = Telport3OpenResultTexts; t->Japanese; ++t) {
            SCOPED_TRACE("result " + std::to_string(t->Code));
            const std::string start = "| " + std::to_string(t->Code) + " | `TP_OPEN_";
            std::string row;
            for (const std::string &line : lines)
                if (line.rfind(start, 0) == 0)
                    row = line;
            ASSERT_FALSE(row.empty()) << "no row";
            std::string japanese = Utf8(t->Japanese), english = t->English;
            // The device's name, as the guides write it in each language.
            for (std::pair<std::string *, const char *> text : {std::make_pair(&japanese, "機器名"),
                                                                 std::make_pair(&english, "device name")}) {
                const size_t at = text.first->find("%s");
                if (at != std::string::npos)
                    text.first->replace(at, 2, text.second);
            }
            bool shown = row.find("| " + japanese + " |") != std::string::npos &&
                         row.find("| " + english + " |") != std::string::npos;
            for (const Telport3Text *same = Telport3OpenResultTexts; !shown && same != t; ++same)
                shown = std::strcmp(same->Japanese, t->Japanese) == 0 && std::strcmp(same->English, t->English) == 0 &&
                        row.find(guide.sameAs + std::to_string(same->Code) + guide.sameAsEnd) != std::string::npos;
            EXPECT_TRUE(shown) << row << "\nexpected: " << japanese << " / " << english;
        }
    }
}

// A table cell of text: Markdown rows break lines with <br>.
std::string Cells(const std::string &japanese, const std::string &english)
{
    std::string cells = "| " + japanese + " | " + english + " |";
    for (size_t at; (at = cells.find('\n')) != std::string::npos;)
        cells.replace(at, 1, "<br>");
    return cells;
}

// The guides' tables of line errors and of the USB dial's boxes show the kit's texts,
// Japanese and English side by side.
TEST(KitTexts, TheGuidesShowTheKitsLineErrorAndDialBoxTexts)
{
    for (const char *file : {"/docs/INTEGRATION.en.md", "/docs/INTEGRATION.md"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> lines = Lines(file);
        ASSERT_FALSE(lines.empty());
        for (const Telport3Text *t = Telport3LineErrorTexts; t->Japanese; ++t) {
            SCOPED_TRACE("line error " + std::to_string(t->Code));
            const std::string start = "| " + std::to_string(t->Code) + " | `TP_LINEERROR_";
            const std::string cells = Cells(Utf8(t->Japanese), t->English);
            bool shown = false;
            for (const std::string &line : lines)
                shown = shown || (line.rfind(start, 0) == 0 && line.find(cells) != std::string::npos);
            EXPECT_TRUE(shown) << "expected a row " << start << " with " << cells;
        }
        for (const Telport3Text *t = Telport3DialBoxTexts; t->Japanese; ++t) {
            SCOPED_TRACE("dial box " + std::to_string(t->Code));
            const std::string cells = Cells(Utf8(t->Japanese), t->English);
            bool shown = false;
            for (const std::string &line : lines)
                shown = shown ||
                        (line.size() >= cells.size() && line.compare(line.size() - cells.size(), cells.size(), cells) == 0);
            EXPECT_TRUE(shown) << "expected a row ending with " << cells;
        }
    }
}

} // namespace
