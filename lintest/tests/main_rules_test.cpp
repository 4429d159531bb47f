// The main window's decisions, as tables of cases.
#include <gtest/gtest.h>

#include "main_rules.h"
#include "texts.h"

using namespace lintest;

namespace {

// Test names are ASCII or Shift-JIS bytes written as escapes; shown as bytes widened.
std::wstring Widen(std::string_view s)
{
    // Each byte becomes one wchar_t of the same value, with no code page conversion, so widened
    // text is compared by its raw byte values; "\x83" becomes L'\x83'.
    std::wstring w;
    for (unsigned char c : s)
        w += static_cast<wchar_t>(c);
    return w;
}

// Names are padded with spaces on both sides, so the list builders must trim them; code 3 gives "
// kind 3 " and the third field is always 0.
std::vector<KindInfo> Kinds(std::initializer_list<int32_t> codes)
{
    std::vector<KindInfo> kinds;
    for (int32_t c : codes)
        kinds.push_back({"  kind " + std::to_string(c) + " ", c, 0});
    return kinds;
}

// Reduces a list to its codes, so one EXPECT_EQ checks both the content and the order of the list.
std::vector<int32_t> Codes(const std::vector<DeviceItem> &items)
{
    std::vector<int32_t> codes;
    for (const DeviceItem &i : items)
        codes.push_back(i.Code);
    return codes;
}

// Three padded kinds go in. Below IP version 0x01000003 only they come out. From that version on,
// two extra rows with codes 226 and 227 are appended after them. The case one step below,
// 0x01000002, shows that the threshold itself already counts.
TEST(DeviceLists, AnalogListGetsTheVeRowsFromIpVersion0x1000003)
{
    const auto kinds = Kinds({1, 2, 3});
    struct Case {
        uint32_t ipVersion;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {0x01000002u, {1, 2, 3}},
        {0x01000003u, {1, 2, 3, 226, 227}},
        {0x01000100u, {1, 2, 3, 226, 227}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ipVersion);
        const auto items = AnalogDeviceItems(kinds, c.ipVersion);
        EXPECT_EQ(Codes(items), c.codes);
        // "  kind 1 " comes back as "kind 1": spaces are removed on both sides.
        EXPECT_EQ(items[0].Text, "kind 1") << "names are trimmed";
        // Only the lists with the two extra rows have five items; their texts are fixed byte
        // strings, compared byte for byte.
        if (items.size() == 5) {
            EXPECT_EQ(items[3].Text, "\x83\x41\x83\x43\x83\x52\x83\x80 VE-AG1");
            EXPECT_EQ(items[4].Text, "\x83\x41\x83\x43\x83\x52\x83\x80 VE-IG1");
        }
    }
}

// Code 241 is kept only when belleBox is set, and 256 to 259 only when ogw is set. Codes 211, 255,
// 260 and 270 pass in every case, and the input order is kept.
TEST(DeviceLists, OpticalListFiltersBelleBoxAndOgw)
{
    const auto kinds = Kinds({211, 241, 255, 256, 257, 258, 259, 260, 270});
    struct Case {
        bool belleBox, ogw;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {false, false, {211, 255, 260, 270}},
        {true, false, {211, 241, 255, 260, 270}},
        {false, true, {211, 255, 256, 257, 258, 259, 260, 270}},
        {true, true, {211, 241, 255, 256, 257, 258, 259, 260, 270}},
    };
    for (const Case &c : cases) {
        // The two flags are streamed as bools, so the trace reads as two digits such as "10".
        SCOPED_TRACE(testing::Message() << c.belleBox << c.ogw);
        EXPECT_EQ(Codes(OpticalDeviceItems(kinds, c.belleBox, c.ogw)), c.codes);
    }
}

// Code 2 sits at index 1 and at index 2, and the expected start index is 2. The use type picks the
// list: 0 means analog, 1 optical, and 2 leaves both at index 0. An unmatched code also gives 0.
TEST(DeviceLists, StartSelectionBySavedCode)
{
    // Telport3's list with a code twice (the last one wins) and the VE rows after it.
    const std::vector<DeviceItem> analog = {{"a", 1}, {"b", 2}, {"c", 2}, {"d", 9}, {"ve", 226}, {"vi", 227}};
    // Both flags are false, so 241 is filtered out and the list is 211, 270, 271. Saved code 271
    // is found at index 2; saved code 241 matches nothing and gives 0.
    const std::vector<DeviceItem> optical = OpticalDeviceItems(Kinds({211, 241, 270, 271}), false, false);
    struct Case {
        const char *name;
        int32_t useType, adapter;
        int analog, optical;
    };
    const Case cases[] = {
        {"analog by code, last of two", 0, 2, 2, 0},     {"analog code unknown", 0, 77, 0, 0},
        {"VE rows never preselected", 0, 226, 0, 0},     {"optical by code", 1, 271, 0, 2},
        {"saved 241 without UseBelleBox", 1, 241, 0, 0}, {"line type 2 selects none", 2, 9, 0, 0},
        {"analog code with optical type", 1, 9, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 4 is the index of the first VE row in the analog list; code 226 sits there, yet the
        // expected index is 0.
        EXPECT_EQ(AnalogStartIndex(analog, 4, c.useType, c.adapter), c.analog);
        EXPECT_EQ(OpticalStartIndex(optical, c.useType, c.adapter), c.optical);
    }
}

// The current values are the decimal texts of 0x02000009 ("33554441") and 0x01000100 ("16777472").
// In these cases use type 0 resets only on a differing or empty stored DLL text, and use type 1
// only on a differing IP text. The comparison is textual, so " 16777472" with a leading space
// counts as different.
TEST(Versions, ResetAndLabels)
{
    struct Case {
        int32_t useType;
        const char *storedDll, *storedIp;
        bool reset;
    };
    const Case cases[] = {
        {0, "33554441", "", false}, {0, "33554440", "16777472", true}, {0, "", "16777472", true},
        {1, "", "16777472", false}, {1, "33554441", "16777471", true}, {1, "33554441", " 16777472", true},
        {2, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.useType << " " << c.storedDll << " / " << c.storedIp);
        EXPECT_EQ(
            NeedsVersionReset(c.useType, VersionText(0x02000009u), VersionText(0x01000100u), c.storedDll, c.storedIp),
            c.reset);
    }
    // The result is the decimal text of the unsigned value, so 0xFF000001 gives 4278190081 and
    // never a negative number.
    EXPECT_EQ(VersionText(0x02000009u), "33554441");
    EXPECT_EQ(VersionText(0xFF000001u), "4278190081") << "unsigned";
    EXPECT_EQ(VersionLabelText(0x02000009u, 46), L":  2.0.0.9 (46)");
}

// At 0x01000100 codes 270 and 271 need no detail, while 270 one version lower (0x010000FF) does.
// Codes 272 and 211 need it in these cases, and 271 is still exempt at 0x02000000.
TEST(DetailAndVe, DetailNeedAndTheVeSwitch)
{
    struct Case {
        uint32_t ip;
        int32_t code;
        bool needed;
    };
    const Case cases[] = {{0x01000100u, 270, false}, {0x01000100u, 271, false}, {0x010000FFu, 270, true},
                          {0x01000100u, 272, true},  {0x02000000u, 211, true},  {0x02000000u, 271, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ip << " " << std::dec << c.code);
        EXPECT_EQ(DetailNeeded(c.ip, c.code), c.needed);
    }
    // A notice exists only for codes 226 and 227 from IP version 0x01000003 on. An empty optional
    // means no notice, as for 227 one version lower or for any other code.
    EXPECT_EQ(VeSwitchNotice(0x01000003u, 226),
              L"「アイコム VE-AG1」はアナログ回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  ");
    EXPECT_EQ(VeSwitchNotice(0x01000003u, 227),
              L"「アイコム VE-IG1」はINS64回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  ");
    EXPECT_FALSE(VeSwitchNotice(0x01000002u, 227));
    EXPECT_FALSE(VeSwitchNotice(0x01000100u, 2));

    // The first argument gates the check: without it nothing is missing. With it, detail counts as
    // missing when none is saved, or when it was saved under another code (221 against 211).
    EXPECT_TRUE(DetailMissing(true, false, 0, 211));
    EXPECT_TRUE(DetailMissing(true, true, 221, 211)) << "saved for another device";
    EXPECT_FALSE(DetailMissing(true, true, 211, 211));
    EXPECT_FALSE(DetailMissing(false, false, 0, 270)) << "no detail button, no check";
}

// With no extra ports the list is COM1 to COM9 plus USB, ten names, with USB last at
// kUsbPortIndex.
TEST(Ports, ListNamesAndRules)
{
    const auto names = PortNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), L"COM1");
    EXPECT_EQ(names[8], L"COM9");
    EXPECT_EQ(names.back(), L"USB");
    EXPECT_EQ(UsbPortIndex(names), kUsbPortIndex);

