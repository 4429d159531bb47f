/*
 * Checks the IP line's pure helpers without a socket or host window: the device-kind table, the
 * version constant, validation of the line settings, the notice texts, and parsing of the tuning
 * text.
 */
#include "ip_line.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ipline {
namespace {

TEST(IpKinds, OnlyHandsetRegistrationDevicesAreListed)
{
    ASSERT_GT(IpKindCount(), 0u);
    std::vector<TKindRecord> records(IpKindCount());
    // The records are prefilled with all-zero and then all-0xFF bytes, so any field FillIpKinds
    // leaves unwritten shows up as a failure in one of the two passes.
    for (unsigned char fill : {0x00, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(fill));
        std::memset(records.data(), fill, records.size() * sizeof(TKindRecord));
        FillIpKinds(records.data(), records.size());
        bool saw226 = false, saw227 = false;
        for (const TKindRecord &r : records) {
            EXPECT_TRUE(IsHandsetRegistration(r.TypeCode)) << r.TypeCode;
            EXPECT_EQ(r.Name[sizeof r.Name - 1], '\0');
            EXPECT_GT(std::strlen(r.Name), 0u);
            EXPECT_EQ(r.Reserved[0] | r.Reserved[1], 0);
            EXPECT_EQ(r.HistoryCount, 0);
            EXPECT_EQ(r.DialFlags, 0);
            EXPECT_EQ(r.USBFlag, 0);
            saw226 |= r.TypeCode == 226;
            saw227 |= r.TypeCode == 227;
        }
        // Both type codes 226 and 227 must appear, and the table may list no other kind of device;
        // 220, 229 and 211 are shown below to be outside that kind.
        EXPECT_TRUE(saw226 && saw227);
    }
    EXPECT_FALSE(IsHandsetRegistration(220));
    EXPECT_FALSE(IsHandsetRegistration(229));
    EXPECT_FALSE(IsHandsetRegistration(211));
}

TEST(IpLineVersion, SwitchesTheToolsNewerBranches) { EXPECT_GE(kIpLineVersion, 0x01000100u); }

TEST(CheckLineSettings, Table)
{
    const struct {
        bool found;
        const char *host, *user, *password;
        int32_t result;
        uint32_t ip;
    } cases[] = {
        {true, "192.168.1.1", "201", "secret", TP_OPEN_OK, 0xC0A80101u},
        {true, "127.0.0.1", "0312345678", "", TP_OPEN_OK, 0x7F000001u},
        {false, "192.168.1.1", "201", "x", kOpenNoSettingsFile, 0},
        {true, "", "201", "x", kOpenBadHost, 0},
        {true, "192.168.01.1", "201", "x", kOpenBadHost, 0},
        {true, "192.168.1", "201", "x", kOpenBadHost, 0},
        {true, "192.168.1.1.", "201", "x", kOpenBadHost, 0},
        {true, "192.168.1.256", "201", "x", kOpenBadHost, 0},
        {true, "0.0.0.0", "201", "x", kOpenBadHost, 0},
        {true, "255.255.255.255", "201", "x", kOpenBadHost, 0},
        {true, "gw.example", "201", "x", kOpenBadHost, 0},
        {true, "192.168.1.1", "", "x", kOpenBadUser, 0},
        {true, "192.168.1.1", "20 1", "x", kOpenBadUser, 0},
        {true, "192.168.1.1", "201\r\nX: y", "x", kOpenBadUser, 0},
        {true, "192.168.1.1", "201@evil", "x", kOpenBadUser, 0},
        {true, "192.168.1.1", "<201>", "x", kOpenBadUser, 0},
        {true, "192.168.1.1", "201", "pass\tword", kOpenBadPassword, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " / " + c.user);
        uint32_t ip = 0;
        EXPECT_EQ(CheckLineSettings(c.found, c.host, c.user, c.password, ip), c.result);
        // The address is checked only on success; the table leaves its value unspecified when the
        // settings are refused.
        if (c.result == TP_OPEN_OK) {
            EXPECT_EQ(ip, c.ip);
        }
    }
}

// Every code has a text. The registered notice names the user, and the rejected notice names the
// status, 503 here.
TEST(NoticeText, EveryCodeHasAText)
{
    for (int32_t code : {kInfoRegistered, kErrorNoAnswer, kErrorRefused, kErrorLost, kErrorRejected}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(NoticeText(code, "201", 503).empty());
    }
    EXPECT_NE(NoticeText(kInfoRegistered, "201").find("201"), std::string::npos);
    EXPECT_NE(NoticeText(kErrorRejected, "", 503).find("503"), std::string::npos);
}

// The defaults are port 5060, local port 0 and expires 3600. Section and key names match
// regardless of case. Out-of-range values (port 0, local port 70000, expires 10) fall back to the
// defaults, and keys outside the SIP section are ignored.
TEST(ParseLineTuning, DefaultsAndBounds)
{
    const struct {
        const char *text;
        uint16_t port, local;
        uint32_t expires;
    } cases[] = {
        {"", 5060, 0, 3600},
        {"[SIP]\r\nPort=5080\r\nLocalPort=5062\r\nExpires=600\r\n", 5080, 5062, 600},
        {"[sip]\r\nport=0\r\nlocalport=70000\r\nexpires=10\r\n", 5060, 0, 3600},
        {"[Other]\r\nPort=5080\r\n", 5060, 0, 3600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const LineTuning t = ParseLineTuning(c.text);
        EXPECT_EQ(t.registrarPort, c.port);
        EXPECT_EQ(t.localPort, c.local);
        EXPECT_EQ(t.expires, c.expires);
    }
}

} // namespace
} // namespace ipline
