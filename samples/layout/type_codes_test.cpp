// The named type codes and kind constants of the public header against the library's
// own kinds table: every constant names the kind it says, and every kind has exactly
// one constant.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "kinds.h"
#include "telport3_types.h"

namespace {

struct Named {
    int32_t code;
    const char *name; // Shift-JIS (compiled with -fexec-charset=CP932)
};

const Named kNamed[] = {
    {TP_TYPE_NTT_ND_ADAPTER20, "NTT ナンバーディスプレイアダプタ20"},
    {TP_TYPE_NTT_ND_ADAPTER30, "NTT ナンバーディスプレイアダプタ30"},
    {TP_TYPE_NIKKO_ALOHA_PC1, "日興電機製作所 アロハPC1"},
    {TP_TYPE_NIKKO_ALOHA_USB, "日興電機製作所 アロハUSB"},
    {TP_TYPE_NIKKO_ALOHA_ND4, "日興電機製作所 アロハND4"},
    {TP_TYPE_NIKKO_ALOHA_ND5, "日興電機製作所 アロハND5"},
    {TP_TYPE_IODATA_NDA_P1, "I-O DATA NDA-P1"},
    {TP_TYPE_FSYSTEMS_FS_A01, "エフシステムズ FS-A01"},
    {TP_TYPE_FSYSTEMS_FS_A02, "エフシステムズ FS-A02"},
    {TP_TYPE_ITJUTAKU_USBCID3, "IT住宅研究所 USBCID3-JP"},
    {TP_TYPE_ALEXON_TD503A, "ALEXON ALEX-TD503α"},
    {TP_TYPE_ALEXON_TD603, "ALEXON ALEX-TD603"},
    {TP_TYPE_ALEXON_TD601, "ALEXON ALEX-TD601"},
    {TP_TYPE_ALEXON_TD451, "ALEXON ALEX-TD451"},
    {TP_TYPE_ALEXON_TD101, "ALEXON ALEX-TD101"},
    {TP_TYPE_ALEXON_TD121, "ALEXON ALEX-TD121"},
    {TP_TYPE_ALEXON_TD480, "ALEXON ALEX-TD480"},
    {TP_TYPE_ALEXON_TD580, "ALEXON ALEX-TD580"},
    {TP_TYPE_ALEXON_TD680, "ALEXON ALEX-TD680"},
    {TP_TYPE_ALEXON_TD780, "ALEXON ALEX-TD780"},
    {TP_TYPE_ALEXON_TDC200, "ALEXON ALEX-TDC200"},
    {TP_TYPE_ALEXON_TD505, "ALEXON ALEX-TD505"},
    {TP_TYPE_ALEXON_128HG, "ALEXON ALEX-128/HG"},
    {TP_TYPE_NTT_INSMATE_V8DSU, "NTT INSメイトV-8DSU"},
    {TP_TYPE_NTT_INSMATE_D4, "NTT INSメイトD-4"},
    {TP_TYPE_NTT_INSMATE_V30DSU, "NTT INSメイトV-30DSU"},
    {TP_TYPE_NTT_INSMATE_V30TOWER, "NTT INSメイトV30Tower"},
    {TP_TYPE_NTT_INSMATE_V30SLIM, "NTT INSメイトV30Slim"},
    {TP_TYPE_NTT_INSMATE_V70DSU, "NTT INSメイトV-70DSU"},
    {TP_TYPE_NTT_INSMATE_V70MAX, "NTT INSメイトV70MAX"},
    {TP_TYPE_NTT_INSMATE_V70GMAX, "NTT INSメイトV70G-MAX"},
    {TP_TYPE_ATERM_IT40D, "NEC Aterm IT40/D"},
    {TP_TYPE_ATERM_IT60D, "NEC Aterm IT60(L)/D"},
    {TP_TYPE_ATERM_IT75D, "NEC Aterm IT75/D"},
    {TP_TYPE_ATERM_ITX70D, "NEC Aterm ITX70/D・ITX80/D"},
    {TP_TYPE_ATERM_ITX92BT, "NEC Aterm ITX92BT"},
    {TP_TYPE_ATERM_ITX72, "NEC Aterm ITX72"},
    {TP_TYPE_ATERM_ITX62, "NEC Aterm ITX62"},
    {TP_TYPE_ATERM_IT31L, "NEC Aterm IT31L"},
    {TP_TYPE_ATERM_IT21L, "NEC Aterm IT21L"},
    {TP_TYPE_ATERM_IT42, "NEC Aterm IT42"},
    {TP_TYPE_NTTME_MN128, "NTT-ME MN128シリーズ"},
    {TP_TYPE_ATERM_IT60D_USB, "NEC Aterm IT60(L)/D (USB)"},
    {TP_TYPE_ATERM_IT75D_USB, "NEC Aterm IT75/D (USB)"},
    {TP_TYPE_ATERM_ITX70D_USB, "NEC Aterm ITX70/D・ITX80/D (USB)"},
    {TP_TYPE_ATERM_ITX92BT_USB, "NEC Aterm ITX92BT (USB)"},
    {TP_TYPE_ATERM_ITX72_USB, "NEC Aterm ITX72 (USB)"},
    {TP_TYPE_ATERM_ITX62_USB, "NEC Aterm ITX62 (USB)"},
};

TEST(HeaderTypeCodes, EachConstantNamesItsKindAndEveryKindHasOne)
{
    const auto &rows = tp::KindRows();
    std::set<int32_t> named;
    for (const Named &n : kNamed) {
        SCOPED_TRACE(n.code);
        EXPECT_TRUE(named.insert(n.code).second) << "two constants share the code";
        const tp::KindRow *row = nullptr;
        for (const tp::KindRow &r : rows)
            if (r.typeCode == n.code)
                row = &r;
        ASSERT_NE(row, nullptr) << "no kind has this code";
        EXPECT_STREQ(row->name, n.name);
    }
    EXPECT_EQ(named.size(), tp::kKindRowCount);
}

TEST(HeaderTypeCodes, KindCountsDialFlagsAndModesMatchTheTable)
{
    const auto &rows = tp::KindRows();
    EXPECT_EQ(tp::KindCount(TP_KINDS_STANDARD), static_cast<size_t>(TP_KINDS_STANDARD_COUNT));
    EXPECT_EQ(tp::KindCount(TP_KINDS_EXTENDED), static_cast<size_t>(TP_KINDS_EXTENDED_COUNT));
    // The two kinds only the extended mode adds are the last two rows.
    EXPECT_EQ(rows[TP_KINDS_STANDARD_COUNT].typeCode, TP_TYPE_ALEXON_TD505);
    EXPECT_EQ(rows[TP_KINDS_STANDARD_COUNT + 1].typeCode, TP_TYPE_ALEXON_128HG);
    for (const tp::KindRow &r : rows) {
        SCOPED_TRACE(r.typeCode);
        EXPECT_TRUE(r.dialFlags == 0 || r.dialFlags == TP_DIAL_PORTS_1_2 || r.dialFlags == TP_DIAL_PORTS_1_2_3);
    }
}

} // namespace
