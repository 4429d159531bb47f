// Every text the tool shows, spelled out once as the user sees it: the two trailing
// blanks, the full-width characters and the "\r\n" breaks included. The other tests
// may compare with the constants; this file holds each constant to its letters.
#include <gtest/gtest.h>

#include <string>

#include "ip_detail.h"
#include "main_rules.h"
#include "pdf_help.h"
#include "texts.h"

using namespace lintest;

namespace {

// Each case is one checked text: the name SCOPED_TRACE shows on failure, the value the code
// builds, and the literal it must equal letter for letter. actual is held by value, so texts
// returned by functions stay alive for the comparison.
struct TextCase {
    const char *name;
    std::wstring actual;
    const wchar_t *expected;
};

// Checks every case without stopping at the first mismatch, so one run reports each text that
// differs. count must not exceed the array; the callers pass std::size of it.
void ExpectTexts(const TextCase *cases, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].actual, std::wstring(cases[i].expected));
    }
}

// Maps a null pointer to the marker "(none)" so an absent text can be compared as a string.
// Building a std::wstring from null is undefined, and the marker turns null-versus-text into a
// readable mismatch.
std::wstring Or(const wchar_t *text) { return text ? std::wstring(text) : std::wstring(L"(none)"); }

} // namespace

TEST(Texts, MessageConstants)
{
    // Most texts end in two ASCII blanks and break lines with "\r\n". Some end in a single blank,
    // and some use a full-width blank, as in kDetailMissingText's first line and the end of
    // kConfirmSettingsText. LibraryFileName picks a file by index: 0 gives the plain library and 1
    // the IP one. ReasonLetterMeaning takes a narrow letter and may return null, hence Or.
    const TextCase cases[] = {
        {"kToolCaption", kToolCaption, L"トリカモ 接続テストツール"},
        {"kAlreadyRunningText", kAlreadyRunningText, L"既に「トリカモ 接続テストツール」は起動しています  "},
        {"kAnalogKindsFailedText", kAnalogKindsFailedText, L"アナログ/INS64回線対応機器情報が取得できませんでした  "},
        {"kOpticalKindsFailedText", kOpticalKindsFailedText, L"光回線対応機器情報が取得できませんでした  "},
        {"kVeAg1NoticeText", kVeAg1NoticeText,
         L"「アイコム VE-AG1」はアナログ回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  "},
        {"kVeIg1NoticeText", kVeIg1NoticeText,
         L"「アイコム VE-IG1」はINS64回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  "},
        {"kNeedComPortText", kNeedComPortText, L"指定した対応機器を使用する場合は  \r\nCOMポートを指定してください  "},
        {"kComPortUnusableText", kComPortUnusableText,
         L"指定したCOMポートは使用できません  \r\n別のCOMポートを指定してください  "},
        {"kNeedUsbPortText", kNeedUsbPortText,
         L"指定したアダプターを使用する場合は  \r\nUSBポートを指定してください  "},
        {"kDetailMissingText", kDetailMissingText,
         L"指定した光回線対応機器を使用する場合の詳細設定が　\r\nおこなわれていません  \r\n"
         L"「詳細設定」ボタンをクリックして設定をおこなってください  "},
        {"kConfirmSettingsText", kConfirmSettingsText, L"現在の指定内容で設定を行います  \r\nよろしいですか？　"},
        {"kPortOpenFailedText", kPortOpenFailedText, L"通信ポートがオープンできません  "},
        {"kOpticalSettingsDoneText", kOpticalSettingsDoneText,
         L"設定処理を行いました \r\n\r\n光回線の設定は環境によって反映されるまでに \r\n時間がかかる場合があります \r\n"
         L"しばらく時間をおいてから操作することをお勧めします "},
        {"kSettingsDoneText", kSettingsDoneText, L"設定が完了しました  "},
        {"kReceiveStopsText", kReceiveStopsText, L"着信番号の取得はできなくなります "},
        {"kCallerDataFailedText", kCallerDataFailedText, L"着信データが正しく取得できませんでした "},
        {"kCloseQuestionText", kCloseQuestionText, L"「トリカモ 接続テストツール」を終了しますか？  "},
        {"LibraryFileName(0)", LibraryFileName(0), L"Telport3.dll"},
        {"LibraryFileName(1)", LibraryFileName(1), L"Telport3ip.dll"},
        // The IP line detail settings dialog.
        {"kDetailCaption", kDetailCaption, L"詳細設定"},
        {"kDetailHeader1", kDetailHeader1, L"対応機器を使用する際の詳細設定を行います"},
        {"kDetailHeader2", kDetailHeader2, L"以下の項目を入力して「設定」をクリックしてください"},
        {"kDetailAttention1", kDetailAttention1, L"※機器を使用する環境が事前に整備されている必要があります"},
        {"kDetailAttention2", kDetailAttention2, L"環境の構築や設定に関しては機器の販売元にお問い合わせください"},
        {"kDetailSetButton", kDetailSetButton, L"設定(&S)"},
        {"kDetailCancelButton", kDetailCancelButton, L"キャンセル"},
        {"kDetailDoneText", kDetailDoneText, L"設定が完了しました  "},
        {"ConfirmQuestion(false)", ConfirmQuestion(false), L"入力した内容で設定をおこないます  \r\nよろしいですか？  "},
        {"ConfirmQuestion(true)", ConfirmQuestion(true), L"入力した内容で再設定します  \r\nよろしいですか？  "},
        // The operation guide viewer.
        {"kGuideFileName", kGuideFileName, L"操作ガイド.pdf"},
        {"kGuideTitle", kGuideTitle, L"トリカモ 接続テストツール操作ガイド"},
        {"ReaderMissingText", ReaderMissingText(), L"Adobe Reader がインストールされていません  "},
        {"ReaderTooOldText", ReaderTooOldText(),
         L"インストールされている Adobe Reader には対応していません  \r\nVer.9 以降の Adobe Reader "
         L"をインストールしてください  "},
        // The state panel of the second page.
        {"StatePanel(Waiting)", StatePanel(LineStateView::Waiting).Text, L"着信待機中"},
        {"StatePanel(NumberReceived)", StatePanel(LineStateView::NumberReceived).Text, L"電話番号取得成功"},
        {"StatePanel(Failed)", StatePanel(LineStateView::Failed).Text, L"接続失敗または電話番号取得失敗"},
        // The tool's own words for a call without a number (the reason letters).
        {"ReasonLetterMeaning(P)", Or(ReasonLetterMeaning("P")), L"非通知"},
        {"ReasonLetterMeaning(C)", Or(ReasonLetterMeaning("C")), L"公衆電話"},
        {"ReasonLetterMeaning(O)", Or(ReasonLetterMeaning("O")), L"表示圏外"},
        {"ReasonLetterMeaning(S)", Or(ReasonLetterMeaning("S")), L"表示不可"},
        {"ReasonLetterMeaning($)", Or(ReasonLetterMeaning("$")), L"番号なし着信"},
    };
    ExpectTexts(cases, std::size(cases));
    // kDefaultHost is a narrow C string rather than a wide one, so it is checked with EXPECT_STREQ
    // outside the wide table.
    EXPECT_STREQ(kDefaultHost, "192.168.1.1");
}

