// The integration guides' table of every kind against the library's kinds table: the
// same rows in the order GetKinds2 lists them, each with its name, type code, stored
// calls, dial ports and USB flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../telport3/core/kinds.h"
#include "guide_lines.h"

namespace {

std::vector<std::string> Cells(const std::string &row)
{
    std::vector<std::string> cells;
    size_t at = row.find("| ");
    while (at != std::string::npos) {
        const size_t end = row.find(" |", at + 2);
        if (end == std::string::npos)
            break;
        cells.push_back(row.substr(at + 2, end - at - 2));
        at = row.find("| ", end + 1);
    }
    return cells;
}

std::string DialPorts(int32_t flags)
{
    return flags == 0x8003 ? "1–2" : flags == 0x8007 ? "1–3" : "—";
}

TEST(GuideKinds, EveryKindIsARowOfBothGuidesInTheLibrarysOrder)
{
    struct Guide {
        const char *file;
        const char *usb;
    };
    for (const Guide &guide : {Guide{"/docs/INTEGRATION.en.md", "yes"}, Guide{"/docs/INTEGRATION.md", "あり"}}) {
        SCOPED_TRACE(guide.file);
        const std::vector<std::string> lines = Lines(guide.file);
        ASSERT_FALSE(lines.empty());
        size_t previousLine = 0;
        const auto &rows = tp::KindRows();
        for (size_t i = 0; i < tp::kKindRowCount; ++i) {
            const tp::KindRow &kind = rows[i];
            const std::string name = Utf8(kind.name);
            SCOPED_TRACE(name);
            ASSERT_FALSE(name.empty());
            const std::string start = "| " + std::to_string(i + 1) + " | " + name + " | ";
            size_t found = 0;
            for (size_t n = 0; n < lines.size(); ++n)
                if (lines[n].rfind(start, 0) == 0)
                    found = n + 1;
            ASSERT_NE(found, 0u) << "no row " << start;
            EXPECT_GT(found, previousLine) << "out of order";
            previousLine = found;
            const std::vector<std::string> cells = Cells(lines[found - 1]);
            ASSERT_EQ(cells.size(), 8u) << lines[found - 1];
            EXPECT_EQ(cells[3], std::to_string(kind.typeCode));
            EXPECT_EQ(cells[5], std::to_string(kind.historyCount));
            EXPECT_EQ(cells[6], DialPorts(kind.dialFlags));
            EXPECT_EQ(cells[7], kind.usbFlag ? guide.usb : "—");
        }
        // Nothing more: the row after the last kind is no kind.
        ASSERT_LT(previousLine, lines.size());
        EXPECT_NE(lines[previousLine].rfind("| 49 | ", 0), 0u);
    }
}

} // namespace
