// The IP line detail settings ("詳細設定") without any window: which page a device
// type code gets, what each page shows, the checks of "設定(&S)" with their messages
// and the box that gets the focus, and the file "Telport3ip.ini" that the save writes
// and the IP-line library reads.
//
// Values travel as Shift-JIS bytes (code page 932), as the file holds them; the
// half-width tests look at that encoding, so half-width katakana (one byte) pass
// while a kanji whose trail byte looks like an ASCII letter or '\\' does not.
//
//   [IPPBX]
//   Host=192.168.1.1      the device's IPv4 address, every page
//   Telno=0312345678      pages 1, 3, 4, 5, 9
//   User=201              pages 2, 3, 9
//   Password=secret       pages 2, 3, 9, stored as typed
//   [SIP]
//   From=101              pages 1, 3, 9
#ifndef LINTEST_IP_DETAIL_H
#define LINTEST_IP_DETAIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_store.h"
#include "ini_file.h"

namespace lintest {

// The six pages of the dialog; exactly one is shown, chosen by the device code.
enum class DetailPage { Param1, Param2, Param3, Param4, Param5, Param9 };

// 211: Param1; 221-228: Param2; 241: Param3; 250-261: Param4; 299: Param5; every
// other code: Param9.
DetailPage PageForKind(int32_t kind);

// The values the dialog edits, each stored under one key of the file.
enum class DetailField { Host, From, Telno, User, Password };

struct DetailKeyName {
    const char *section;
    const char *key;
};
DetailKeyName FieldKey(DetailField field); // Host: IPPBX/Host, From: SIP/From, ...

// One text box of a page: its caption label, one or two explanation labels, the
// hint shared by all of them, the length limit and whether it is a password box.
struct DetailBox {
    DetailField field;
    const wchar_t *name;           // control name, e.g. L"edtFrom1"
    const wchar_t *caption;        // "内線番号："
    const wchar_t *explanation[2]; // the second may be null
    const wchar_t *hint;
    int maxLength; // characters; 0: no limit
    bool password; // shown as "*"
};

struct DetailPageInfo {
    DetailPage page;
    const wchar_t *name; // L"tabstParam1" ...
    std::size_t boxCount;
    DetailBox boxes[4]; // in tab order
};
const DetailPageInfo &PageInfo(DetailPage page);

// The fixed parts of the dialog: the device name and the IP address rows.
extern const DetailBox kKindBox;            // edtKind: read-only, shows the device name
extern const DetailBox kHostBox;            // edtHost
extern const wchar_t kDetailCaption[];      // "詳細設定"
extern const wchar_t kDetailHeader1[];      // lblIPPBX1
extern const wchar_t kDetailHeader2[];      // lblIPPBX2
extern const wchar_t kDetailAttention1[];   // lblatention1, red
extern const wchar_t kDetailAttention2[];   // lblatention2, red
extern const wchar_t kDetailSetButton[];    // "設定(&S)"
extern const wchar_t kDetailCancelButton[]; // "キャンセル"

// The keys one save writes on a page, in order: Host first, then the page's boxes in
// their tab order.
std::vector<DetailField> KeysWritten(DetailPage page);

// Shift-JIS bytes of each value.
struct DetailValues {
    std::string Host, From, Telno, User, Password;
    std::string &operator[](DetailField field);
    const std::string &operator[](DetailField field) const;
};

// Every value without leading and trailing blanks and control characters.
DetailValues Trimmed(const DetailValues &values);

// What the dialog starts from: the five keys, trimmed, empty when missing.
DetailValues ReadDetailValues(const IniFile &ini);
// Sets the keys of KeysWritten(page) from the boxes, in that order; keys the page
// does not write (those of a device configured earlier) keep their values.
void WriteDetailValues(IniFile &ini, DetailPage page, const DetailValues &boxes);

// Four parts separated by ".", each the plain decimal form of 0 to 255 (no sign, no
// leading zero, no blank). The text is taken as it is, so trim it first.
bool IsValidIPAddress(std::string_view text);
// Whether the Shift-JIS text holds a double-byte character (lead byte and trail
// byte). Half-width katakana are single bytes and pass.
bool ContainsDoubleByte(std::string_view sjis);
// Only "0" to "9" and "-" (single-byte). The empty text passes: emptiness is a check
// of its own.
bool IsTelephoneNumber(std::string_view sjis);

// The outcome of the checks of "設定(&S)": the first failing check only.
struct DetailCheck {
    bool ok = true;
    const wchar_t *message = nullptr;
    DetailField focus = DetailField::Host; // the box that gets the focus
    bool caretAtEnd = false;               // caret after the last character
};
// The values must be trimmed already.
DetailCheck CheckDetail(DetailPage page, const DetailValues &trimmed);
// Before those checks: a box that holds a character code page 932 cannot store
// (the file is Shift-JIS) is refused, the first such box in tab order (edtHost, then
// the page's boxes), with "<its caption>に使用できない文字が含まれています  ".
DetailCheck CheckStorable(DetailPage page, const std::vector<DetailField> &unstorable);

// What a completed save leaves on the main window: detail settings were saved for
// DetailDevice (the device type code). The main window needs them before it opens an
// optical line of that device.
struct TDetailRecord {
    bool DetailDone = false;
    int32_t DetailDevice = 0;
};

// The question before the save: by whether "Telport3ip.ini" existed when the dialog
// was created.
const wchar_t *ConfirmQuestion(bool iniExisted);
extern const wchar_t kDetailDoneText[]; // "設定が完了しました  "
// A save that could not be done; names the file.
std::wstring DetailSaveFailedText(const std::wstring &path);

// The save: reads the file as it is now (a missing file is an empty one), sets the
// page's keys and replaces the file in one write. A file that exists but cannot be
// read is not replaced: that would drop what it holds.
using DetailSaveResult = IniUpdate; // Saved, Unreadable, WriteFailed
DetailSaveResult SaveDetailSettings(FileOps &ops, const std::wstring &path, DetailPage page, const DetailValues &boxes);

// For a device that needs no detail settings: writes the default address as Host when
// Host is blank or missing, and updates the file in any case (it is created when
// missing). An existing file that cannot be read is left as it is.
DetailSaveResult EnsureDefaultHostSetting(FileOps &ops, const std::wstring &path);

// Enter in a text box moves the focus to the next control in tab order that can take
// it, wrapping to the first; npos when none can.
std::size_t NextFocusIndex(const std::vector<bool> &canTakeFocus, std::size_t current);

} // namespace lintest

#endif