    // Lookup ignores case. A name that is not in the list falls back to index 0, COM1.
    EXPECT_EQ(PortIndexByName(names, "com3"), 2);
    EXPECT_EQ(PortIndexByName(names, "usb"), 9);
    EXPECT_EQ(PortIndexByName(names, "COM"), 0) << "not in the list: COM1";
    EXPECT_EQ(PortIndexByName(names, "COM10"), 0) << "a port this PC does not have: COM1";

    struct Change {
        int usb, current, start, expected;
    };
    // Traced: a USB device on COM3 (index 2) moves to USB (9). A COM device on USB goes back to
    // the start-up port 4, or to COM1 if the start-up port was USB too. A COM device on COM6
    // stays, and a USB device on USB stays.
    const Change changes[] = {{1, 2, 2, 9}, {0, 9, 4, 4}, {0, 9, 9, 0}, {0, 5, 2, 5}, {1, 9, 9, 9}};
    for (const Change &c : changes) {
        SCOPED_TRACE(testing::Message() << c.usb << c.current << c.start);
        EXPECT_EQ(PortAfterDeviceChange(c.usb, c.current, c.start, kUsbPortIndex), c.expected);
    }

    struct Check {
        int usb, port, start;
        PortCheck expected;
    };
    // For a COM device, the start-up port is accepted, another COM port is opened as a test, and
    // USB is refused. For a USB device, a COM port is refused and USB is accepted. A start-up port
    // on USB still makes COM1 a test.
    const Check checks[] = {
        {0, 2, 2, PortCheck::Accept},         {0, 3, 2, PortCheck::TestOpen}, {0, 9, 0, PortCheck::RefuseNeedsCom},
        {1, 2, 2, PortCheck::RefuseNeedsUsb}, {1, 9, 0, PortCheck::Accept},   {0, 0, 9, PortCheck::TestOpen},
    };
    for (const Check &c : checks) {
        SCOPED_TRACE(testing::Message() << c.usb << " port " << c.port << " start " << c.start);
        EXPECT_EQ(CheckAnalogPort(c.usb, c.port, c.start, kUsbPortIndex), c.expected);
    }
    // Names without a number, such as "USB" and "COM", give 0. The device path prefix is added
    // whatever the number of digits.
    EXPECT_EQ(PortNumberOf(L"COM3"), 3);
    EXPECT_EQ(PortNumberOf(L"USB"), 0);
    EXPECT_EQ(PortNumberOf(L"COM"), 0);
    EXPECT_EQ(PortDevicePath(L"COM3"), L"\\\\.\\COM3");
    EXPECT_EQ(PortDevicePath(L"COM12"), L"\\\\.\\COM12");
}

