/*
 * Describes the IP line detail settings dialog and decides what it stores. The device kind picks
 * one of six pages, and each page lists which boxes it shows and checks. Box values map by field
 * to INI sections and keys. CheckStorable and CheckDetail refuse input in dialog order and return
 * the first failure with the box to focus. SaveDetailSettings and EnsureDefaultHostSetting change
 * the file through UpdateIniFile, so keys they do not set survive. NextFocusIndex moves focus
 * between controls.
 */
#include "ip_detail.h"

#include <algorithm>

#include "sjis.h"
#include "texts.h"

namespace lintest {

using sjis_ini::SjisCharLength;
using sjis_ini::TrimBlanks;

const wchar_t kDetailCaption[] = L"詳細設定";
const wchar_t kDetailHeader1[] = L"対応機器を使用する際の詳細設定を行います";
const wchar_t kDetailHeader2[] = L"以下の項目を入力して「設定」をクリックしてください";
const wchar_t kDetailAttention1[] = L"※機器を使用する環境が事前に整備されている必要があります";
const wchar_t kDetailAttention2[] = L"環境の構築や設定に関しては機器の販売元にお問い合わせください";
const wchar_t kDetailSetButton[] = L"設定(&S)";
const wchar_t kDetailCancelButton[] = L"キャンセル";
const wchar_t kDetailDoneText[] = L"設定が完了しました  ";

const DetailBox kKindBox = {DetailField::Host,
                            L"edtKind",
                            L"機器名：",
                            {L"選択されている対応機器名を表示しています", nullptr},
                            L"対応機器として選択されている機器名を表示します",
                            50,
                            false};
// The address box comes before every page's own boxes: CheckStorable tests it first and
// KeysWritten always writes Host.
const DetailBox kHostBox = {DetailField::Host,
                            L"edtHost",
                            L"IPアドレス：",
                            {L"ご使用の機器のIPアドレスを入力してください", nullptr},
                            L"使用している機器のIPアドレスを入力します",
                            50,
                            false};

namespace {

// There is one entry per page. Only the first boxCount boxes are read. Their order is the order in
// which keys are written and unstorable text is reported. PageInfo falls back to the last entry,
// so Param9 must stay last.
const DetailPageInfo kPages[] = {
    {DetailPage::Param1,
     L"tabstParam1",
     2,
     {{DetailField::From,
       L"edtFrom1",
       L"内線番号：",
       {L"使用するIP電話機の内線番号を入力してください", nullptr},
       L"使用するIP電話機の内線番号を入力します",
       50,
       false},
      {DetailField::Telno,
       L"edtTelno1",
       L"電話番号：",
       {L"IP電話番号を入力してください", L"この番号にかかってきた着信が取得されます"},
       L"IP電話番号を入力します\r\nここで設定した番号に電話かかってきた時に発信者の電話番号を取得します",
       0,
       false}}},
    {DetailPage::Param2,
     L"tabstParam2",
     2,
     {{DetailField::User,
       L"edtUser2",
       L"内線番号：",
       {L"このパソコンを子機登録した時の内線番号を入力してください", nullptr},
       L"機器側にこのパソコンを子機として事前に登録しておく必要があります\r\nここでは子機登録した時の内線番号を入力しま"
       L"す",
       31,
       false},
      {DetailField::Password,
       L"edtPassword2",
       L"パスワード：",
       {L"このパソコンを子機登録した時のパスワードを入力してください", nullptr},
       L"機器側にこのパソコンを子機として事前に登録しておく必要があります\r\nここでは子機登録した時のパスワードを入力し"
       L"ます",
       31,
       true}}},
    {DetailPage::Param3,
     L"tabstParam3",
     4,
     {{DetailField::User,
       L"edtUser3",
       L"内線番号：",
       {L"着信を取得したい電話機の内線番号を入力してください", nullptr},
       L"着信を取得したい電話機の内線番号を入力します",
       31,
       false},
      {DetailField::Password,
       L"edtPassword3",
       L"パスワード：",
       {L"BelleBoxで設定したWebパスワードを入力してください", nullptr},
       L"BelleBoxで設定したWebパスワードを入力します",
       31,
       true},
      {DetailField::Telno,
       L"edtTelno3",
       L"対象番号：",
       {L"追加で取得したい着信先の電話番号を入力してください", nullptr},
       L"追加で取得したい着信先の電話番号を入力します\r\nこの番号にかかってきた着信も取得されます\r\n"
       L"複数の番号を指定する場合は、番号をカンマで区切って入力します",
       0,
       false},
      {DetailField::From,
       L"edtFrom3",
       L"発信用内線：",
       {L"電話を発信する際に利用する内線番号を入力してください", nullptr},
       L"電話を発信する際に利用する内線番号を入力します",
       50,
       false}}},
    {DetailPage::Param4,
     L"tabstParam4",
     1,
     {{DetailField::Telno,
       L"edtTelno4",
       L"対象番号：",
       {L"取得したい着信先の電話番号を入力してください", L"未入力の場合、すべての番号にかかってきた着信が取得されます"},
       L"取得したい着信先の電話番号を入力します\r\nこの番号にかかってきた着信が取得されます\r\n"
       L"複数の番号を指定する場合は、番号をカンマで区切って入力します\r\n"
       L"未入力の場合は、すべての番号にかかってきた着信が取得されます",
       0,
       false}}},
    {DetailPage::Param5,
     L"tabstParam5",
     1,
     {{DetailField::Telno,
       L"edtTelno5",
       L"対象番号：",
       {L"取得したい着信先の電話番号や内線番号を入力してください",
        L"未入力の場合、すべての番号にかかってきた着信が取得されます"},
       L"取得したい着信先の電話番号や内線番号を入力します\r\nこの番号にかかってきた着信が取得されます\r\n"
       L"複数の番号を指定する場合は、番号をカンマで区切って入力します\r\n"
       L"未入力の場合は、すべての番号にかかってきた着信が取得されます",
       0,
       false}}},
    {DetailPage::Param9,
     L"tabstParam9",
     4,
     {{DetailField::User,
       L"edtUser9",
       L"内線番号：",
       {L"着信を取得したい電話機の内線番号を入力してください", nullptr},
       L"着信を取得したい電話機の内線番号を入力します",
       0,
       false},
      {DetailField::Password,
       L"edtPassword9",
       L"パスワード：",
       {L"機器に接続するためのパスワードを入力してください", nullptr},
       L"機器に接続するためのパスワードを入力します",
       31,
       true},
      {DetailField::Telno,
       L"edtTelno9",
       L"対象番号：",
       {L"取得したい着信先の電話番号や内線番号を入力してください", nullptr},
       L"取得したい電話番号や内線番号を入力します\r\n複数の番号を指定する場合は、番号をカンマで区切って入力します",
       31,
       false},
      {DetailField::From,
       L"edtFrom9",
       L"発信用内線：",
       {L"電話を発信する際に利用する内線番号を入力してください", nullptr},
       L"電話を発信する際に利用する内線番号を入力します",
       50,
       false}}},
};

const wchar_t kHostEmptyText[] = L"IPアドレスを入力してください  ";
const wchar_t kHostInvalidText[] = L"正しいIPアドレスを入力してください  ";
const wchar_t kExtensionEmptyText[] = L"内線番号を入力してください  ";
const wchar_t kExtensionWideText[] = L"内線番号は半角で入力してください  ";
const wchar_t kTelnoEmptyText[] = L"電話番号を入力してください  ";
const wchar_t kTelnoBadText[] = L"電話番号は半角の数字とハイフンで入力してください  ";
const wchar_t kPasswordEmptyText[] = L"パスワードを入力してください  ";
const wchar_t kPasswordWideText[] = L"パスワードは半角で入力してください  ";
const wchar_t kFirstSetQuestion[] = L"入力した内容で設定をおこないます  \r\nよろしいですか？  ";
const wchar_t kResetQuestion[] = L"入力した内容で再設定します  \r\nよろしいですか？  ";

// All five fields. ReadDetailValues and Trimmed handle every one of them, whatever page is shown.
const DetailField kAllFields[] = {DetailField::Host, DetailField::From, DetailField::Telno, DetailField::User,
                                  DetailField::Password};

// A default DetailCheck means the input passed. caretAtEnd is set only for an address that is
// present but malformed.
DetailCheck Fail(const wchar_t *message, DetailField focus, bool caretAtEnd = false)
{
    DetailCheck c;
    c.ok = false;
    c.message = message;
    c.focus = focus;
    c.caretAtEnd = caretAtEnd;
    return c;
}

// One part of an address: "0" or 1 to 3 digits without a leading zero, at most 255.
bool IsAddressPart(std::string_view part)
{
    // Examples: "0" passes, "01" fails the leading-zero test, and "" (from "1..2") fails. "256"
    // passes the length test and then fails the value test. Three digits cap the value at 999, so
    // the sum cannot overflow.
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
        return false;
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

} // namespace

DetailPage PageForKind(int32_t kind)
{
    // Ranges are inclusive. Any code not listed, for example 230 or 0, gets Param9.
    if (kind == 211)
        return DetailPage::Param1;
    if (kind >= 221 && kind <= 228)
        return DetailPage::Param2;
    if (kind == 241)
        return DetailPage::Param3;
    if (kind >= 250 && kind <= 261)
        return DetailPage::Param4;
    if (kind == 299)
        return DetailPage::Param5;
    return DetailPage::Param9;
}

DetailKeyName FieldKey(DetailField field)
{
    // From is the only key in section SIP. The others are in IPPBX. The return after the switch is
    // reached only for values outside the enum.
    switch (field) {
    case DetailField::Host:
        return {"IPPBX", "Host"};
    case DetailField::From:
        return {"SIP", "From"};
    case DetailField::Telno:
        return {"IPPBX", "Telno"};
    case DetailField::User:
        return {"IPPBX", "User"};
    case DetailField::Password:
        return {"IPPBX", "Password"};
    }
    return {"IPPBX", "Host"};
}

const DetailPageInfo &PageInfo(DetailPage page)
{
    for (const DetailPageInfo &info : kPages)
        if (info.page == page)
            return info;
    // An unknown page gets Param9's entry, the same page PageForKind gives unknown kinds.
    return kPages[sizeof kPages / sizeof kPages[0] - 1];
}

std::vector<DetailField> KeysWritten(DetailPage page)
{
    const DetailPageInfo &info = PageInfo(page);
    // Host comes first, then the page's boxes. For example, Param4 gives Host and Telno. Keys of
    // other pages are left as they are in the file.
    std::vector<DetailField> keys{DetailField::Host};
    for (std::size_t i = 0; i < info.boxCount; ++i)
        keys.push_back(info.boxes[i].field);
    return keys;
}

std::string &DetailValues::operator[](DetailField field)
{
    // Lets loops over kAllFields reach the members by field. A value outside the enum gives Host.
    switch (field) {
    case DetailField::Host:
        return Host;
    case DetailField::From:
        return From;
    case DetailField::Telno:
        return Telno;
    case DetailField::User:
        return User;
    case DetailField::Password:
        return Password;
    }
    return Host;
}

const std::string &DetailValues::operator[](DetailField field) const
{
    // Returns the same member as the mutable overload and writes nothing through it.
    return const_cast<DetailValues &>(*this)[field];
}

DetailValues Trimmed(const DetailValues &values)
{
    DetailValues out;
    for (DetailField f : kAllFields)
        out[f] = std::string(TrimBlanks(values[f]));
    return out;
}

DetailValues ReadDetailValues(const IniFile &ini)
{
    DetailValues values;
    for (DetailField f : kAllFields) {
        const DetailKeyName k = FieldKey(f);
        // A missing key reads as empty. Trimming makes the value match what a trimmed box would
        // give.
        values[f] = std::string(TrimBlanks(ini.ReadString(k.section, k.key, "")));
    }
    return values;
}

void WriteDetailValues(IniFile &ini, DetailPage page, const DetailValues &boxes)
{
    for (DetailField f : KeysWritten(page)) {
        const DetailKeyName k = FieldKey(f);
        // Values are trimmed again here, so untrimmed boxes store the same text. An empty box is
        // passed on as empty text too.
        ini.WriteString(k.section, k.key, TrimBlanks(boxes[f]));
    }
}

bool IsValidIPAddress(std::string_view text)
{
    int parts = 0;
    // IsAddressPart runs before the count rises, so a bad part stops the loop first. Trace for
    // "1.2.3": three parts and no dot left, so false. For "1.2.3.4.5", the fifth part pushes parts
    // to 5 and returns false. For "1.2.3.4.", the empty last part fails.
    for (;;) {
        const std::size_t dot = text.find('.');
        if (!IsAddressPart(text.substr(0, dot)) || ++parts > 4)
            return false;
        if (dot == std::string_view::npos)
            return parts == 4;
        text.remove_prefix(dot + 1);
    }
}

bool ContainsDoubleByte(std::string_view sjis)
{
    // Stepping by character length keeps the second byte of a two-byte character from being read
    // as a lead byte. Empty text returns false.
    for (std::size_t i = 0; i < sjis.size(); i += SjisCharLength(sjis, i))
        if (SjisCharLength(sjis, i) == 2)
            return true;
    return false;
}

bool IsTelephoneNumber(std::string_view sjis)
{
    // Only ASCII digits and '-' pass, and empty text passes. Callers that need a value test for
    // empty text first.
    for (char c : sjis)
        if (!((c >= '0' && c <= '9') || c == '-'))
            return false;
    return true;
}

// Reports only the first refused field in dialog order: the address, then the page's boxes. A
// refused field that the page does not show is never reported. The text follows the box caption,
// so Telno reads "電話番号" on Param1 but "対象番号" on Param3.
DetailCheck CheckStorable(DetailPage page, const std::vector<DetailField> &unstorable)
{
    // One text per box caption of the dialog.
    static const struct {
        const wchar_t *caption;
        const wchar_t *message;
    } kUnstorable[] = {
        {L"IPアドレス：", L"IPアドレスに使用できない文字が含まれています  "},
        {L"内線番号：", L"内線番号に使用できない文字が含まれています  "},
        {L"電話番号：", L"電話番号に使用できない文字が含まれています  "},
        {L"パスワード：", L"パスワードに使用できない文字が含まれています  "},
        {L"対象番号：", L"対象番号に使用できない文字が含まれています  "},
        {L"発信用内線：", L"発信用内線に使用できない文字が含まれています  "},
    };
    const auto refused = [&](DetailField f) {
        return std::find(unstorable.begin(), unstorable.end(), f) != unstorable.end();
    };
    std::vector<const DetailBox *> order = {&kHostBox};
    const DetailPageInfo &info = PageInfo(page);
    for (std::size_t i = 0; i < info.boxCount; ++i)
        order.push_back(&info.boxes[i]);
    for (const DetailBox *box : order) {
        if (!refused(box->field))
            continue;
        for (const auto &u : kUnstorable)
            if (std::wstring_view(u.caption) == box->caption)
                return Fail(u.message, box->field);
        // Fallback text for a caption missing from kUnstorable.
        return Fail(L"使用できない文字が含まれています  ", box->field);
    }
    return DetailCheck();
}

// Checks run in a fixed order and the first failure wins. Every page needs a valid address. Param2
// needs no password but refuses two-byte characters in it. Param4, Param5 and Param9 check only
// the address.
DetailCheck CheckDetail(DetailPage page, const DetailValues &v)
{
    if (v.Host.empty())
        return Fail(kHostEmptyText, DetailField::Host);
    if (!IsValidIPAddress(v.Host))
        return Fail(kHostInvalidText, DetailField::Host, true);
    switch (page) {
    case DetailPage::Param1:
        if (v.From.empty())
            return Fail(kExtensionEmptyText, DetailField::From);
        if (ContainsDoubleByte(v.From))
            return Fail(kExtensionWideText, DetailField::From);
        if (v.Telno.empty())
            return Fail(kTelnoEmptyText, DetailField::Telno);
        if (!IsTelephoneNumber(v.Telno))
            return Fail(kTelnoBadText, DetailField::Telno);
        break;
    case DetailPage::Param2:
        if (v.User.empty())
            return Fail(kExtensionEmptyText, DetailField::User);
        if (ContainsDoubleByte(v.Password))
            return Fail(kPasswordWideText, DetailField::Password);
        break;
    case DetailPage::Param3:
        if (v.User.empty())
            return Fail(kExtensionEmptyText, DetailField::User);
        if (v.Password.empty())
            return Fail(kPasswordEmptyText, DetailField::Password);
        if (ContainsDoubleByte(v.Password))
            return Fail(kPasswordWideText, DetailField::Password);
        break;
    case DetailPage::Param4:
    case DetailPage::Param5:
    case DetailPage::Param9:
        break;
    }
    return DetailCheck();
}

// The reset wording is chosen when the settings file already existed.
const wchar_t *ConfirmQuestion(bool iniExisted) { return iniExisted ? kResetQuestion : kFirstSetQuestion; }

std::wstring DetailSaveFailedText(const std::wstring &path)
{
    // The path stands on its own line above the message.
    return path + L"\r\n上記のファイルに設定を書き込めませんでした  \r\n設定は保存されていません  ";
}

DetailSaveResult SaveDetailSettings(FileOps &ops, const std::wstring &path, DetailPage page, const DetailValues &boxes)
{
    // Reads the file as it is now and sets only the keys of this page plus Host.
    return UpdateIniFile(ops, path, [&](IniFile &ini) { WriteDetailValues(ini, page, boxes); });
}

DetailSaveResult EnsureDefaultHostSetting(FileOps &ops, const std::wstring &path)
{
    // A Host that holds only blanks counts as empty and gets kDefaultHost. If Host is already set,
    // the file is still rewritten unchanged. An unreadable file is not touched.
    return UpdateIniFile(ops, path, [](IniFile &ini) {
        if (sjis_ini::TrimBlanks(ini.ReadString("IPPBX", "Host", "")).empty())
            ini.WriteString("IPPBX", "Host", kDefaultHost);
    });
}

std::size_t NextFocusIndex(const std::vector<bool> &canTakeFocus, std::size_t current)
{
    const std::size_t n = canTakeFocus.size();
    // The search starts after current and wraps around, so current itself is tried last, at step
    // n. Example: {true, false, true} with current 2 gives 0. An empty vector, or one with no true
    // entry, gives the largest size_t.
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = (current + step) % n;
        if (canTakeFocus[i])
            return i;
    }
    return static_cast<std::size_t>(-1);
}

} // namespace lintest
