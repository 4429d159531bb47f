/*
 * Picks the settings folder in three steps: a data folder from the system, then the maker folder
 * created as shared, then the tool subfolder forced into existence. Any failed step falls back to
 * toolFolder.
 */
#include "settings_folder.h"

#include "sjis.h"

namespace lintest {

using sjis_ini::TrimBlanks;

std::wstring WithTrailingBackslash(const std::wstring &path)
{
    if (!path.empty() && path.back() == L'\\')
        return path;
    return path + L'\\';
}

std::wstring GetDataFolder(FolderSystem &system)
{
    // A result made only of blanks trims to empty and so counts as absent, which hands the choice
    // to the user folder.
    std::wstring folder = TrimBlanks(system.CommonAppDataFolder());
    if (folder.empty())
        folder = TrimBlanks(system.UserAppDataFolder());
    return folder.empty() ? folder : WithTrailingBackslash(folder);
}

std::wstring GetSettingsFolder(FolderSystem &system, const std::wstring &toolFolder)
{
    const std::wstring data = GetDataFolder(system);
    if (data.empty())
        return toolFolder;
    const std::wstring maker = data + L"Kovato";
    if (!system.CreateSharedFolder(maker))
        return toolFolder;
    const std::wstring tool = maker + L"\\Lintest\\";
    return system.ForceFolder(tool) ? tool : toolFolder;
}

} // namespace lintest
