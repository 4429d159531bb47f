// The script file of the Telport3ip simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim_config.h"

using namespace ipline_sim;

namespace {

TEST(SimulatorScript, StepsAndSettings)
{
    // Step3 has no commas and is dropped. Step5 is absent, so Step6 is never reached. Step2's text
    // keeps its inner comma, and Step4 ends in a comma with nothing after it, which gives an empty
    // text.
    const SimConfig c = ParseSimConfig("[Simulator]\r\nVersion=0x01000003\r\nOpenResult=31\r\nCloseResult=0\r\n"
                                       "Repeat=1\r\n[Script]\r\nStep1=100,Caller,12,0312345678\r\n"
                                       "Step2=0,info,5,表示, 二つ目\r\nStep3=broken\r\nStep4=5,1729,-1,\r\n"
                                       "Step6=1,Caller,12,never read\r\n");
    EXPECT_EQ(c.version, 0x01000003u);
    EXPECT_EQ(c.openResult, 31);
    EXPECT_EQ(c.closeResult, 0);
    EXPECT_TRUE(c.repeat);
    ASSERT_EQ(c.script.size(), 3u) << "the broken step is skipped; Step5 is missing, so reading stops";
    struct Expected {
        uint32_t delay, message;
        int32_t code;
        const char *text;
    };
    // The second step is written "info" in lower case, so a match here shows that names are
    // compared without regard to case; 1729 passes through as a raw message number.
    const Expected expected[] = {{100, WM_CALLERNUMBER, 12, "0312345678"},
                                 {0, WM_LINEINFO, 5, "表示, 二つ目"},
                                 {5, 1729, -1, ""}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.script[i].delayMs, expected[i].delay);
        EXPECT_EQ(c.script[i].message, expected[i].message);
        EXPECT_EQ(c.script[i].code, expected[i].code);
        EXPECT_EQ(c.script[i].text, expected[i].text);
    }
}

TEST(SimulatorScript, MissingOrJunkFileGivesDefaults)
{
    // Both an empty file and bytes that give no usable section or value must fall back to every
    // default.
    for (const char *file : {"", "\x81\x81\xFF garbage [Simulator\r\nVersion=zz"}) {
        SCOPED_TRACE(file);
        const SimConfig c = ParseSimConfig(file);
        EXPECT_EQ(c.version, kDefaultVersion);
        EXPECT_EQ(c.openResult, 0);
        EXPECT_EQ(c.closeResult, 1);
        EXPECT_FALSE(c.repeat);
        EXPECT_TRUE(c.script.empty());
    }
}

TEST(SimulatorScript, BadSteps)
{
    // Each string breaks one rule: empty, only three fields, negative delay, non-numeric delay,
    // unknown message name, non-numeric code.
    for (const char *step : {"", "1,Caller,12", "-1,Caller,12,x", "x,Caller,12,x", "1,Ring,12,x", "1,Caller,z,x"}) {
        SCOPED_TRACE(step);
        ScriptStep s;
        // A sentinel that a failed parse must not overwrite.
        s.code = 4242;
        EXPECT_FALSE(ParseScriptStep(step, s));
        EXPECT_EQ(s.code, 4242) << "a failed parse leaves the step alone";
    }
}

TEST(SimulatorScript, KindsTableHoldsTheIpCodesWithShortNames)
{
    // The count of kKinds rows.
    ASSERT_EQ(IpKindCount(), 27u);
    std::vector<TKindRecord> records(IpKindCount());
    // Filling the buffer first with 0x00 and then with 0xFF shows that FillIpKindRecords itself
    // clears every field and terminates every name, whatever the buffer held.
    for (unsigned char fill : {0x00, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(fill));
        memset(records.data(), fill, records.size() * sizeof(TKindRecord));
        FillIpKindRecords(records.data(), records.size());
        for (const TKindRecord &r : records) {
            SCOPED_TRACE(r.TypeCode);
            EXPECT_EQ(r.Name[sizeof r.Name - 1], '\0');
            EXPECT_EQ(r.Reserved[0], 0);
            EXPECT_EQ(r.Reserved[1], 0);
            EXPECT_EQ(r.HistoryCount, 0);
            EXPECT_EQ(r.DialFlags, 0);
            EXPECT_EQ(r.USBFlag, 0);
        }
    }
}

TEST(SimulatorIpSettings, ScriptTextsShowTheSettings)
{
    ipline::IpLineSettings s;
    s.Host = "192.168.1.20";
    s.User = "201";
    s.Password = "secret";
    s.Telno = "03";
    s.From = "";
    EXPECT_EQ(ExpandSettings("接続先 {Host} 内線{User} 番号{Telno} 発信{From}.", s),
              "接続先 192.168.1.20 内線201 番号03 発信.");
    // "{Password}" is not among the replaced names, and "{Host" lacks its closing brace, so both
    // are copied as written.
    EXPECT_EQ(ExpandSettings("{Password}{Host", s), "{Password}{Host") << "the password is never shown";
    // A trail byte 0x7B inside a double-byte character is no brace.
    EXPECT_EQ(ExpandSettings("\x81\x7BHost}", s), "\x81\x7BHost}");
}

TEST(SimulatorIpSettings, ScriptCanRequireSettings)
{
    // Nondefault values for both keys, then an empty file to check their defaults of false and 2.
    const SimConfig c = ParseSimConfig("[Simulator]\r\nRequireSettings=1\r\nMissingSettingsResult=200\r\n");
    EXPECT_TRUE(c.requireSettings);
    EXPECT_EQ(c.missingSettingsResult, 200);
    const SimConfig d = ParseSimConfig("");
    EXPECT_FALSE(d.requireSettings);
    EXPECT_EQ(d.missingSettingsResult, 2);
}

} // namespace
