// Files and folders through Win32, wide paths throughout.
#ifndef LINTEST_WIN_FILES_H
#define LINTEST_WIN_FILES_H

#include <string>

#include "file_store.h"

namespace lintest {

// Whole-file read, and replacement through a temporary file and
// MoveFileEx(MOVEFILE_REPLACE_EXISTING), which Windows XP already has.
class Win32FileOps : public FileOps {
public:
    bool ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes) override;
    bool WriteNew(const std::wstring &path, const std::string &bytes) override;
    bool Replace(const std::wstring &from, const std::wstring &to) override;
    void Remove(const std::wstring &path) override;
};

bool FileExists(const std::wstring &path);   // a file, not a folder
bool FolderExists(const std::wstring &path);
// True when the folder exists or could be created together with its missing parents.
bool ForceFolder(const std::wstring &path);

// The folder of the running program file, with a trailing backslash.
std::wstring ProgramFolder();

} // namespace lintest

#endif
