/*
 * The main window's rules as plain functions over values the window passes in. They cover the
 * device lists built from the libraries' kind records and their start-up selection, building and
 * parsing the port list, the port and detail checks before opening, the choice of open export, the
 * summary rows read from the IP settings file, and the texts and colours for line notifications.
 * No function keeps state between calls, so each result follows from its arguments alone and the
 * window may call them in whatever order its events arrive.
 */
#include "main_rules.h"

#include <algorithm>
#include <cstdio>

#include "sjis.h"
#include "texts.h"

namespace lintest {

using sjis_ini::SjisCharLength;
using sjis_ini::TrimBlanks;

// Plain decimal of the packed value: 0x02000007 gives "33554439". NeedsVersionReset compares this
// text exactly, and ChooseOpenCall parses it back.
std::string VersionText(uint32_t version) { return std::to_string(version); }

bool NeedsVersionReset(int32_t useType, const std::string &dllVersionText, const std::string &ipDllVersionText,
                       const std::string &storedDLL, const std::string &storedipDLL)
{
    // Only the library of the stored line type is compared, so a new version of the other library
    // keeps the stored choice.
    if (useType == 0)
        return dllVersionText != storedDLL;
    if (useType == 1)
        return ipDllVersionText != storedipDLL;
    return false;
}

std::vector<DeviceItem> AnalogDeviceItems(const std::vector<KindInfo> &kinds, uint32_t ipVersion)
{
    std::vector<DeviceItem> items;
    for (const KindInfo &k : kinds)
        items.push_back({std::string(TrimBlanks(k.Name)), k.TypeCode});
    // The VE rows come after every Telport3 kind. AnalogStartIndex searches only the first
    // telport3KindCount items, so it never selects them.
    if (ipVersion >= kIpVersionVeDevices) {
        // "アイコム VE-AG1" / "アイコム VE-IG1" in Shift-JIS.
        items.push_back({"\x83\x41\x83\x43\x83\x52\x83\x80 VE-AG1", kCodeVeAg1});
        items.push_back({"\x83\x41\x83\x43\x83\x52\x83\x80 VE-IG1", kCodeVeIg1});
    }
    return items;
}

std::vector<DeviceItem> OpticalDeviceItems(const std::vector<KindInfo> &kinds, bool useBelleBox, bool useOGW)
{
    std::vector<DeviceItem> items;
    for (const KindInfo &k : kinds) {
        // Filtering happens here, so an index into the returned list need not match the same index
        // into kinds.
        if (k.TypeCode == kCodeBelleBox && !useBelleBox)
            continue;
        // The range is inclusive: 256 and 259 are both dropped when useOGW is false.
        if (k.TypeCode >= 256 && k.TypeCode <= 259 && !useOGW)
            continue;
        items.push_back({std::string(TrimBlanks(k.Name)), k.TypeCode});
    }
    return items;
}

int SelectIndexByCode(const std::vector<DeviceItem> &items, int32_t code, std::size_t considered)
{
    // Later matches overwrite earlier ones: with codes {5, 7, 5} and code 5 the result is 2. A
    // code that is not found gives 0, the same as a match at index 0.
    int found = 0;
    for (std::size_t i = 0; i < items.size() && i < considered; ++i)
        if (items[i].Code == code)
            found = static_cast<int>(i);
    return found;
}

int AnalogStartIndex(const std::vector<DeviceItem> &items, std::size_t telport3KindCount, int32_t useType,
                     int32_t adapter)
{
    // Passing the Telport3 count as the limit keeps the trailing VE rows out of the search.
    return useType == 0 ? SelectIndexByCode(items, adapter, telport3KindCount) : 0;
}

int OpticalStartIndex(const std::vector<DeviceItem> &items, int32_t useType, int32_t adapter)
{
    return useType == 1 ? SelectIndexByCode(items, adapter, items.size()) : 0;
}

std::wstring VersionLabelText(uint32_t version, int count)
{
    wchar_t text[64];
    std::swprintf(text, 64, L":  %u.%u.%u.%u (%d)", (version >> 24) & 0xFFu, (version >> 16) & 0xFFu,
                  (version >> 8) & 0xFFu, version & 0xFFu, count);
    return text;
}

bool DetailNeeded(uint32_t ipVersion, int32_t opticalCode)
{
    // Both conditions are needed to skip the detail settings. With an older library, even 270 and
    // 271 still need them.
    return !(ipVersion >= kIpVersionNoDetail && (opticalCode == 270 || opticalCode == 271));
}

std::optional<std::wstring> VeSwitchNotice(uint32_t ipVersion, int32_t analogCode)
{
    if (ipVersion < kIpVersionVeDevices)
        return std::nullopt;
    if (analogCode == kCodeVeAg1)
        return std::wstring(kVeAg1NoticeText);
    if (analogCode == kCodeVeIg1)
        return std::wstring(kVeIg1NoticeText);
    return std::nullopt;
}

int ComPortNumber(const std::wstring &name)
{
    std::wstring rest = name;
    // A device path such as \\.\COM12 loses its prefix once before the checks, leaving COM12.
    if (rest.compare(0, 4, L"\\\\.\\") == 0)
        rest.erase(0, 4);
    // Three letters plus one to three digits gives a length of 4 to 6; any other length cannot
    // name a port.
    if (rest.size() < 4 || rest.size() > 6)
        return 0;
    for (int i = 0; i < 3; ++i) {
        const wchar_t c = rest[static_cast<size_t>(i)];
        const wchar_t upper = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        // Only ASCII a-z are folded to upper case before the comparison with the literal "COM".
        if (upper != L"COM"[i])
            return 0;
    }
    // A leading zero is refused, which rules out both COM0 and COM01.
    if (rest[3] == L'0')
        return 0;
    int number = 0;
    for (size_t i = 3; i < rest.size(); ++i) {
        if (rest[i] < L'0' || rest[i] > L'9')
            return 0;
        // At most three digits reach this loop, so the value stays below 1000 and cannot overflow
        // before the range test.
        number = number * 10 + (rest[i] - L'0');
    }
    // COM256 and above give 0, so they are never listed.
    return number <= kMaxComPortNumber ? number : 0;
}

std::vector<int> ExtraComPorts(const std::vector<std::wstring> &deviceMapNames)
{
    std::vector<int> ports;
    for (const std::wstring &name : deviceMapNames) {
        const int number = ComPortNumber(name);
        // Ports 1 to 9 are skipped because PortNames always adds them; names that give 0 are
        // skipped as well.
        if (number > kFixedComPorts)
            ports.push_back(number);
    }
    // Sorting before unique removes every duplicate: {12, 10, 12} becomes {10, 12}.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

std::vector<std::wstring> PortNames(const std::vector<int> &extraPorts)
{
    std::vector<std::wstring> names;
    for (int i = 1; i <= kFixedComPorts; ++i)
        names.push_back(L"COM" + std::to_wstring(i));
    for (int number : extraPorts)
        names.push_back(L"COM" + std::to_wstring(number));
    // USB always comes last. With no extra ports the list has ten items and USB sits at index 9,
    // matching kUsbPortIndex.
    names.push_back(L"USB");
    return names;
}

int UsbPortIndex(const std::vector<std::wstring> &names) { return static_cast<int>(names.size()) - 1; }

int PortIndexByName(const std::vector<std::wstring> &names, const std::string &port)
{
    // The list names are uppercase ("COMn", "USB"), so comparing them against the uppercased
    // stored port ignores the stored value's letter case.
    const std::string wanted = sjis_ini::SjisUpper(port);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name;
        for (wchar_t c : names[i])
            name += static_cast<char>(c); // the list's names are ASCII
        if (name == wanted)
            return static_cast<int>(i);
    }
    // Index 0 is COM1, which is also the answer for a port this PC no longer lists.
    return 0;
}

int PortAfterDeviceChange(int usbFlag, int currentIndex, int startPortIndex, int usbIndex)
{
    if (usbFlag == 1)
        return usbIndex;
    if (currentIndex != usbIndex)
        return currentIndex;
    // The current port is USB but the device is COM. With usbIndex 9 and start port 3 the result
    // is 3; with start port 9 (USB) it is 0.
    return startPortIndex == usbIndex ? 0 : startPortIndex;
}

// "COM12" gives 12, and "USB" gives 0.
int32_t PortNumberOf(const std::wstring &portText) { return ComPortNumber(portText); }

std::wstring PortDevicePath(const std::wstring &portText) { return L"\\\\.\\" + portText; }

PortCheck CheckAnalogPort(int usbFlag, int portIndex, int startPortIndex, int usbIndex)
{
    // Any index before USB is a COM port. A negative index, meaning no selection, counts as
    // neither COM nor USB, so it is refused in both branches.
    const bool comPort = portIndex >= 0 && portIndex < usbIndex;
    if (usbFlag == 1)
        return portIndex == usbIndex ? PortCheck::Accept : PortCheck::RefuseNeedsUsb;
    if (!comPort)
        return PortCheck::RefuseNeedsCom;
    // A COM port other than the start-up one must first be test-opened: start port COM1 with COM3
    // chosen gives TestOpen.
    return portIndex == startPortIndex ? PortCheck::Accept : PortCheck::TestOpen;
}

bool DetailMissing(bool detailNeeded, bool detailDone, int32_t detailDevice, int32_t opticalCode)
{
    // Saved settings count only for the device they were saved for: settings done for 221 still
    // leave 241 missing.
    return detailNeeded && !(detailDone && detailDevice == opticalCode);
}

OpenCall ChooseOpenCall(bool newFunc, const std::string &storedDLL)
{
    if (!newFunc)
        return OpenCall::OpenLine;
    // More than ten characters is refused before parsing, so the long long accumulator cannot
    // overflow.
    const std::string_view text = TrimBlanks(storedDLL);
    if (text.empty() || text.size() > 10)
        return OpenCall::OpenLine;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return OpenCall::OpenLine;
        value = value * 10 + (c - '0');
    }
    // "33554438" picks OpenLine, and "33554439" or more picks OpenLineEx.
    return value >= kOpenCommLineExFromDll ? OpenCall::OpenLineEx : OpenCall::OpenLine;
}

