// The main window's decisions, free of the window system: the two device lists and
// their selection, the version rules, the VE-AG1/VE-IG1 switch, the port rules, the
// checks and the open call of "次へ", the summary rows, and the notification texts.
// The window only moves values between its controls and these functions.
//
// Device names arrive from the libraries as Shift-JIS bytes; they stay bytes here
// (trimmed) and the window converts them with code page 932 when it shows them.
#ifndef LINTEST_MAIN_RULES_H
#define LINTEST_MAIN_RULES_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ini_file.h"

namespace lintest {

// Library versions the tool's branches depend on (the IP-line library's).
constexpr uint32_t kIpVersionVeDevices = 0x01000003u; // VE-AG1/VE-IG1 offered, BelleBox counted
constexpr uint32_t kIpVersionNoDetail = 0x01000100u;  // 270 and 271 need no detail settings
constexpr int32_t kOpenCommLineExFromDll = 33554439;  // 2.0.0.7: OpenCommLineEx with NewFunc
constexpr int32_t kCodeVeAg1 = 226, kCodeVeIg1 = 227, kCodeBelleBox = 241;

// One row of a device kinds list as the window needs it.
struct KindInfo {
    std::string Name; // Shift-JIS, as in the record (zero-padded field cut at the first zero)
    int32_t TypeCode = 0;
    int32_t USBFlag = 0; // 0 COM port, 1 USB
};

// One item of a device combo box: its text (Shift-JIS, trimmed) and its code.
struct DeviceItem {
    std::string Text;
    int32_t Code = 0;
    bool operator==(const DeviceItem &o) const { return Text == o.Text && Code == o.Code; }
};

// Decimal text of a library version, as "Lintest.ini" stores it.
std::string VersionText(uint32_t version);

// Start-up: the stored choice is reset when the library of the stored line type
// reports another version than the one stored (exact text); UseType 2 compares none.
bool NeedsVersionReset(int32_t useType, const std::string &dllVersionText, const std::string &ipDllVersionText,
                       const std::string &storedDLL, const std::string &storedipDLL);

// The analog/INS64 list: every kind of Telport3 in order, names trimmed; with an IP
// library of 0x1000003 or more the two VE rows at the end.
std::vector<DeviceItem> AnalogDeviceItems(const std::vector<KindInfo> &kinds, uint32_t ipVersion);
// The optical list: every kind of the IP library but 241 without UseBelleBox and
// 256-259 without UseOGW.
std::vector<DeviceItem> OpticalDeviceItems(const std::vector<KindInfo> &kinds, bool useBelleBox, bool useOGW);
// Index of the last of the first `considered` items whose code is `code`; 0 when none.
int SelectIndexByCode(const std::vector<DeviceItem> &items, int32_t code, std::size_t considered);
// The start-up selection of each list: by the saved Adapter when the saved line type
// is the list's, else the first item. The VE rows are never preselected.
int AnalogStartIndex(const std::vector<DeviceItem> &items, std::size_t telport3KindCount, int32_t useType,
                     int32_t adapter);
int OpticalStartIndex(const std::vector<DeviceItem> &items, int32_t useType, int32_t adapter);

// ":  2.0.0.9 (46)"
std::wstring VersionLabelText(uint32_t version, int count);

// The detail settings are needed unless the IP library is 0x1000100 or more and the
// optical device is 270 or 271.
bool DetailNeeded(uint32_t ipVersion, int32_t opticalCode);
// 226 or 227 chosen in the analog list with an IP library of 0x1000003 or more: the
// device moves to the optical list; its notice text. Nothing otherwise.
std::optional<std::wstring> VeSwitchNotice(uint32_t ipVersion, int32_t analogCode);

// The port list: COM1..COM9, then the ports numbered 10 to 255 that the PC has (its
// serial device map), in ascending order, then "USB". Without such ports the list is
// the ten items COM1..COM9 and "USB", with "USB" at kUsbPortIndex.
constexpr int kFixedComPorts = 9;
constexpr int kMaxComPortNumber = 255;
constexpr int kPortCount = 10;
constexpr int kUsbPortIndex = 9;
// The number of a port as the serial device map names it: "COM" in any letter case,
// after an optional device prefix "\\.\", followed by decimal digits only, 1..255
// without leading zero. 0 for anything else.
int ComPortNumber(const std::wstring &name);
// The numbers 10..255 among the names found in the serial device map, ascending, each
// once; the ports 1..9 are always listed, names that are no port are left out.
std::vector<int> ExtraComPorts(const std::vector<std::wstring> &deviceMapNames);
std::vector<std::wstring> PortNames(const std::vector<int> &extraPorts = {});
// "USB", the last item of the list.
int UsbPortIndex(const std::vector<std::wstring> &names);
// Index of the first item whose name matches without regard to letter case; 0 (COM1)
// when none does, also for a stored port that this PC does not have now.
int PortIndexByName(const std::vector<std::wstring> &names, const std::string &port);
// The port after the analog device changed: a USB device takes "USB"; a COM device
// leaves a COM port as it is and replaces "USB" by the start-up port (COM1 when that
// was "USB").
int PortAfterDeviceChange(int usbFlag, int currentIndex, int startPortIndex, int usbIndex);
// The port argument of the open calls: the number after "COM" (ComPortNumber), else 0.
int32_t PortNumberOf(const std::wstring &portText);
// The name a port is opened by: the device path "\\.\COMn", which every port number
// needs from 10 on and COM1..COM9 accept too.
std::wstring PortDevicePath(const std::wstring &portText);

// "次へ" on the analog page: what the port check decides.
enum class PortCheck {
    Accept,         // the start-up port, or "USB" for a USB device
    TestOpen,       // another COM port: it must open before the line is opened
    RefuseNeedsCom, // COM device with "USB": "COMポートを指定してください"
    RefuseNeedsUsb, // USB device with a COM port: "USBポートを指定してください"
};
// Every item before usbIndex is a COM port.
PortCheck CheckAnalogPort(int usbFlag, int portIndex, int startPortIndex, int usbIndex);

// The optical page: the chosen device needs detail settings (DetailNeeded) and they were
// not saved for it.
bool DetailMissing(bool detailNeeded, bool detailDone, int32_t detailDevice, int32_t opticalCode);

// Which export opens the line. NewFunc asks for OpenCommLineEx when the stored DLL
// version (decimal text read at start-up) is 2.0.0.7 or more; a stored value that is
// empty or not a decimal number counts as too old, so OpenCommLine is used.
enum class OpenCall { OpenLine, OpenLineEx };
OpenCall ChooseOpenCall(bool newFunc, const std::string &storedDLL);

// The message of a failed open (null for 0) and its icon.
struct OpenFailure {
    std::wstring Text;
    enum class Icon { Warning, Error } Icon;
};
std::optional<OpenFailure> OpenFailureMessage(int32_t lineState, const std::wstring &kindName);

// The eight value labels of "現在の設定内容".
struct SummaryRows {
    std::wstring State, Adapter, Port, Host, User, Password, Telno, From;
};
// lineChoice 0 (or anything but 1): the analog rows; 1: the optical rows from
// "Telport3ip.ini" by the device code. fromSjis converts file values for showing.
SummaryRows SettingsSummary(int32_t lineChoice, const std::wstring &analogText, const std::wstring &portText,
                            const std::wstring &opticalText, int32_t opticalCode, const sjis_ini::IniFile &ipIni,
                            const std::function<std::wstring(std::string_view)> &fromSjis);
// The password row never shows the password: one mask character per character.
constexpr wchar_t kPasswordMask = L'*';

// The caller text as shown: at most its first 11 bytes, never half a double-byte
// character, trimmed.
std::string ShownCallerText(std::string_view callerText);
// A caller text that is one reason letter stands for a call without a number; the
// number box shows what it means: "P" 非通知, "C" 公衆電話, "O" 表示圏外, "S" 表示不可,
// "$" 番号なし着信. Null for any other text.
const wchar_t *ReasonLetterMeaning(std::string_view shownText);
// What the number box shows for a caller text: the meaning of a reason letter, else
// ShownCallerText converted by fromSjis.
std::wstring CallerDisplayText(std::string_view callerText,
                               const std::function<std::wstring(std::string_view)> &fromSjis);
// A line error is shown unless its code is 1; its message.
bool LineErrorShown(int32_t code);
std::wstring LineErrorMessage(int32_t code, const std::wstring &text);
std::wstring LineInfoMessage(int32_t code, const std::wstring &text);

// The state panel of the second page.
enum class LineStateView { Waiting, NumberReceived, Failed };
struct StatePanelLook {
    const wchar_t *Text;
    uint32_t Colour; // 0x00BBGGRR
};
StatePanelLook StatePanel(LineStateView state);

} // namespace lintest

#endif
