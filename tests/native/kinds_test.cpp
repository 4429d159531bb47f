// The kinds table as hosts receive it, checked against an independent copy of the
// table written in UTF-8 and converted to Shift-JIS here with iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "kinds.h"

namespace {

// Converts the UTF-8 name to CP932 bytes. Each Japanese character takes three bytes in UTF-8 and
// two in CP932, so the output buffer of twice the input plus four is big enough. A failed
// conversion is reported with EXPECT, and the test then goes on with whatever bytes were produced.
std::string ToShiftJis(const std::string &utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::vector<char> out(in.size() * 2 + 4);
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    return std::string(out.data(), out.size() - outLeft);
}

// One expected row: the name in UTF-8, the four numbers each TKindRecord must carry, and the
// family FamilyOf must give for the type code.
struct ExpectedKind {
    const char *utf8Name;
    int32_t typeCode, historyCount, dialFlags, usbFlag;
    tp::Family family;
};

using F = tp::Family;
// Rows follow the order of the table. The last two, types 14 and 10, only appear in mode 1.
const ExpectedKind kExpected[48] = {
    {"NTT ナンバーディスプレイアダプタ20", 1, 0, 0, 0, F::ND},
    {"NTT ナンバーディスプレイアダプタ30", 2, 30, 0, 0, F::ND},
    {"I-O DATA NDA-P1", 3, 10, 0, 0, F::NDA},
    {"日興電機製作所 アロハPC1", 4, 0, 0, 0, F::ND},
    {"日興電機製作所 アロハUSB", 7, 0, 0, 0, F::ND},
    {"日興電機製作所 アロハND4", 9, 30, 0, 0, F::ND},
    {"日興電機製作所 アロハND5", 1010, 30, 0, 0, F::ND},
    {"エフシステムズ FS-A01", 5, 0, 0, 0, F::FSK},
    {"エフシステムズ FS-A02", 8, 0, 0, 0, F::FSK},
    {"IT住宅研究所 USBCID3-JP", 6, 0, 0, 0, F::FSK},
    {"ALEXON ALEX-TD503α", 15, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TD603", 19, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TD601", 22, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TD451", 23, 0, 0x8003, 0, F::ALEXON},
    {"ALEXON ALEX-TD101", 24, 0, 0x8003, 0, F::ALEXON},
    {"ALEXON ALEX-TD121", 25, 0, 0x8003, 0, F::ALEXON},
    {"ALEXON ALEX-TD480", 26, 0, 0x8003, 0, F::ALEXON},
    {"ALEXON ALEX-TD580", 27, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TD680", 28, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TD780", 29, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-TDC200", 60, 0, 0x8003, 0, F::ALEXON},
    {"NTT INSメイトV-8DSU", 13, 0, 0, 0, F::INS},
    {"NTT INSメイトD-4", 16, 0, 0, 0, F::INS},
    {"NTT INSメイトV-30DSU", 17, 0, 0x8003, 0, F::INS},
    {"NTT INSメイトV30Tower", 20, 0, 0x8003, 0, F::INS},
    {"NTT INSメイトV30Slim", 70, 0, 0x8003, 0, F::INS},
    {"NTT INSメイトV-70DSU", 18, 0, 0x8007, 0, F::INS},
    {"NTT INSメイトV70MAX", 21, 0, 0, 0, F::INS},
    {"NTT INSメイトV70G-MAX", 71, 0, 0, 0, F::INS},
    {"NEC Aterm IT40/D", 30, 0, 0x8003, 0, F::Aterm},
    {"NEC Aterm IT60(L)/D", 31, 0, 0x8003, 0, F::Aterm},
    {"NEC Aterm IT60(L)/D (USB)", 32, 50, 0x8003, 1, F::USB},
    {"NEC Aterm IT75/D", 33, 0, 0x8007, 0, F::Aterm},
    {"NEC Aterm IT75/D (USB)", 34, 50, 0x8007, 1, F::USB},
    {"NEC Aterm ITX70/D・ITX80/D", 35, 0, 0, 0, F::Aterm},
    {"NEC Aterm ITX70/D・ITX80/D (USB)", 36, 50, 0x8007, 1, F::ITMUX},
    {"NEC Aterm ITX92BT", 37, 0, 0x8007, 0, F::Aterm},
    {"NEC Aterm ITX92BT (USB)", 38, 50, 0x8007, 1, F::ITMUX},
    {"NEC Aterm ITX72", 39, 0, 0x8007, 0, F::Aterm},
    {"NEC Aterm ITX72 (USB)", 40, 50, 0x8007, 1, F::ITMUX},
    {"NEC Aterm ITX62", 41, 0, 0x8003, 0, F::Aterm},
    {"NEC Aterm ITX62 (USB)", 42, 50, 0x8003, 1, F::ITMUX},
    {"NEC Aterm IT31L", 43, 0, 0x8007, 0, F::Aterm},
    {"NEC Aterm IT21L", 45, 0, 0x8003, 0, F::Aterm},
    {"NEC Aterm IT42", 47, 0, 0x8003, 0, F::Aterm},
    {"NTT-ME MN128シリーズ", 50, 0, 0x8003, 0, F::MN128},
    {"ALEXON ALEX-TD505", 14, 0, 0x8007, 0, F::ALEXON},
    {"ALEXON ALEX-128/HG", 10, 0, 0, 0, F::ALEXON},
};

// Runs FillKindRecords into a buffer one record longer than needed, pre-filled with
// `fill`, so fields the fill forgot and bytes written past the end both show.
std::vector<TKindRecord> Fill(int32_t mode, unsigned char fill)
{
    // 49 records, one more than the table's 48.
    std::vector<TKindRecord> buffer(49);
    std::memset(buffer.data(), fill, buffer.size() * sizeof(TKindRecord));
    tp::FillKindRecords(mode, buffer.data(), buffer.size());
    return buffer;
}

TEST(KindsTable, RecordsMatchTheTableByteForByte)
{
    // Running with fills of 0x00 and 0xFF exposes any byte, such as Reserved or the name's
    // padding, that the fill left alone.
    for (unsigned char fill : {0x00, 0xFF}) {
        const std::vector<TKindRecord> records = Fill(1, fill);
        for (size_t i = 0; i < 48; ++i) {
            SCOPED_TRACE("row " + std::to_string(i) + " fill " + std::to_string(fill));
            const ExpectedKind &e = kExpected[i];
            const std::string sjis = ToShiftJis(e.utf8Name);
            // The name must fit in 50 bytes. The comparison covers all 50 bytes, so the zero
            // padding after the name is checked too.
            ASSERT_LE(sjis.size(), 50u);
            char name[50] = {};
            std::memcpy(name, sjis.data(), sjis.size());
            EXPECT_EQ(0, std::memcmp(records[i].Name, name, 50)) << e.utf8Name;
            EXPECT_EQ(records[i].Reserved[0], 0);
            EXPECT_EQ(records[i].Reserved[1], 0);
            EXPECT_EQ(records[i].TypeCode, e.typeCode);
            EXPECT_EQ(records[i].HistoryCount, e.historyCount);
            EXPECT_EQ(records[i].DialFlags, e.dialFlags);
            EXPECT_EQ(records[i].USBFlag, e.usbFlag);
            EXPECT_EQ(tp::FamilyOf(e.typeCode), e.family);
        }
        // Nothing beyond the 48th record is touched.
        const unsigned char *past = reinterpret_cast<const unsigned char *>(&records[48]);
        // The 49th record must still hold the fill byte for byte.
        for (size_t b = 0; b < sizeof(TKindRecord); ++b)
            ASSERT_EQ(past[b], fill) << "byte " << b << " after the last record";
    }
}

TEST(KindsTable, BasicModeStopsAtMn128AndExtendedAddsTwoAlexonKinds)
{
    struct Case { int32_t mode; size_t count; int32_t lastType; };
    // Modes 0, 2 and -1 all give 46 records, ending with type 50. Only mode 1 gives 48, ending
    // with type 10.
    for (const Case c : {Case{0, 46, 50}, Case{2, 46, 50}, Case{-1, 46, 50}, Case{1, 48, 10}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        EXPECT_EQ(tp::KindCount(c.mode), c.count);
        const std::vector<TKindRecord> records = Fill(c.mode, 0xFF);
        EXPECT_EQ(records[c.count - 1].TypeCode, c.lastType);
        const unsigned char *past = reinterpret_cast<const unsigned char *>(&records[c.count]);
        // Only the first byte after the reported records is checked here; the byte-for-byte test
        // above checks the whole spare record in mode 1.
        EXPECT_EQ(past[0], 0xFF) << "record after the reported ones was written";
    }
}

TEST(KindsTable, ShiftJisBytesOfTrickyCharacters)
{
    // Fill(0, 0) zero-fills the buffer, so Name ends at its first zero byte and std::string reads
    // exactly the name.
    const TKindRecord r10 = Fill(0, 0)[10]; // "ALEXON ALEX-TD503α": α is 0x83 0xBF
    EXPECT_EQ(std::string(r10.Name), std::string("ALEXON ALEX-TD503\x83\xBF"));
    const TKindRecord r34 = Fill(0, 0)[34]; // "・" is 0x81 0x45
    EXPECT_EQ(std::string(r34.Name), std::string("NEC Aterm ITX70/D\x81\x45ITX80/D"));
}

TEST(KindsTable, LongestNameUsesThirtyFourBytesAndUsbFlagMatchesName)
{
    size_t longest = 0;
    int usbKinds = 0;
    for (const TKindRecord &r : Fill(1, 0)) {
        // The spare 49th record was zero-filled, so its TypeCode is 0 and it is passed over.
        if (r.TypeCode == 0)
            continue; // the spare 49th record
        const std::string name(r.Name, strnlen(r.Name, 50));
        longest = std::max(longest, name.size());
        const bool endsUsb = name.size() >= 5 && name.compare(name.size() - 5, 5, "(USB)") == 0;
        // USBFlag is 1 exactly when the Shift-JIS name ends in "(USB)". The table has six such
        // rows, and no name is longer than 34 bytes.
        EXPECT_EQ(r.USBFlag == 1, endsUsb) << name;
        usbKinds += r.USBFlag;
    }
    EXPECT_EQ(longest, 34u);
    EXPECT_EQ(usbKinds, 6);
}

TEST(Families, CodesOutsideTheTableServeNoFamily)
{
    // These codes are gaps between, or lie outside, the table's type codes.
    for (int32_t code : {0, 11, 12, 44, 46, 48, 49, -1, -2, 51, 1009, 1011, 10000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(tp::FamilyOf(code), tp::Family::None) << code;
    }
    for (const ExpectedKind &e : kExpected)
        EXPECT_EQ(tp::IsSerial(e.family), e.usbFlag == 0) << e.typeCode;
}

TEST(PortName, OneDigitPortsByNameHigherOnesByDevicePath)
{
    struct Case { int32_t port; const char *name; };
    // Ports 0 to 9 are named plainly. Ports 10 to 255 take the "\\.\" prefix.
    const Case cases[] = {
        {0, "COM0"}, {3, "COM3"}, {9, "COM9"},
        {10, "\\\\.\\COM10"}, {12, "\\\\.\\COM12"}, {99, "\\\\.\\COM99"},
        {100, "\\\\.\\COM100"}, {255, "\\\\.\\COM255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        char name[tp::kPortNameSize];
        // Filling with 0x7F shows any byte FormPortName fails to zero after the name.
        std::memset(name, 0x7F, sizeof name);
        ASSERT_TRUE(tp::FormPortName(c.port, name));
        EXPECT_STREQ(name, c.name);
        // Zero-padded to the end of the field.
        for (size_t i = std::strlen(c.name); i < sizeof name; ++i)
            EXPECT_EQ(name[i], 0) << i;
    }
    for (int32_t port : {256, 1000, -1, -10, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(port);
        char name[tp::kPortNameSize];
        std::memset(name, 0x7F, sizeof name);
        EXPECT_FALSE(tp::FormPortName(port, name));
        // For a port outside 0..255, the call returns false and the whole field must be zeros.
        EXPECT_EQ(std::string(name, sizeof name), std::string(tp::kPortNameSize, '\0'));
    }
}

} // namespace