std::optional<OpenFailure> OpenFailureMessage(int32_t lineState, const std::wstring &kindName)
{
    if (lineState == 0)
        return std::nullopt;
    // States 1 and 31 are warnings, and 31 names the device. Every other nonzero state is shown as
    // an error with the general port text.
    if (lineState == 1)
        return OpenFailure{kPortOpenFailedText, OpenFailure::Icon::Warning};
    if (lineState == 31)
        return OpenFailure{UsbDriverMissingText(kindName), OpenFailure::Icon::Warning};
    return OpenFailure{kPortOpenFailedText, OpenFailure::Icon::Error};
}

SummaryRows SettingsSummary(int32_t lineChoice, const std::wstring &analogText, const std::wstring &portText,
                            const std::wstring &opticalText, int32_t opticalCode, const sjis_ini::IniFile &ipIni,
                            const std::function<std::wstring(std::string_view)> &fromSjis)
{
    const std::wstring dash = L"-", none = L"(設定なし)";
    SummaryRows rows;
    rows.State = lineChoice == 1 ? L"光回線" : lineChoice == 2 ? L"使用しない" : L"アナログ/INS64回線";
    // Every choice other than 1, including 2 (使用しない), gets the analog rows, with the five optical
    // rows shown as a dash.
    if (lineChoice != 1) {
        rows.Adapter = analogText;
        rows.Port = portText;
        rows.Host = rows.User = rows.Password = rows.Telno = rows.From = dash;
        return rows;
    }
    auto value = [&](const char *section, const char *key) {
        // Values are trimmed as Shift-JIS bytes before conversion, so blanks around a stored value
        // never show; a missing key reads as empty.
        return fromSjis(TrimBlanks(ipIni.ReadString(section, key, "")));
    };
    auto orNone = [&](const std::wstring &v) { return v.empty() ? none : v; };
    // One mask character per wide character after conversion, not per stored byte.
    auto mask = [](const std::wstring &v) { return std::wstring(v.size(), kPasswordMask); };
    rows.Adapter = opticalText;
    rows.Port = dash;
    rows.Host = value("IPPBX", "Host");
    const std::wstring user = value("IPPBX", "User"), password = value("IPPBX", "Password"),
                       telno = value("IPPBX", "Telno"), from = value("SIP", "From");
    const int32_t c = opticalCode;
    if (c == 211) {
        // For 211 the User row shows SIP/From, not IPPBX/User.
        rows.User = from;
        rows.Password = dash;
        rows.Telno = telno;
        rows.From = dash;
    } else if (c >= 221 && c <= 230) {
        rows.User = user;
        // In this branch an empty password shows as an empty row, not (設定なし) as in the default
        // branch.
        rows.Password = mask(password);
        rows.Telno = rows.From = dash;
    } else if (c == 241) {
        rows.User = user;
        rows.Password = mask(password);
        rows.Telno = orNone(telno);
        rows.From = orNone(from);
    } else if ((c >= 250 && c <= 261) || c == 299) {
        rows.User = rows.Password = rows.From = dash;
        rows.Telno = orNone(telno);
    } else if (c == 270 || c == 271) {
        // 270 and 271 show a dash even for Host, whatever the file holds.
        rows.Host = rows.User = rows.Password = rows.Telno = rows.From = dash;
    } else {
        // Every other code shows all five rows, with (設定なし) for any empty value, including an
        // empty password.
        rows.User = orNone(user);
        rows.Password = password.empty() ? none : mask(password);
        rows.Telno = orNone(telno);
        rows.From = orNone(from);
    }
    return rows;
}

