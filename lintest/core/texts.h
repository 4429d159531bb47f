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

// The main window's messages.
extern const wchar_t kVeAg1NoticeText[];       // VE-AG1 chosen in the analog list
extern const wchar_t kVeIg1NoticeText[];       // VE-IG1 chosen in the analog list
extern const wchar_t kNeedComPortText[];       // COM device with "USB"
extern const wchar_t kComPortUnusableText[];   // the test open of a COM port failed
extern const wchar_t kNeedUsbPortText[];       // USB device with a COM port
extern const wchar_t kDetailMissingText[];     // optical device without its detail settings
extern const wchar_t kConfirmSettingsText[];   // the question before the line is opened
extern const wchar_t kPortOpenFailedText[];    // open results 1 and any other failure
extern const wchar_t kOpticalSettingsDoneText[];
extern const wchar_t kSettingsDoneText[];
extern const wchar_t kReceiveStopsText[];      // "戻る"
extern const wchar_t kCallerDataFailedText[];
extern const wchar_t kCloseQuestionText[];
extern const char kDefaultHost[];              // written to "Telport3ip.ini" when Host is blank
// Open result 31: the device's USB driver is not set up.
std::wstring UsbDriverMissingText(const std::wstring &kindName);

} // namespace lintest

#endif
