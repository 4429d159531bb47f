// Settings files in memory for the native tests: each operation of the file system
// can be made to fail, and reads and writes are counted.
#ifndef LINTEST_FAKE_FILES_H
#define LINTEST_FAKE_FILES_H

#include <map>
#include <set>
#include <string>

#include "file_store.h"

namespace lintest {

class FakeFiles : public FileOps {
public:
    ReadResult ReadAll(const std::wstring &path, std::size_t limit, std::string &bytes) override
    {
        ++reads;
        bytes.clear();
        if (failRead)
            return ReadResult::Failed; // refused, whether the file is there or not
        auto it = files.find(path);
        if (it == files.end())
            return ReadResult::Missing;
        if (it->second.size() > limit)
            return ReadResult::Failed;
        bytes = it->second;
        return ReadResult::Read;
    }
    bool WriteNew(const std::wstring &path, const std::string &bytes) override
    {
        ++writes;
        if (failWrite) {
            files[path] = bytes.substr(0, bytes.size() / 2); // a torn write
            return false;
        }
        files[path] = bytes;
        return true;
    }
    bool Replace(const std::wstring &from, const std::wstring &to) override
    {
        if (failReplace || readOnly.count(to) || !files.count(from))
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void Remove(const std::wstring &path) override { files.erase(path); }

    std::map<std::wstring, std::string> files;
    std::set<std::wstring> readOnly; // targets a replace may not overwrite
    bool failRead = false, failWrite = false, failReplace = false;
    int reads = 0, writes = 0;
};

} // namespace lintest

#endif