TEST(Texts, BuiltMessages)
{
    // These texts are built from parts. The library name is inserted unchanged, and
    // MissingFileText adds no extension, as the bare Telport3ip case shows. LineErrorMessage puts
    // the code, its text and a blank line first; its tail differs between 199 and 200.
    // DdeFailedText appends " / " and the second value in the 303 case, the only one here passing
    // a nonzero second value. NotReadyWarningText follows the given reader text with a blank line
    // and the start-menu pointer.
    const TextCase cases[] = {
        {"LoadLibraryErrorText", LoadLibraryErrorText(LibraryFileName(1)),
         L"Telport3ip.dll LoadLibrary Error  \r\nDLLのロードに失敗しました  "},
        {"GetProcAddressErrorText", GetProcAddressErrorText(L"TelportDial", LibraryFileName(0)),
         L"TelportDial (Telport3.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  "},
        {"MissingFileText(Telport3.dll)", MissingFileText(L"Telport3.dll"),
         L"Telport3.dll\r\n上記のファイルがテストツールと同じフォルダー内に見つかりません \r\n"
         L"トリカモ 接続テストツール を終了します "},
        {"MissingFileText(Telport3ip.dll)", MissingFileText(L"Telport3ip.dll"),
         L"Telport3ip.dll\r\n上記のファイルがテストツールと同じフォルダー内に見つかりません \r\n"
         L"トリカモ 接続テストツール を終了します "},
        {"MissingFileText(Telport3ip)", MissingFileText(L"Telport3ip"),
         L"Telport3ip\r\n上記のファイルがテストツールと同じフォルダー内に見つかりません \r\n"
         L"トリカモ 接続テストツール を終了します "},
        {"UsbDriverMissingText", UsbDriverMissingText(L"TA-1"),
         L"「TA-1」用のUSBドライバーが  \r\n正しくセットアップされていないようです  \r\n\r\n"
         L"ドライバーをセットアップしてください  "},
        {"LineErrorMessage(200), the environment tail", LineErrorMessage(200, L"障害"),
         L"200\r\n障害\r\n\r\nこのままでは正常に動作しない可能性があります  \r\n"
         L"トリカモ 接続テストツールの動作環境や\r\n使用している機器類の動作状況を確認してください  "},
        {"LineErrorMessage(199), the restart tail", LineErrorMessage(199, L"障害"),
         L"199\r\n障害\r\n\r\nこのままでは正常に動作しない可能性があります  \r\n"
         L"トリカモ 接続テストツールを終了後、Windowsを再起動してください  "},
        {"LineInfoMessage", LineInfoMessage(7, L"情報"), L"7\r\n情報"},
        {"GuideMissingText", GuideMissingText(kGuideTitle),
         L"『トリカモ 接続テストツール操作ガイド』が見つかりません  "},
        {"DdeFailedText(301)", DdeFailedText(301, 0), L"PDFファイルの呼び出しができませんでした  \r\nRC = 301  "},
        {"DdeFailedText(302)", DdeFailedText(302, 0), L"PDFファイルの呼び出しができませんでした  \r\nRC = 302  "},
        {"DdeFailedText(303)", DdeFailedText(303, 16389),
         L"PDFファイルの呼び出しができませんでした  \r\nRC = 303 / 16389  "},
        {"NotReadyWarningText", NotReadyWarningText(ReaderMissingText()),
         L"Adobe Reader がインストールされていません  \r\n\r\nスタートメニューから『トリカモ 接続テストツール』を開き  "
         L"\r\n「操作ガイドの使用について」をご確認ください  "},
        {"DetailSaveFailedText", DetailSaveFailedText(L"C:\\data\\Telport3ip.ini"),
         L"C:\\data\\Telport3ip.ini\r\n上記のファイルに設定を書き込めませんでした  \r\n設定は保存されていません  "},
    };
    ExpectTexts(cases, std::size(cases));
}

