// The choice of the settings folder, against a scripted system.
#include <gtest/gtest.h>

#include <vector>

#include "settings_folder.h"

using namespace lintest;

namespace {

// Returns the configured folders and records each creation request in order. Each request then
// succeeds or fails according to sharedOk or forceOk.
class ScriptedFolders : public FolderSystem {
public:
    std::wstring CommonAppDataFolder() override { return common; }
    std::wstring UserAppDataFolder() override { return user; }
    bool CreateSharedFolder(const std::wstring &path) override
    {
        calls.push_back(L"shared " + path);
        return sharedOk;
    }
    bool ForceFolder(const std::wstring &path) override
    {
        calls.push_back(L"force " + path);
        return forceOk;
    }
    std::wstring common, user;
    bool sharedOk = true, forceOk = true;
    std::vector<std::wstring> calls;
};

// The folder returned when no data folder is found or when a folder cannot be created.
const std::wstring kTool = L"C:\\Tools\\Lintest\\";

// The all-users folder is trimmed of surrounding whitespace, and the user's folder is used when it
// is blank. The maker folder is made with CreateSharedFolder, then the tool folder below it with
// ForceFolder. If the maker folder fails, ForceFolder is never called. The trailing backslash of
// the data folder is not doubled when the names are joined.
TEST(SettingsFolder, Decision)
{
    struct Case {
        const char *name;
        std::wstring common, user;
        bool sharedOk, forceOk;
        std::wstring expected;
        std::vector<std::wstring> calls;
    };
    const Case cases[] = {
        {"all-users folder", L"C:\\ProgramData", L"C:\\Users\\u\\AppData\\Roaming", true, true,
         L"C:\\ProgramData\\Kovato\\Lintest\\",
         {L"shared C:\\ProgramData\\Kovato", L"force C:\\ProgramData\\Kovato\\Lintest\\"}},
        {"trimmed, backslash not doubled", L"  C:\\Data\\ \r", L"", true, true, L"C:\\Data\\Kovato\\Lintest\\",
         {L"shared C:\\Data\\Kovato", L"force C:\\Data\\Kovato\\Lintest\\"}},
        {"no all-users folder: the user's", L" ", L"C:\\Users\\u\\AppData\\Roaming", true, true,
         L"C:\\Users\\u\\AppData\\Roaming\\Kovato\\Lintest\\",
         {L"shared C:\\Users\\u\\AppData\\Roaming\\Kovato", L"force C:\\Users\\u\\AppData\\Roaming\\Kovato\\Lintest\\"}},
        {"no data folder at all", L"", L"", true, true, kTool, {}},
        {"maker folder cannot be made", L"C:\\ProgramData", L"", false, true, kTool,
         {L"shared C:\\ProgramData\\Kovato"}},
        {"tool folder below it cannot be made", L"C:\\ProgramData", L"", true, false, kTool,
         {L"shared C:\\ProgramData\\Kovato", L"force C:\\ProgramData\\Kovato\\Lintest\\"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFolders fs;
        fs.common = c.common;
        fs.user = c.user;
        fs.sharedOk = c.sharedOk;
        fs.forceOk = c.forceOk;
        EXPECT_EQ(GetSettingsFolder(fs, kTool), c.expected);
        // The order and the count of the creation calls are checked along with the result, so an
        // extra or skipped call fails the case.
        EXPECT_EQ(fs.calls, c.calls);
    }
}

} // namespace
