// A settings file's lines as bytes, for tests that compare a file before and after a
// save line by line.
#ifndef LINTEST_TESTS_FILE_LINES_H
#define LINTEST_TESTS_FILE_LINES_H

#include <string>
#include <vector>

namespace lintest_tests {

// The file's lines, each without its LF (a CR stays part of the line); a last line
// without an LF is a line too.
inline std::vector<std::string> FileLines(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string::npos)
            lf = bytes.size();
        lines.push_back(bytes.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

} // namespace lintest_tests

#endif