// Names as the serial device map may hold them: what counts as a port and its number.
TEST(Ports, PortNumberOfADeviceMapName)
{
    // Accepted: an optional "\\.\" prefix, COM in any case, then 1 to 255 with no leading zero and
    // nothing after the digits. Everything else gives 0, including the "\\?\" prefix. Both
    // functions are checked to agree on every name.
    const struct {
        const wchar_t *name;
        int number;
    } cases[] = {
        {L"COM12", 12},     {L"\\\\.\\COM15", 15}, {L"COM3", 3},    {L"com20", 20},   {L"Com255", 255},
        {L"COM1", 1},       {L"COM256", 0},        {L"COM1000", 0}, {L"COM0", 0},     {L"COM012", 0},
        {L"COM", 0},        {L"", 0},              {L"COM1a", 0},   {L"COM 12", 0},   {L"LPT1", 0},
        {L"USB", 0},        {L"\\Device\\Serial0", 0}, {L"COM-3", 0}, {L"\\\\.\\", 0}, {L"XCOM12", 0},
        {L"\\\\?\\COM12", 0},
    };
    for (const auto &c : cases) {
        // Wide names cannot be streamed directly, so the trace shows the case's index, taken by
        // pointer difference.
        SCOPED_TRACE(testing::Message() << "name #" << (&c - cases));
        EXPECT_EQ(ComPortNumber(c.name), c.number);
        EXPECT_EQ(PortNumberOf(c.name), c.number);
    }
}

