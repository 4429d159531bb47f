// The settings folder on Windows: the shell's application data folders and the
// maker folder "Kovato" with full access for everyone.
#ifndef LINTEST_SETTINGS_FOLDER_WIN_H
#define LINTEST_SETTINGS_FOLDER_WIN_H

#include <string>
#include <vector>

#include "settings_folder.h"

namespace lintest {

class Win32FolderSystem : public FolderSystem {
public:
    std::wstring CommonAppDataFolder() override;
    std::wstring UserAppDataFolder() override;
    bool CreateSharedFolder(const std::wstring &path) override;
    bool ForceFolder(const std::wstring &path) override;
};

// A folder of the shell by its CSIDL number, without a trailing backslash; "" when the
// system has none.
std::wstring ShellFolder(int csidl);

// True when the folder exists, or was created (on NT-family systems with an access
// list that gives Everyone full access, inherited by what is created below it).
bool CreateSharedFolder(const std::wstring &path);

// The access list of the maker folder: one entry that allows Everyone (S-1-1-0)
// GENERIC_ALL, inherited by files and folders below. Empty when it cannot be built
// (AddAccessAllowedAceEx missing from the system).
std::vector<unsigned char> SharedFolderAcl();

// GetSettingsFolder of the decision logic, with the real system; toolFolder is the
// answer when no folder under the application data folders can be had.
std::wstring FindSettingsFolder(const std::wstring &toolFolder);

} // namespace lintest

#endif
