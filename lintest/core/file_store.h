// Reading and replacing a whole settings file through a small interface, so the
// decision logic runs natively against a fake file system. A write goes to a
// temporary file beside the target and then replaces the target in one step: an
// interrupted or failed write leaves the old file as it was.
#ifndef LINTEST_FILE_STORE_H
#define LINTEST_FILE_STORE_H

#include <cstddef>
#include <functional>
#include <string>

#include "ini_file.h"

namespace lintest {

using sjis_ini::IniFile;

// What a whole-file read found: the bytes; no file (neither it nor its folder is
// there); or a file that could not be read (held without read sharing, refused,
// larger than the limit, a read error).
enum class ReadResult { Read, Missing, Failed };

class FileOps {
public:
    virtual ~FileOps() = default;
    // Whole file into bytes (left empty unless Read).
    virtual ReadResult ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes) = 0;
    // Creates or truncates path and writes every byte to it, flushed; false on any failure.
    virtual bool WriteNew(const std::wstring &path, const std::string &bytes) = 0;
    // Moves from over to, replacing to when it exists.
    virtual bool Replace(const std::wstring &from, const std::wstring &to) = 0;
    virtual void Remove(const std::wstring &path) = 0;
};

// Settings files hold a few hundred bytes; anything bigger than this is not a settings
// file the tool wrote or a person edited, and is neither read nor written.
constexpr std::size_t kMaxSettingsFileBytes = 1024u * 1024u;

// A missing, unreadable or oversized file, or one in UTF-16, reads as an empty INI file.
IniFile LoadIniFile(FileOps &ops, const std::wstring &path);

// Writes bytes through "<path>.tmp" and replaces path; the temporary file is removed
// when any step fails.
bool ReplaceFileContents(FileOps &ops, const std::wstring &path, const std::string &bytes);

bool SaveIniFile(FileOps &ops, const std::wstring &path, const IniFile &ini);

// The one way the tool changes a settings file: read it as it is now (a missing file
// is an empty one), let `change` set its keys, replace it in one write. A file that
// is there but cannot be read (held without read sharing, larger than the limit, in
// UTF-16) is left as it is: writing it back would drop every key the change does not set.
enum class IniUpdate { Saved, Unreadable, WriteFailed };
IniUpdate UpdateIniFile(FileOps &ops, const std::wstring &path, const std::function<void(IniFile &)> &change);

} // namespace lintest

#endif