// The list from what the device map holds: ports 10..255 after COM9, ascending, once
// each, before "USB"; the rules treat them like COM1..COM9.
TEST(Ports, PortsAboveNineFromTheDeviceMap)
{
    // Only valid numbers above 9 are kept, ascending and once each. In the mixed case "com12" and
    // "COM12" give one 12; COM3, "junk" and COM256 are dropped; the prefixed COM15 counts.
    const struct {
        std::vector<std::wstring> found;
        std::vector<int> extra;
    } cases[] = {
        {{}, {}},
        {{L"COM3"}, {}},
        {{L"COM12"}, {12}},
        {{L"COM20", L"COM3", L"\\\\.\\COM15", L"com12", L"COM12", L"junk", L"COM256", L"COM10"}, {10, 12, 15, 20}},
        {{L"COM255", L"COM100", L"COM99"}, {99, 100, 255}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        EXPECT_EQ(ExtraComPorts(c.found), c.extra);
    }

    // Extra ports go between COM9 and USB, which moves USB from index 9 to index 11.
    const auto names = PortNames({12, 20});
    const std::vector<std::wstring> expected = {L"COM1", L"COM2", L"COM3",  L"COM4",  L"COM5", L"COM6",
                                                L"COM7", L"COM8", L"COM9",  L"COM12", L"COM20", L"USB"};
    EXPECT_EQ(names, expected);
    const int usb = UsbPortIndex(names);
    EXPECT_EQ(usb, 11);
    // Lookup still ignores case on the extra names; COM12 is at index 9.
    EXPECT_EQ(PortIndexByName(names, "com12"), 9);
    EXPECT_EQ(PortIndexByName(names, "COM20"), 10);
    EXPECT_EQ(PortIndexByName(names, "usb"), 11);
    EXPECT_EQ(PortIndexByName(names, "COM15"), 0) << "a port this PC does not have now: COM1";
    EXPECT_EQ(PortNumberOf(names[9]), 12);

    // The rules take the USB index as an argument, so index 9 now means COM12 and not USB. A COM
    // device on USB returns to start-up port 9, or to COM1 when the start-up port is USB.
    EXPECT_EQ(PortAfterDeviceChange(1, 9, 0, usb), 11) << "USB device";
    EXPECT_EQ(PortAfterDeviceChange(0, 10, 0, usb), 10) << "COM20 stays";
    EXPECT_EQ(PortAfterDeviceChange(0, 11, 9, usb), 9) << "back to the start-up COM12";
    EXPECT_EQ(PortAfterDeviceChange(0, 11, 11, usb), 0);
    // COM20 (index 10) is not the start-up port, so it is opened as a test.
    EXPECT_EQ(CheckAnalogPort(0, 10, 0, usb), PortCheck::TestOpen);
    EXPECT_EQ(CheckAnalogPort(0, 9, 9, usb), PortCheck::Accept);
    EXPECT_EQ(CheckAnalogPort(0, 11, 0, usb), PortCheck::RefuseNeedsCom);
    EXPECT_EQ(CheckAnalogPort(1, 10, 0, usb), PortCheck::RefuseNeedsUsb);
    EXPECT_EQ(CheckAnalogPort(1, 11, 0, usb), PortCheck::Accept);
}

// OpenLineEx is chosen only when the flag is set and the stored text is a plain decimal of at
// least 33554439 (0x02000007); "33554438" falls below it. Empty, dotted, hex, signed and
// overflowing texts all lead to OpenLine.
TEST(OpenLine, OpenCallByNewFuncAndStoredVersion)
{
    struct Case {
        bool newFunc;
        const char *dll;
        OpenCall expected;
    };
    const Case cases[] = {
        {false, "33554441", OpenCall::OpenLine}, {true, "33554439", OpenCall::OpenLineEx},
        {true, "33554438", OpenCall::OpenLine},  {true, "33554441", OpenCall::OpenLineEx},
        {true, "", OpenCall::OpenLine},          {true, "2.0.0.9", OpenCall::OpenLine},
        {true, "0x2000009", OpenCall::OpenLine}, {true, "99999999999999", OpenCall::OpenLine},
        {true, "-33554441", OpenCall::OpenLine},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.newFunc << " '" << c.dll << "'");
        EXPECT_EQ(ChooseOpenCall(c.newFunc, c.dll), c.expected);
    }
}

