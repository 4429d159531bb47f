#include "file_store.h"

namespace lintest {

IniFile LoadIniFile(FileOps &ops, const std::wstring &path)
{
    std::string bytes;
    if (!ops.ReadAll(path, kMaxSettingsFileBytes, bytes) || IniFile::IsWideText(bytes))
        return IniFile();
    return IniFile::Parse(bytes);
}

bool ReplaceFileContents(FileOps &ops, const std::wstring &path, const std::string &bytes)
{
    const std::wstring temp = path + L".tmp";
    if (ops.WriteNew(temp, bytes) && ops.Replace(temp, path))
        return true;
    ops.Remove(temp);
    return false;
}

bool SaveIniFile(FileOps &ops, const std::wstring &path, const IniFile &ini)
{
    return ReplaceFileContents(ops, path, ini.Serialize());
}

IniUpdate UpdateIniFile(FileOps &ops, const std::wstring &path, bool fileExists,
                        const std::function<void(IniFile &)> &change)
{
    IniFile ini;
    if (fileExists) {
        std::string bytes;
        if (!ops.ReadAll(path, kMaxSettingsFileBytes, bytes) || IniFile::IsWideText(bytes))
            return IniUpdate::Unreadable;
        ini = IniFile::Parse(bytes);
    }
    change(ini);
    return SaveIniFile(ops, path, ini) ? IniUpdate::Saved : IniUpdate::WriteFailed;
}

} // namespace lintest
