// The integration guides as lines, and the library's Shift-JIS texts in the guides'
// UTF-8, for the tests that compare the guides' tables with the library.
#pragma once

#include <iconv.h>

#include <fstream>
#include <string>
#include <vector>

inline std::string Utf8(const std::string &shiftJis)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::vector<char> in(shiftJis.begin(), shiftJis.end());
    std::vector<char> out(shiftJis.size() * 3 + 4);
    char *inp = in.data();
    char *outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::string();
    return std::string(out.data(), outp);
}

// The lines of a file below the source tree ("/docs/INTEGRATION.md").
inline std::vector<std::string> Lines(const std::string &file)
{
    std::ifstream in(std::string(TP_SOURCE_DIR) + file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