// Code 0 gives no message. Code 1 gives the port text with a warning icon, and code 31 the driver
// text with the device name inserted. Every other tested code, negative included, gets the port
// text with an error icon.
TEST(OpenLine, FailureMessages)
{
    EXPECT_FALSE(OpenFailureMessage(0, L"x"));
    const auto one = OpenFailureMessage(1, L"x");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Text, L"通信ポートがオープンできません  ");
    EXPECT_EQ(one->Icon, OpenFailure::Icon::Warning);
    const auto usb = OpenFailureMessage(31, L"USB機器");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->Text, L"「USB機器」用のUSBドライバーが  \r\n正しくセットアップされていないようです  \r\n\r\n"
                         L"ドライバーをセットアップしてください  ");
    for (int32_t code : {2, 5, 10, 12, -1}) {
        SCOPED_TRACE(code);
        const auto other = OpenFailureMessage(code, L"x");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->Text, L"通信ポートがオープンできません  ");
        EXPECT_EQ(other->Icon, OpenFailure::Icon::Error);
    }
}

// The first file has padded Host and set values in both sections; the second has an empty User and
// a Password of spaces only. The expectations compare the eight rows one by one, so a wrong row
// names itself in the failure.
TEST(Summary, RowsByLineAndDeviceCode)
{
    const auto ini = sjis_ini::IniFile::Parse("[IPPBX]\r\nHost= 10.0.0.2 \r\nUser=201\r\nPassword=secret\r\n"
                                              "Telno=0312345678\r\n[SIP]\r\nFrom=301\r\n");
    const auto empty = sjis_ini::IniFile::Parse("[IPPBX]\r\nHost=10.0.0.3\r\nUser=\r\nPassword=  \r\n");
    struct Case {
        int32_t line, code;
        const sjis_ini::IniFile *ini;
        SummaryRows rows;
    };
    // This placeholder is shown for Telno and From when they are blank, for some device codes
    // only.
    const std::wstring n = L"(設定なし)";
    const Case cases[] = {
        {0, 211, &ini, {L"アナログ/INS64回線", L"analog", L"COM3", L"-", L"-", L"-", L"-", L"-"}},
        {2, 211, &ini, {L"使用しない", L"analog", L"COM3", L"-", L"-", L"-", L"-", L"-"}},
        {7, 211, &ini, {L"アナログ/INS64回線", L"analog", L"COM3", L"-", L"-", L"-", L"-", L"-"}},
        {1, 211, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"301", L"-", L"0312345678", L"-"}},
        {1, 221, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"201", L"******", L"-", L"-"}},
        {1, 230, &empty, {L"光回線", L"optical", L"-", L"10.0.0.3", L"", L"", L"-", L"-"}},
        {1, 241, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"201", L"******", L"0312345678", L"301"}},
        {1, 241, &empty, {L"光回線", L"optical", L"-", L"10.0.0.3", L"", L"", n, n}},
        {1, 250, &empty, {L"光回線", L"optical", L"-", L"10.0.0.3", L"-", L"-", n, L"-"}},
        {1, 261, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"-", L"-", L"0312345678", L"-"}},
        {1, 299, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"-", L"-", L"0312345678", L"-"}},
        {1, 270, &ini, {L"光回線", L"optical", L"-", L"-", L"-", L"-", L"-", L"-"}},
        {1, 271, &empty, {L"光回線", L"optical", L"-", L"-", L"-", L"-", L"-", L"-"}},
        {1, 280, &ini, {L"光回線", L"optical", L"-", L"10.0.0.2", L"201", L"******", L"0312345678", L"301"}},
        {1, 212, &empty, {L"光回線", L"optical", L"-", L"10.0.0.3", n, n, n, n}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " code " << c.code);
        // Widen is passed as the byte-to-wide converter, so INI values come out as widened bytes.
        const SummaryRows r = SettingsSummary(c.line, L"analog", L"COM3", L"optical", c.code, *c.ini, Widen);
        EXPECT_EQ(r.State, c.rows.State);
        EXPECT_EQ(r.Adapter, c.rows.Adapter);
        EXPECT_EQ(r.Port, c.rows.Port);
        EXPECT_EQ(r.Host, c.rows.Host);
        EXPECT_EQ(r.User, c.rows.User);
        EXPECT_EQ(r.Password, c.rows.Password);
        EXPECT_EQ(r.Telno, c.rows.Telno);
        EXPECT_EQ(r.From, c.rows.From);
    }
}

