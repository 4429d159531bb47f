// Files and folders through Win32, wide paths throughout.
#ifndef LINTEST_WIN_FILES_H
#define LINTEST_WIN_FILES_H

#include <windows.h>

#include <string>

#include "file_store.h"

namespace lintest {

// Whole-file read, and replacement through a temporary file and
// MoveFileEx(MOVEFILE_REPLACE_EXISTING), which Windows XP already has.
class Win32FileOps : public FileOps {
public:
    ReadResult ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes) override;
    bool WriteNew(const std::wstring &path, const std::string &bytes) override;
    bool Replace(const std::wstring &from, const std::wstring &to) override;
    void Remove(const std::wstring &path) override;
};

bool FileExists(const std::wstring &path); // a file, not a folder
bool FolderExists(const std::wstring &path);
// True when the folder exists or could be created together with its missing parents.
bool ForceFolder(const std::wstring &path);

// A library of the system folder, loaded by its full path: a file of the same name
// in the program's folder, the current folder or the search path is never taken
// instead. Null when it is missing (as the process status library is on 95/98).
HMODULE LoadSystemLibrary(const wchar_t *name);

// An entry of a loaded module, cast to its type; null when the module lacks it (a
// function that not every system the tool runs on has).
template <typename F> F EntryOf(HMODULE module, const char *name)
{
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

// The folder of the running program file, with a trailing backslash.
std::wstring ProgramFolder();

} // namespace lintest

#endif
