// "Telport3ip.ini" as the IP-line library reads it: the keys, what each device needs
// before an open, and where the file is looked for. Narrow literals here are Shift-JIS.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ip_settings.h"

using namespace ipline;

namespace {

std::string Fixture(const char *name)
{
    std::ifstream in(std::string(LINTEST_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(IpSettings, ReadsWhatTheDetailDialogWrites)
{
    // The same bytes the tool's save produces for the BelleBox page.
    const IpLineSettings s = ParseIpSettings(Fixture("ip_page3_new.ini"));
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.Host, "192.168.1.20");
    EXPECT_EQ(s.User, "201");
    EXPECT_EQ(s.Password, "ｱｲｳabc");
    EXPECT_EQ(s.Telno, "0311112222,0333334444");
    EXPECT_EQ(s.From, "202");
    EXPECT_FALSE(IpLineSettings().found);
}

TEST(IpSettings, WhatEachDeviceNeeds)
{
    IpLineSettings full;
    full.Host = "192.168.1.1";
    full.User = "201";
    full.Password = "pw";
    full.Telno = "0312345678";
    full.From = "101";
    struct Case {
        int32_t code;
        const char *emptied; // the key cleared
        const char *missing; // what the check reports (null: nothing)
    };
    const Case cases[] = {
        {211, "Host", "Host"},         {211, "From", "From"}, {211, "Telno", "Telno"},    {211, "User", nullptr},
        {221, "User", "User"},         {228, "User", "User"}, {226, "Password", nullptr}, {229, "User", nullptr},
        {241, "Password", "Password"}, {241, "User", "User"}, {241, "Telno", nullptr},    {241, "From", nullptr},
        {250, "Telno", nullptr},       {261, "Host", "Host"}, {299, "Telno", nullptr},    {270, "Host", "Host"},
        {230, "From", nullptr},        {230, "Host", "Host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " without " + c.emptied);
        EXPECT_EQ(MissingIpSetting(c.code, full), nullptr);
        IpLineSettings s = full;
        const std::string key = c.emptied;
        (key == "Host"       ? s.Host
         : key == "User"     ? s.User
         : key == "Password" ? s.Password
         : key == "Telno"    ? s.Telno
                             : s.From)
            .clear();
        const char *missing = MissingIpSetting(c.code, s);
        if (c.missing)
            EXPECT_STREQ(missing, c.missing);
        else
            EXPECT_EQ(missing, nullptr);
    }
    // No file at all: nothing to open with.
    EXPECT_STREQ(MissingIpSetting(299, IpLineSettings()), "Host");
}

TEST(IpSettings, PlacesInOrder)
{
    const std::vector<std::wstring> expected = {L"C:\\ProgramData\\Kovato\\Lintest\\",
                                                L"C:\\Users\\u\\AppData\\Roaming\\Kovato\\Lintest\\", L"C:\\tool\\"};
    EXPECT_EQ(IpSettingsCandidates(L"C:\\ProgramData", L"C:\\Users\\u\\AppData\\Roaming\\", L"C:\\tool\\"), expected);
    EXPECT_EQ(IpSettingsCandidates(L"", L"  ", L"C:\\tool"), std::vector<std::wstring>{L"C:\\tool\\"});
}

} // namespace