// Spaces are trimmed and at most 11 bytes are kept. Sixteen digits give the first 11; a
// twelve-byte text ending in a two-byte character keeps 10 bytes; a two-byte character that ends
// exactly at byte 11 is kept.
TEST(Notifications, CallerTextAndMessages)
{
    struct Case {
        std::string in, shown;
    };
    const Case cases[] = {
        {"0312345678", "0312345678"},
        {"0901234567890123", "09012345678"}, // 16 digits: the first 11
        {"P", "P"},
        {"  0312 ", "0312"},
        // ten digits and a double-byte character across bytes 11 and 12: the
        // character is left out whole, never halved
        {"0123456789\x83\x5C", "0123456789"},
        {"012345678\x83\x5C"
         "9",
         "012345678\x83\x5C"},
        // half-width katakana are single bytes
        {"\xCB\xC2\xB3\xC1", "\xCB\xC2\xB3\xC1"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ShownCallerText(c.in), c.shown);
    }

    // Of these codes only 1 is not shown; 0 and 199 are.
    EXPECT_FALSE(LineErrorShown(1));
    EXPECT_TRUE(LineErrorShown(199));
    EXPECT_TRUE(LineErrorShown(0));
    const std::wstring restart = L"\r\n\r\nこのままでは正常に動作しない可能性があります  \r\n"
                                 L"トリカモ 接続テストツールを終了後、Windowsを再起動してください  ";
    const std::wstring environment =
        L"\r\n\r\nこのままでは正常に動作しない可能性があります  \r\n"
        L"トリカモ 接続テストツールの動作環境や\r\n使用している機器類の動作状況を確認してください  ";
    // The text is the code, CRLF, the given text, then one of two endings. In these cases 200 gets
    // the environment ending, while 199 and -5 get the restart ending.
    EXPECT_EQ(LineErrorMessage(200, L"障害"), L"200\r\n障害" + environment);
    EXPECT_EQ(LineErrorMessage(199, L"障害"), L"199\r\n障害" + restart);
    EXPECT_EQ(LineErrorMessage(-5, L""), L"-5\r\n" + restart) << "signed comparison";
    EXPECT_EQ(LineInfoMessage(7, L"情報"), L"7\r\n情報");

    EXPECT_STREQ(StatePanel(LineStateView::Waiting).Text, L"着信待機中");
    EXPECT_EQ(StatePanel(LineStateView::Waiting).Colour, 0xC0DCC0u);
    EXPECT_STREQ(StatePanel(LineStateView::NumberReceived).Text, L"電話番号取得成功");
    EXPECT_EQ(StatePanel(LineStateView::NumberReceived).Colour, 0xF0CAA6u);
    EXPECT_STREQ(StatePanel(LineStateView::Failed).Text, L"接続失敗または電話番号取得失敗");
    EXPECT_EQ(StatePanel(LineStateView::Failed).Colour, 0x00FFFFu);
}

// After trimming, the single letters P, C, O, S and $ map to fixed texts. Anything else goes
// through the 11-byte cut and is widened, including lower-case "p", "PP" and "P1": "0312345678901"
// gives "03123456789".
TEST(MainRules, NumberBoxShowsReasonLettersByTheirMeaning)
{
    // The lambda wraps Widen so it can be passed as the converter argument.
    const auto widen = [](std::string_view bytes) { return Widen(bytes); };
    const struct {
        const char *caller;
        const wchar_t *shown;
    } cases[] = {
        {"P", L"非通知"},        {"C", L"公衆電話"},      {"O", L"表示圏外"},     {"S", L"表示不可"},
        {"$", L"番号なし着信"},  {" P ", L"非通知"},      {"09012345678", L"09012345678"},
        {"0312345678901", L"03123456789"}, {"PP", L"PP"}, {"p", L"p"},           {"P1", L"P1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caller);
        EXPECT_EQ(CallerDisplayText(c.caller, widen), c.shown);
    }
}

} // namespace
