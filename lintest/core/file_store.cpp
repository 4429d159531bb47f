/*
 * Reads and writes settings files as whole INI images. LoadIniFile and UpdateIniFile read through
 * FileOps under kMaxSettingsFileBytes, and every write goes through ReplaceFileContents.
 */
#include "file_store.h"

namespace lintest {

IniFile LoadIniFile(FileOps &ops, const std::wstring &path)
{
    std::string bytes;
    // A UTF-16 file is read here as if it were empty. UpdateIniFile refuses such a file instead,
    // so a save never overwrites it.
    if (ops.ReadAll(path, kMaxSettingsFileBytes, bytes) != ReadResult::Read || IniFile::IsWideText(bytes))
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

IniUpdate UpdateIniFile(FileOps &ops, const std::wstring &path, const std::function<void(IniFile &)> &change)
{
    std::string bytes;
    const ReadResult read = ops.ReadAll(path, kMaxSettingsFileBytes, bytes);
    // Missing falls through as an empty file. Only Failed, or bytes in UTF-16, stop here, and then
    // `change` is never called.
    if (read == ReadResult::Failed || (read == ReadResult::Read && IniFile::IsWideText(bytes)))
        return IniUpdate::Unreadable;
    IniFile ini = read == ReadResult::Read ? IniFile::Parse(bytes) : IniFile();
    // `change` edits a parsed copy only. If the save then fails the result is WriteFailed and the
    // old file stays as it was.
    change(ini);
    return SaveIniFile(ops, path, ini) ? IniUpdate::Saved : IniUpdate::WriteFailed;
}

} // namespace lintest