std::string ShownCallerText(std::string_view callerText)
{
    std::size_t end = 0;
    while (end < callerText.size()) {
        // Whole characters are taken only while they end within 11 bytes. Ten ASCII digits
        // followed by a double-byte character give just the ten digits, since that character would
        // end at byte 12.
        const std::size_t next = end + SjisCharLength(callerText, end);
        if (next > 11)
            break;
        end = next;
    }
    // Trimming comes after the cut, so blanks inside the first 11 bytes at either end are removed
    // too.
    return std::string(TrimBlanks(callerText.substr(0, end)));
}

const wchar_t *ReasonLetterMeaning(std::string_view shownText)
{
    static const struct {
        const char *letter;
        const wchar_t *meaning;
    } kLetters[] = {
        {"P", L"非通知"}, {"C", L"公衆電話"}, {"O", L"表示圏外"}, {"S", L"表示不可"}, {"$", L"番号なし着信"},
    };
    // Only an exact one-letter text matches; "P1" or "p" gives null.
    for (const auto &l : kLetters)
        if (shownText == l.letter)
            return l.meaning;
    return nullptr;
}

std::wstring CallerDisplayText(std::string_view callerText,
                               const std::function<std::wstring(std::string_view)> &fromSjis)
{
    const std::string shown = ShownCallerText(callerText);
    // The letter test sees the cut and trimmed text, so a "P" padded with blanks still reads as
    // 非通知.
    if (const wchar_t *meaning = ReasonLetterMeaning(shown))
        return meaning;
    return fromSjis(shown);
}

