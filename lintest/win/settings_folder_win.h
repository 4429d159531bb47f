// The settings folder on Windows: the shell's application data folders and the
// maker folder "Kovato" with full access for everyone.
#ifndef LINTEST_SETTINGS_FOLDER_WIN_H
#define LINTEST_SETTINGS_FOLDER_WIN_H

#include <string>

#include "settings_folder.h"

namespace lintest {

class Win32FolderSystem : public FolderSystem {
public:
    std::wstring CommonAppDataFolder() override;
    std::wstring UserAppDataFolder() override;
    bool CreateSharedFolder(const std::wstring &path) override;
    bool ForceFolder(const std::wstring &path) override;
};

// True when the folder exists, or was created (on NT-family systems with an access
// list that gives Everyone full access, inherited by what is created below it).
bool CreateSharedFolder(const std::wstring &path);

// GetSettingsFolder of the decision logic, with the real system and ToolFolder.
std::wstring FindSettingsFolder();

} // namespace lintest

#endif