TEST(Texts, DetailBoxes)
{
    // box refers either to one of the two standalone boxes or to an entry of a page's boxes array.
    // nullptr in the expected fields marks a text the box does not have.
    struct BoxCase {
        const char *name;
        const DetailBox &box;
        const wchar_t *caption, *explanation1, *explanation2, *hint;
    };
    const DetailPageInfo &p1 = PageInfo(DetailPage::Param1), &p2 = PageInfo(DetailPage::Param2),
                         &p3 = PageInfo(DetailPage::Param3), &p4 = PageInfo(DetailPage::Param4),
                         &p5 = PageInfo(DetailPage::Param5), &p9 = PageInfo(DetailPage::Param9);
    const BoxCase cases[] = {
        {"edtKind", kKindBox, L"機器名：", L"選択されている対応機器名を表示しています", nullptr,
         L"対応機器として選択されている機器名を表示します"},
        {"edtHost", kHostBox, L"IPアドレス：", L"ご使用の機器のIPアドレスを入力してください", nullptr,
         L"使用している機器のIPアドレスを入力します"},
        {"edtFrom1", p1.boxes[0], L"内線番号：", L"使用するIP電話機の内線番号を入力してください", nullptr,
         L"使用するIP電話機の内線番号を入力します"},
        {"edtTelno1", p1.boxes[1], L"電話番号：", L"IP電話番号を入力してください",
         L"この番号にかかってきた着信が取得されます",
         L"IP電話番号を入力します\r\nここで設定した番号に電話かかってきた時に発信者の電話番号を取得します"},
        {"edtUser2", p2.boxes[0], L"内線番号：", L"このパソコンを子機登録した時の内線番号を入力してください", nullptr,
         L"機器側にこのパソコンを子機として事前に登録しておく必要があります\r\nここでは子機登録した時の内線番号を入力し"
         L"ます"},
        {"edtPassword2", p2.boxes[1], L"パスワード：", L"このパソコンを子機登録した時のパスワードを入力してください",
         nullptr,
         L"機器側にこのパソコンを子機として事前に登録しておく必要があります\r\nここでは子機登録した時のパスワードを入力"
         L"します"},
        {"edtUser3", p3.boxes[0], L"内線番号：", L"着信を取得したい電話機の内線番号を入力してください", nullptr,
         L"着信を取得したい電話機の内線番号を入力します"},
        {"edtPassword3", p3.boxes[1], L"パスワード：", L"BelleBoxで設定したWebパスワードを入力してください", nullptr,
         L"BelleBoxで設定したWebパスワードを入力します"},
        {"edtTelno3", p3.boxes[2], L"対象番号：", L"追加で取得したい着信先の電話番号を入力してください", nullptr,
         L"追加で取得したい着信先の電話番号を入力します\r\nこの番号にかかってきた着信も取得されます\r\n"
         L"複数の番号を指定する場合は、番号をカンマで区切って入力します"},
        {"edtFrom3", p3.boxes[3], L"発信用内線：", L"電話を発信する際に利用する内線番号を入力してください", nullptr,
         L"電話を発信する際に利用する内線番号を入力します"},
        {"edtTelno4", p4.boxes[0], L"対象番号：", L"取得したい着信先の電話番号を入力してください",
         L"未入力の場合、すべての番号にかかってきた着信が取得されます",
         L"取得したい着信先の電話番号を入力します\r\nこの番号にかかってきた着信が取得されます\r\n"
         L"複数の番号を指定する場合は、番号をカンマで区切って入力します\r\n"
         L"未入力の場合は、すべての番号にかかってきた着信が取得されます"},
        {"edtTelno5", p5.boxes[0], L"対象番号：", L"取得したい着信先の電話番号や内線番号を入力してください",
         L"未入力の場合、すべての番号にかかってきた着信が取得されます",
         L"取得したい着信先の電話番号や内線番号を入力します\r\nこの番号にかかってきた着信が取得されます\r\n"
         L"複数の番号を指定する場合は、番号をカンマで区切って入力します\r\n"
         L"未入力の場合は、すべての番号にかかってきた着信が取得されます"},
        {"edtUser9", p9.boxes[0], L"内線番号：", L"着信を取得したい電話機の内線番号を入力してください", nullptr,
         L"着信を取得したい電話機の内線番号を入力します"},
        {"edtPassword9", p9.boxes[1], L"パスワード：", L"機器に接続するためのパスワードを入力してください", nullptr,
         L"機器に接続するためのパスワードを入力します"},
        {"edtTelno9", p9.boxes[2], L"対象番号：", L"取得したい着信先の電話番号や内線番号を入力してください", nullptr,
         L"取得したい電話番号や内線番号を入力します\r\n複数の番号を指定する場合は、番号をカンマで区切って入力します"},
        {"edtFrom9", p9.boxes[3], L"発信用内線：", L"電話を発信する際に利用する内線番号を入力してください", nullptr,
         L"電話を発信する際に利用する内線番号を入力します"},
    };
    // boxCount says how many entries of each page's boxes array are in use. The cases above index
    // only within these counts.
    EXPECT_EQ(p1.boxCount, 2u);
    EXPECT_EQ(p2.boxCount, 2u);
    EXPECT_EQ(p3.boxCount, 4u);
    EXPECT_EQ(p4.boxCount, 1u);
    EXPECT_EQ(p5.boxCount, 1u);
    EXPECT_EQ(p9.boxCount, 4u);
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Widens the name one char at a time, which is enough because every box name here is plain
        // ASCII.
        EXPECT_EQ(Or(c.box.name), std::wstring(c.name, c.name + std::string(c.name).size()));
        EXPECT_EQ(Or(c.box.caption), Or(c.caption));
        EXPECT_EQ(Or(c.box.explanation[0]), Or(c.explanation1));
        EXPECT_EQ(Or(c.box.explanation[1]), Or(c.explanation2));
        EXPECT_EQ(Or(c.box.hint), Or(c.hint));
    }
}

// These are the export names the binding looks up, in table order. The test pins both the names
// and the order of the first seven entries.
TEST(Texts, RequiredExports)
{
    const std::string order[] = {"GetTelport3Version", "GetKinds2",   "OpenCommLine", "OpenCommLineEx",
                                 "CloseCommLine",      "TelportDial", "GetHistory"};
    // The bound 7 is fixed here and matches the seven names in order.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kRequiredExports[i], order[i]);
}
