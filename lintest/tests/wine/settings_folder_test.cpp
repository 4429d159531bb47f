// The settings folder and the settings file on a real (Wine) system.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "app.h"
#include "settings_folder_win.h"
#include "win_files.h"
#include "wine_helpers.h"

namespace {

// Returns the common application data folder with a trailing backslash, so folder names can be
// appended directly.
std::wstring CommonAppData() { return lintest::ShellFolder(CSIDL_COMMON_APPDATA) + L"\\"; }

// Each test starts without the maker folder and leaves none behind.
class SettingsFolderTest : public ::testing::Test {
protected:
    // Removes any Kovato folder left by an earlier run and asserts that it is gone. Each test then
    // builds the exact state it needs from nothing.
    void SetUp() override
    {
        maker_ = CommonAppData() + L"Kovato";
        wt::RemoveTree(maker_);
        ASSERT_EQ(GetFileAttributesW(maker_.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    void TearDown() override { wt::RemoveTree(maker_); }
    // Full path of the Kovato folder under common application data, with no trailing backslash.
    // The tests create, block or expect this folder.
    std::wstring maker_;
    // Scratch folder passed as the tool folder. FindSettingsFolder returns this path whenever the
    // Kovato path cannot hold the settings folder.
    wt::ScratchFolder tool_;
};

// Checks the ACL that SharedFolderAcl builds. It must hold exactly one access-allowed entry,
// inherited by both files and subfolders, that grants GENERIC_ALL to the Everyone SID.
TEST(SharedFolderAcl, OneInheritedFullAccessEntryForEveryone)
{
    std::vector<unsigned char> buffer = lintest::SharedFolderAcl();
    // An empty buffer is how SharedFolderAcl reports failure, so every later check would be
    // reading nothing.
    ASSERT_FALSE(buffer.empty()) << "AddAccessAllowedAceEx is found in advapi32.dll";
    PACL acl = reinterpret_cast<PACL>(buffer.data());
    ASSERT_TRUE(IsValidAcl(acl));
    EXPECT_EQ(acl->AclRevision, ACL_REVISION);
    ASSERT_EQ(acl->AceCount, 1);
    ACCESS_ALLOWED_ACE *ace = nullptr;
    ASSERT_TRUE(GetAce(acl, 0, reinterpret_cast<void **>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(ace->Mask, static_cast<DWORD>(GENERIC_ALL));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // Builds the Everyone SID (world authority, one sub-authority) to compare against the entry's
    // SID. The EXPECT failures above do not return early, so FreeSid still runs.
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&ace->SidStart), everyone));
    FreeSid(everyone);
}

// Wine on these machines does not keep a folder's access list (it reports one made
// from the Unix permissions), so the folder tests look at the paths only.
TEST_F(SettingsFolderTest, CreatedUnderCommonAppDataAndHoldsTheSettingsFile)
{
    // Kovato is absent at the start, so FindSettingsFolder must create Kovato\Lintest itself and
    // return it with a trailing backslash.
    const std::wstring folder = lintest::FindSettingsFolder(tool_.Path());
    EXPECT_EQ(folder, maker_ + L"\\Lintest\\");
    EXPECT_TRUE(lintest::FolderExists(folder));

    // The settings file lands there, written through a temporary file and replaced.
    lintest::Win32FileOps files;
    const std::wstring ini = folder + L"Lintest.ini";
    lintest::IniFile settings;
    // Saving twice makes the second save replace an existing file rather than only create one. The
    // final bytes must show just the second value, with CRLF line ends.
    settings.WriteInteger("COMMON", "UseType", 1);
    ASSERT_TRUE(lintest::SaveIniFile(files, ini, settings));
    settings.WriteInteger("COMMON", "UseType", 2);
    ASSERT_TRUE(lintest::SaveIniFile(files, ini, settings));
    EXPECT_EQ(wt::ReadBytes(ini), "[COMMON]\r\nUseType=2\r\n");
    // The temporary file is the ini path plus ".tmp", and none may be left after a successful
    // save.
    EXPECT_EQ(GetFileAttributesW((ini + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lintest::LoadIniFile(files, ini).ReadInteger("COMMON", "UseType", 0), 2);
}

TEST_F(SettingsFolderTest, FileNamedKovatoInTheWayGivesTheToolFolder)
{
    // A plain file named Kovato blocks the folder. The search falls back to the tool folder and
    // leaves that file's bytes untouched.
    ASSERT_TRUE(wt::WriteBytes(maker_, "not a folder"));
    EXPECT_EQ(lintest::FindSettingsFolder(tool_.Path()), tool_.Path());
    EXPECT_EQ(wt::ReadBytes(maker_), "not a folder");
}

TEST_F(SettingsFolderTest, FileNamedLintestInTheWayGivesTheToolFolder)
{
    // Here Kovato is a real folder, but Lintest inside it is a file, which must also give the tool
    // folder.
    ASSERT_TRUE(CreateDirectoryW(maker_.c_str(), nullptr));
    ASSERT_TRUE(wt::WriteBytes(maker_ + L"\\Lintest", "not a folder"));
    EXPECT_EQ(lintest::FindSettingsFolder(tool_.Path()), tool_.Path());
}

TEST_F(SettingsFolderTest, ExistingMakerFolderIsUsedAsItIs)
{
    ASSERT_TRUE(CreateDirectoryW(maker_.c_str(), nullptr));
    // A file already in the Kovato folder must survive FindSettingsFolder creating Lintest beside
    // it.
    ASSERT_TRUE(wt::WriteBytes(maker_ + L"\\other.txt", "kept"));
    EXPECT_EQ(lintest::FindSettingsFolder(tool_.Path()), maker_ + L"\\Lintest\\");
    EXPECT_EQ(wt::ReadBytes(maker_ + L"\\other.txt"), "kept");
}

TEST(SettingsFile, FailedReplaceKeepsTheOldFile)
{
    wt::ScratchFolder folder;
    const std::wstring ini = folder.Path() + L"Lintest.ini";
    ASSERT_TRUE(wt::WriteBytes(ini, "[COMMON]\r\nUseType=1\r\n"));
    // A folder where the temporary file would go makes the write fail.
    ASSERT_TRUE(CreateDirectoryW((ini + L".tmp").c_str(), nullptr));
    lintest::Win32FileOps files;
    // The value is changed so that a save which wrongly went through would show up as changed
    // bytes in the check below.
    lintest::IniFile settings = lintest::LoadIniFile(files, ini);
    settings.WriteInteger("COMMON", "UseType", 0);
    EXPECT_FALSE(lintest::SaveIniFile(files, ini, settings));
    EXPECT_EQ(wt::ReadBytes(ini), "[COMMON]\r\nUseType=1\r\n");
}

// Only "no such file or folder" lets an update start from an empty file; every other
// failure keeps the file as it is.
TEST(SettingsFile, ReadTellsAMissingFileFromOneThatCannotBeRead)
{
    wt::ScratchFolder folder;
    const std::wstring ini = folder.Path() + L"Lintest.ini";
    ASSERT_TRUE(wt::WriteBytes(ini, "[COMMON]\r\nUseType=1\r\n"));
    ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"folder.ini").c_str(), nullptr));
    // limit is the largest size ReadAll accepts. holdWithoutSharing opens the file first with
    // share mode 0, so that any other open fails.
    struct Case {
        const char *name;
        std::wstring path;
        std::size_t limit;
        bool holdWithoutSharing;
        lintest::ReadResult result;
        std::string bytes;
    };
    // The stored file is 21 bytes, so a limit of 100 reads it and a limit of 10 gives Failed. A
    // missing file or a missing parent folder both count as Missing.
    const Case cases[] = {
        {"present", ini, 100, false, lintest::ReadResult::Read, "[COMMON]\r\nUseType=1\r\n"},
        {"no such file", folder.Path() + L"missing.ini", 100, false, lintest::ReadResult::Missing, ""},
        {"no such folder", folder.Path() + L"gone\\Lintest.ini", 100, false, lintest::ReadResult::Missing, ""},
        {"held without read sharing", ini, 100, true, lintest::ReadResult::Failed, ""},
        {"larger than the limit", ini, 10, false, lintest::ReadResult::Failed, ""},
        {"a folder of that name", folder.Path() + L"folder.ini", 100, false, lintest::ReadResult::Failed, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.holdWithoutSharing) {
            // Share mode 0 makes ReadAll's open fail even though the file exists, which must be
            // reported as Failed and not as Missing.
            held = CreateFileW(c.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        lintest::Win32FileOps files;
        // Filled beforehand so the check below proves ReadAll clears the output in every case,
        // failures included.
        std::string bytes = "left over";
        EXPECT_EQ(files.ReadAll(c.path, c.limit, bytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

TEST(SettingsFile, UnreadableContentGivesDefaults)
{
    wt::ScratchFolder folder;
    const std::wstring ini = folder.Path() + L"Lintest.ini";
    // 1 MiB of 0x81 bytes, then a null byte and a section whose value is not a number. The
    // explicit length 24 keeps the embedded null, where the char pointer constructor would stop.
    std::string junk(1 << 20, '\x81');
    junk += std::string("\0\r\n[COMMON]\r\nUseType=\xFF\r\n", 24);
    ASSERT_TRUE(wt::WriteBytes(ini, junk));
    lintest::Win32FileOps files;
    lintest::LintestSettings s;
    // Both key tables are read from the unreadable file, and the settings must keep their
    // defaults: UseType 0 and Port COM1.
    lintest::ReadSettings(lintest::LoadIniFile(files, ini), lintest::kMainWindowKeys, s);
    lintest::ReadSettings(lintest::LoadIniFile(files, ini), lintest::kStartupKeys, s);
    EXPECT_EQ(s.UseType, 0);
    EXPECT_EQ(s.Port, "COM1");
    // A file that does not exist loads as an empty IniFile, which serializes to nothing.
    EXPECT_EQ(lintest::LoadIniFile(files, folder.Path() + L"missing.ini").Serialize(), "");
}

} // namespace
