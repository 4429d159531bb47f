// Loading and the replace-through-a-temporary-file write of settings files.
#include <gtest/gtest.h>

#include "fake_files.h"
#include "file_store.h"

using namespace lintest;

namespace {

// The temporary file these tests look for is this path with ".tmp" appended.
const std::wstring kPath = L"C:\\data\\Lintest.ini";

TEST(FileStore, FailedWritesLeaveTheOldFileAndNoTemporary)
{
    struct Case {
        const char *name;
        bool failWrite, failReplace, ok;
    };
    // A failed write leaves half the bytes under the temporary name in FakeFiles, and a failed
    // replace leaves the whole new file there; either way the temporary must be removed and the
    // old content kept.
    const Case cases[] = {{"success", false, false, true},
                          {"write fails halfway", true, false, false},
                          {"replace fails", false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        fs.files[kPath] = "[COMMON]\r\nUseType=0\r\n";
        fs.failWrite = c.failWrite;
        fs.failReplace = c.failReplace;
        IniFile ini = LoadIniFile(fs, kPath);
        ini.WriteInteger("COMMON", "UseType", 1);
        EXPECT_EQ(SaveIniFile(fs, kPath, ini), c.ok);
        EXPECT_EQ(fs.files.count(kPath + L".tmp"), 0u);
        EXPECT_EQ(fs.files[kPath], c.ok ? "[COMMON]\r\nUseType=1\r\n" : "[COMMON]\r\nUseType=0\r\n");
    }
}

TEST(FileStore, MissingOrOversizedFileReadsEmpty)
{
    FakeFiles fs;
    EXPECT_EQ(LoadIniFile(fs, kPath).Serialize(), "");
    // The appended semicolons alone reach kMaxSettingsFileBytes, so the file is over the limit,
    // the fake's read fails and the load starts empty, ignoring UseType=1.
    fs.files[kPath] = "[COMMON]\r\nUseType=1\r\n" + std::string(kMaxSettingsFileBytes, ';');
    const IniFile ini = LoadIniFile(fs, kPath);
    EXPECT_EQ(ini.Serialize(), "");
    EXPECT_EQ(ini.ReadInteger("COMMON", "UseType", 0), 0);
}

TEST(FileStore, UpdateKeepsAFileThatCannotBeReadAndEverythingItDoesNotSet)
{
    const std::string big =
        "[COMMON]\r\nUseType=1\r\n[Other]\r\nOwn=kept\r\n" + std::string(kMaxSettingsFileBytes, ';');
    struct Case {
        const char *name;
        bool present, failRead;
        std::string before;
        IniUpdate result;
        std::string after;
    };
    // A missing file starts empty and gets only the new key; a readable one gets Port added to its
    // COMMON section after UseType, with the other section kept. Over the limit or with reads
    // refused, the update returns Unreadable, never runs the callback and leaves the file, or its
    // absence, as it was.
    const Case cases[] = {
        {"missing", false, false, "", IniUpdate::Saved, "[COMMON]\r\nPort=COM3\r\n"},
        {"readable", true, false, "[COMMON]\r\nUseType=1\r\n[Other]\r\nOwn=kept\r\n", IniUpdate::Saved,
         "[COMMON]\r\nUseType=1\r\nPort=COM3\r\n[Other]\r\nOwn=kept\r\n"},
        {"over the size limit", true, false, big, IniUpdate::Unreadable, big},
        {"there but unreadable (held without read sharing)", true, true, "[COMMON]\r\nUseType=1\r\n",
         IniUpdate::Unreadable, "[COMMON]\r\nUseType=1\r\n"},
        // Only a read that finds no file starts from empty; one that fails is no proof
        // that nothing is there.
        {"read refused, no file seen", false, true, "", IniUpdate::Unreadable, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        if (c.present)
            fs.files[kPath] = c.before;
        fs.failRead = c.failRead;
        bool changed = false;
        EXPECT_EQ(UpdateIniFile(fs, kPath,
                                [&](IniFile &ini) {
                                    changed = true;
                                    ini.WriteString("COMMON", "Port", "COM3");
                                }),
                  c.result);
        EXPECT_EQ(fs.reads, 1) << "the read alone decides";
        EXPECT_EQ(changed, c.result == IniUpdate::Saved);
        // An absent file compares as the empty string, so the refused case also shows that no file
        // was created.
        EXPECT_EQ(fs.files.count(kPath) ? fs.files[kPath] : std::string(), c.after);
        EXPECT_EQ(fs.files.count(kPath + L".tmp"), 0u);
    }
}

} // namespace
