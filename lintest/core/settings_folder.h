// Where the tool keeps "Lintest.ini" and "Telport3ip.ini": Kovato\Lintest\ below the
// all-users application data folder, so that every user of the machine shares one
// choice; next to the program when that folder cannot be had.
#ifndef LINTEST_SETTINGS_FOLDER_H
#define LINTEST_SETTINGS_FOLDER_H

#include <string>

namespace lintest {

// What the decision needs of the system (the Win32 layer supplies the real one).
class FolderSystem {
public:
    virtual ~FolderSystem() = default;
    virtual std::wstring CommonAppDataFolder() = 0; // empty when the shell has none
    virtual std::wstring UserAppDataFolder() = 0;   // empty when the shell has none
    // The maker folder, created with full access for everyone unless it exists.
    virtual bool CreateSharedFolder(const std::wstring &path) = 0;
    // True when the folder exists or could be created with all missing parents.
    virtual bool ForceFolder(const std::wstring &path) = 0;
};

std::wstring WithTrailingBackslash(const std::wstring &path);

// The all-users application data folder, else the user's, trimmed and with a
// trailing backslash; empty when neither exists.
std::wstring GetDataFolder(FolderSystem &system);

// The settings folder with a trailing backslash: <data>Kovato\Lintest\ when the maker
// folder and the tool folder below it can be had, else toolFolder.
std::wstring GetSettingsFolder(FolderSystem &system, const std::wstring &toolFolder);

} // namespace lintest

#endif
