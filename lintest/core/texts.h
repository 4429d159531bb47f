// The tool's own texts to the user. Every message ends its lines in two blanks and
// breaks them with "\r\n"; every box carries the tool's name as caption.
#ifndef LINTEST_TEXTS_H
#define LINTEST_TEXTS_H

#include <string>

namespace lintest {

extern const wchar_t kToolCaption[];          // "トリカモ 接続テストツール"
extern const wchar_t kAlreadyRunningText[];   // a second copy was started

// The two device libraries by LibraryIndex: 0 "Telport3.dll", 1 "Telport3ip.dll".
const wchar_t *LibraryFileName(unsigned libraryIndex);

// The seven exports a device library must offer, in the order they are resolved.
extern const char *const kRequiredExports[7];

std::wstring LoadLibraryErrorText(const std::wstring &fileName);
std::wstring GetProcAddressErrorText(const std::wstring &exportName, const std::wstring &fileName);
// A file the tool needs is not beside it.
std::wstring MissingFileText(const std::wstring &fileName);

extern const wchar_t kAnalogKindsFailedText[];
extern const wchar_t kOpticalKindsFailedText[];

} // namespace lintest

#endif
