// Loading and the replace-through-a-temporary-file write of settings files.
#include <gtest/gtest.h>

#include <map>

#include "file_store.h"

using namespace lintest;

namespace {

// Files in memory; each operation can be made to fail.
class FakeFiles : public FileOps {
public:
    bool ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes) override
    {
        auto it = files.find(path);
        if (it == files.end() || it->second.size() > limit)
            return false;
        bytes = it->second;
        return true;
    }
    bool WriteNew(const std::wstring &path, const std::string &bytes) override
    {
        if (failWrite) {
            files[path] = bytes.substr(0, bytes.size() / 2); // a torn write
            return false;
        }
        files[path] = bytes;
        return true;
    }
    bool Replace(const std::wstring &from, const std::wstring &to) override
    {
        if (failReplace || !files.count(from))
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void Remove(const std::wstring &path) override { files.erase(path); }

    std::map<std::wstring, std::string> files;
    bool failWrite = false, failReplace = false;
};

const std::wstring kPath = L"C:\\data\\Lintest.ini";

TEST(FileStore, FailedWritesLeaveTheOldFileAndNoTemporary)
{
    struct Case {
        const char *name;
        bool failWrite, failReplace, ok;
    };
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
    fs.files[kPath] = "[COMMON]\r\nUseType=1\r\n" + std::string(kMaxSettingsFileBytes, ';');
    const IniFile ini = LoadIniFile(fs, kPath);
    EXPECT_EQ(ini.Serialize(), "");
    EXPECT_EQ(ini.ReadInteger("COMMON", "UseType", 0), 0);
}

TEST(FileStore, UpdateKeepsAFileThatCannotBeReadAndEverythingItDoesNotSet)
{
    const std::string big = "[COMMON]\r\nUseType=1\r\n[Other]\r\nOwn=kept\r\n" + std::string(kMaxSettingsFileBytes, ';');
    struct Case {
        const char *name;
        bool present, exists;
        std::string before;
        IniUpdate result;
        std::string after;
    };
    const Case cases[] = {
        {"missing", false, false, "", IniUpdate::Saved, "[COMMON]\r\nPort=COM3\r\n"},
        {"readable", true, true, "[COMMON]\r\nUseType=1\r\n[Other]\r\nOwn=kept\r\n", IniUpdate::Saved,
         "[COMMON]\r\nUseType=1\r\nPort=COM3\r\n[Other]\r\nOwn=kept\r\n"},
        {"over the size limit", true, true, big, IniUpdate::Unreadable, big},
        {"exists but unreadable (held without read sharing)", false, true, "", IniUpdate::Unreadable, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles fs;
        if (c.present)
            fs.files[kPath] = c.before;
        bool changed = false;
        EXPECT_EQ(UpdateIniFile(fs, kPath, c.exists,
                                [&](IniFile &ini) {
                                    changed = true;
                                    ini.WriteString("COMMON", "Port", "COM3");
                                }),
                  c.result);
        EXPECT_EQ(changed, c.result == IniUpdate::Saved);
        EXPECT_EQ(fs.files.count(kPath) ? fs.files[kPath] : std::string(), c.after);
        EXPECT_EQ(fs.files.count(kPath + L".tmp"), 0u);
    }
}

} // namespace
