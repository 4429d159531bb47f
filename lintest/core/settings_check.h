// Reading a settings file for the user: the values it holds and, when some or all of
// it could not be read, the one message that says which file and where. The tool
// starts with what it could read (defaults for the rest) and never writes a file it
// could not read at all; lines it could not read stay in the file on every save.
#ifndef LINTEST_SETTINGS_CHECK_H
#define LINTEST_SETTINGS_CHECK_H

#include <cstddef>
#include <string>
#include <vector>

#include "file_store.h"

namespace lintest {

struct CheckedIniFile {
    IniFile ini;         // empty when the file is missing or could not be read
    std::wstring notice; // empty when everything was read (or there is no file)
};

// A missing file is no fault: it reads empty, without a notice.
CheckedIniFile LoadIniFileChecked(FileOps &ops, const std::wstring &path);

// The file is there but was not read: held by another program, larger than
// kMaxSettingsFileBytes, or UTF-16 text.
std::wstring UnreadableSettingsFileText(const std::wstring &path);
// Some lines (numbers from 1) could not be read; the first three are named.
std::wstring UnreadableSettingsLinesText(const std::wstring &path, const std::vector<std::size_t> &lines);

} // namespace lintest

#endif
