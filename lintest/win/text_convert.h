// Texts from the device libraries and the INI files are Shift-JIS whatever the
// system's code page; the tool converts them with code page 932 explicitly, so it
// shows Japanese on any Windows locale.
#ifndef LINTEST_TEXT_CONVERT_H
#define LINTEST_TEXT_CONVERT_H

#include <string>
#include <string_view>

namespace lintest {

std::wstring FromSjis(std::string_view text);
std::string ToSjis(std::wstring_view text);

} // namespace lintest

#endif