bool LineErrorShown(int32_t code) { return code != 1; }

std::wstring LineErrorMessage(int32_t code, const std::wstring &text)
{
    std::wstring message = std::to_wstring(code) + L"\r\n" + text;
    // Codes of 200 or more point the user to the environment and devices; lower codes ask for a
    // restart after closing the tool.
    if (code >= 200)
        message +=
            L"\r\n\r\nこのままでは正常に動作しない可能性があります  \r\nトリカモ 接続テストツールの動作環境や\r\n"
            L"使用している機器類の動作状況を確認してください  ";
    else
        message += L"\r\n\r\nこのままでは正常に動作しない可能性があります  \r\n"
                   L"トリカモ 接続テストツールを終了後、Windowsを再起動してください  ";
    return message;
}

std::wstring LineInfoMessage(int32_t code, const std::wstring &text) { return std::to_wstring(code) + L"\r\n" + text; }

StatePanelLook StatePanel(LineStateView state)
{
    switch (state) {
    case LineStateView::NumberReceived:
        return {L"電話番号取得成功", 0xF0CAA6u};
    case LineStateView::Failed:
        return {L"接続失敗または電話番号取得失敗", 0x00FFFFu};
    case LineStateView::Waiting:
        break;
    }
    // Waiting breaks out of the switch, so it, and any value outside the enum, get the waiting
    // look.
    return {L"着信待機中", 0xC0DCC0u};
}

} // namespace lintest
