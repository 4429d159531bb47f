// The port diagnosis as the wizard shows it: the rows of the kinds found (table of
// cases over real rankings), the kind each row selects on the first page, the texts of
// every state, the capture file's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_diagnosis.h"

using namespace lintest;

namespace {

// Returns the port settings of a type code's serial rules. An unknown code fails the test through
// EXPECT_TRUE but still returns the port of default-constructed rules.
tp::PortSettings PortOf(int32_t typeCode)
{
    tp::SerialRules rules;
    EXPECT_TRUE(tp::SerialRulesFor(typeCode, 0, rules));
    return rules.port;
}

// Bytes received from the reader, carrying the number 0312345678. The ND rows below show this
// number.
const std::string kNd = std::string("\x02") + "0123 1045" + "0312345678          " + "\x03\x02";
const std::string kMn128 = "\r\nRING : 0312345678\r\n";
// A device that answers OK only to the plain AT probe and ERROR to the rest. The rows count this
// as "OK 1件".
const std::vector<tp::ProbeReply> kAtOnly = {
    {"AT", "OK"}, {"AT$D12", "ERROR"}, {"AT$A16", "ERROR"}, {"AT$B16", "ERROR"}, {"AT$C16", "ERROR"}};
// Every probe goes unanswered, so only received bytes can identify a kind.
const std::vector<tp::ProbeReply> kSilent = {{"AT", ""}, {"AT$D12", ""}, {"AT$A16", ""}, {"AT$B16", ""}, {"AT$C16", ""}};

// A first page that lists some kinds (as the library's list may leave some out).
const std::vector<DiagListedKind> kListed = {
    {1, L"NTT ナンバーディスプレイアダプタ"}, {2, L"NTT ナンバーディスプレイアダプタ30"},
    {4, L"NTT ND-4"},                     {9, L"ND ETX"},
    {15, L"ALEXON A"},                    {19, L"ALEXON B"},
    {50, L"NTT-ME MN128シリーズ"},
};

// One trial: the type code whose port settings were used, the bytes received, and the replies to
// the probes.
struct Heard {
    int32_t settingOf;
    std::string bytes;
    std::vector<tp::ProbeReply> replies;
};

// The expected row texts and the selectCode of each row, in the order DiagResultRows returns them.
struct RowsCase {
    const char *what;
    std::vector<Heard> heard;
    std::vector<std::wstring> texts;
    std::vector<int32_t> codes;
};

// gtest uses this to name a failing parameter by its description instead of dumping the vectors.
void PrintTo(const RowsCase &c, std::ostream *os) { *os << c.what; }

class DiagRows : public ::testing::TestWithParam<RowsCase> {};

// Builds a TrialResult for each heard entry, ranks them with RankCandidates, and turns the ranking
// into rows against kListed. Texts and codes are collected separately so that a mismatch shows the
// whole list.
TEST_P(DiagRows, TextAndKindToSelect)
{
    const RowsCase &c = GetParam();
    std::vector<tp::TrialResult> trials;
    for (const Heard &h : c.heard)
        trials.push_back(tp::TrialResult{PortOf(h.settingOf), h.bytes, h.replies});
    const std::vector<DiagResultRow> rows = DiagResultRows(tp::RankCandidates(trials), kListed);
    std::vector<std::wstring> texts;
    std::vector<int32_t> codes;
    for (const DiagResultRow &r : rows) {
        texts.push_back(r.text);
        codes.push_back(r.selectCode);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(codes, c.codes);
}

// Expected rows from these cases: a row's text names its first listed kind and adds "ほか" with the
// count of its other listed kinds. A kind missing from kListed is shown as "種別" plus its code and
// selects 0. A capture made at a setting other than the kind's own says so in the row's
// parentheses.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagRows,
    ::testing::Values(
        RowsCase{"nothing heard", {{2, "", {}}, {50, "", kSilent}}, {}, {}},
        // The ND reader holds types 1, 2, 4, 7: three of them listed, 1 leads.
        RowsCase{"ND adapter",
                 {{2, kNd, {}}},
                 {L"1. NTT ナンバーディスプレイアダプタ ほか2機種　番号 0312345678（9600bps 7E1）",
                  L"2. ND ETX　番号 0312345678（9600bps 7E1）"},
                 {1, 9}},
        RowsCase{"MN128 before ALEXON",
                 {{50, kMn128, kSilent}},
                 {L"1. NTT-ME MN128シリーズ　番号 0312345678（19200bps 8N1）",
                  L"2. ALEXON A ほか1機種　番号 0312345678（19200bps 8N1）"},
                 {50, 15}},
        RowsCase{"an AT device by its answer; INS and Aterm not listed",
                 {{50, "", kAtOnly}},
                 {L"1. ALEXON A ほか1機種　問い合わせに応答（OK 1件）（19200bps 8N1）",
                  L"2. NTT-ME MN128シリーズ　問い合わせに応答（OK 1件）（19200bps 8N1）",
                  L"3. 種別 13　問い合わせに応答（OK 1件）（19200bps 8N1）"},
                 {15, 50, 0}},
        RowsCase{"heard at another family's setting",
                 {{50, kNd, kSilent}},
                 {L"1. NTT ナンバーディスプレイアダプタ ほか2機種　番号 0312345678（19200bps 8N1、この機種の設定とは異なる）",
                  L"2. ND ETX　番号 0312345678（19200bps 8N1、この機種の設定とは異なる）"},
                 {1, 9}}));

TEST(DiagTexts, EveryStateInPlainJapanese)
{
    EXPECT_EQ(std::wstring(kDiagMenuText), L"ポートの診断(&D)...");
    EXPECT_EQ(DiagPortLine(L"COM3"), L"ポート：COM3");
    // The trial index is zero-based, so 1 of 4 is shown as 2/4. Type 3's port is 4800bps 8N1.
    EXPECT_EQ(DiagTrialText(1, 4, PortOf(3)), L"設定 2/4（4800bps 8N1）で調べています…");
    EXPECT_EQ(DiagProbeText("AT$A16", "OK"), L"機器に問い合わせ中：AT$A16 → OK");
    EXPECT_EQ(DiagProbeText("AT", ""), L"機器に問い合わせ中：AT → 応答なし");
    EXPECT_EQ(DiagCallPromptText(20), L"今、この回線に電話をかけてください（20秒間待ちます）");
    EXPECT_EQ(DiagHeardText(31), L"受信しました（31 バイト）");
    const std::wstring nothing = DiagNothingHeardText(L"COM3");
    // What to check, in this order: port, cable, adapter power, caller-ID service.
    const size_t port = nothing.find(L"・ポート"), cable = nothing.find(L"・ケーブル"),
                 power = nothing.find(L"・アダプターの電源"), service = nothing.find(L"・ナンバー・ディスプレイのご契約");
    // Only the last find is asserted. A missing earlier item returns npos, the largest size_t,
    // which makes one of the EXPECT_LT checks below fail.
    ASSERT_NE(service, std::wstring::npos) << "the caller-ID service";
    EXPECT_LT(port, cable);
    EXPECT_LT(cable, power);
    EXPECT_LT(power, service);
    // An rfind starting at position 0 matches only at the start, so this checks that the text
    // begins with the port.
    EXPECT_EQ(nothing.rfind(L"COM3 から", 0), 0u);
    // The text about kinds that cannot be told apart appears only when more than one kind was
    // found.
    EXPECT_NE(DiagFoundText(L"COM3", 2).find(L"区別できません"), std::wstring::npos);
    EXPECT_EQ(DiagFoundText(L"COM3", 1).find(L"区別できません"), std::wstring::npos);
    EXPECT_NE(DiagPortFailedText(L"COM3", true).find(L"使用中"), std::wstring::npos);
    EXPECT_EQ(DiagPortFailedText(L"COM9", false).find(L"使用中"), std::wstring::npos);
    EXPECT_NE(DiagSavedText(L"C:\\x\\a.txt").find(L"C:\\x\\a.txt"), std::wstring::npos);
}

// Every field after the year is zero-padded to two digits: month 1 becomes 01 and a minute of 4
// becomes 04.
TEST(DiagTexts, CaptureFileNameHoldsDateAndTime)
{
    EXPECT_EQ(CaptureFileName(2026, 12, 14, 23, 4, 5), L"telport-capture-20261214-230405.txt");
    EXPECT_EQ(CaptureFileName(2027, 1, 2, 0, 0, 0), L"telport-capture-20270102-000000.txt");
}

} // namespace
