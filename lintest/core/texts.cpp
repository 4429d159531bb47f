/*
 * Defines the caption and fixed message texts declared in texts.h, plus stateless builders that
 * splice a file, export or kind name into a fixed message. Any of them can be called in any order.
 */
#include "texts.h"

namespace lintest {

const wchar_t kToolCaption[] = L"トリカモ 接続テストツール";
const wchar_t kAlreadyRunningText[] = L"既に「トリカモ 接続テストツール」は起動しています  ";
const wchar_t kAnalogKindsFailedText[] = L"アナログ/INS64回線対応機器情報が取得できませんでした  ";
const wchar_t kOpticalKindsFailedText[] = L"光回線対応機器情報が取得できませんでした  ";

const wchar_t kVeAg1NoticeText[] =
    L"「アイコム VE-AG1」はアナログ回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  ";
const wchar_t kVeIg1NoticeText[] =
    L"「アイコム VE-IG1」はINS64回線対応機器ですが  \r\n詳細設定が必要なため光回線対応機器として扱います  ";
const wchar_t kNeedComPortText[] = L"指定した対応機器を使用する場合は  \r\nCOMポートを指定してください  ";
const wchar_t kComPortUnusableText[] = L"指定したCOMポートは使用できません  \r\n別のCOMポートを指定してください  ";
const wchar_t kNeedUsbPortText[] = L"指定したアダプターを使用する場合は  \r\nUSBポートを指定してください  ";
const wchar_t kDetailMissingText[] = L"指定した光回線対応機器を使用する場合の詳細設定が　\r\nおこなわれていません  \r\n"
                                     L"「詳細設定」ボタンをクリックして設定をおこなってください  ";
const wchar_t kConfirmSettingsText[] = L"現在の指定内容で設定を行います  \r\nよろしいですか？　";
const wchar_t kPortOpenFailedText[] = L"通信ポートがオープンできません  ";
const wchar_t kOpticalSettingsDoneText[] =
    L"設定処理を行いました \r\n\r\n光回線の設定は環境によって反映されるまでに \r\n時間がかかる場合があります \r\n"
    L"しばらく時間をおいてから操作することをお勧めします ";
const wchar_t kSettingsDoneText[] = L"設定が完了しました  ";
const wchar_t kReceiveStopsText[] = L"着信番号の取得はできなくなります ";
const wchar_t kCallerDataFailedText[] = L"着信データが正しく取得できませんでした ";
const wchar_t kCloseQuestionText[] = L"「トリカモ 接続テストツール」を終了しますか？  ";
const char kDefaultHost[] = "192.168.1.1";

std::wstring UsbDriverMissingText(const std::wstring &kindName)
{
    // The kind name opens the first line inside corner brackets, and a blank line separates the
    // problem from the instruction.
    return L"「" + kindName + L"」用のUSBドライバーが  \r\n正しくセットアップされていないようです  \r\n\r\n" +
           L"ドライバーをセットアップしてください  ";
}

// Seven names to match the bound declared in the header; their order here is the resolution order
// the header describes.
const char *const kRequiredExports[7] = {"GetTelport3Version", "GetKinds2",   "OpenCommLine", "OpenCommLineEx",
                                         "CloseCommLine",      "TelportDial", "GetHistory"};

const wchar_t *LibraryFileName(unsigned libraryIndex)
{
    static const wchar_t *const names[2] = {L"Telport3.dll", L"Telport3ip.dll"};
    // Only the lowest bit of the index is used, so 0 and 2 give Telport3.dll and 1 and 3 give
    // Telport3ip.dll. No index reads past the two entries.
    return names[libraryIndex & 1];
}

std::wstring LoadLibraryErrorText(const std::wstring &fileName)
{
    // The file name leads and the API name follows untranslated, so the message shows which
    // library failed to load.
    return fileName + L" LoadLibrary Error  \r\nDLLのロードに失敗しました  ";
}

std::wstring GetProcAddressErrorText(const std::wstring &exportName, const std::wstring &fileName)
{
    return exportName + L" (" + fileName + L") GetProcAddress Error  \r\n関数の割り当てに失敗しました  ";
}

std::wstring MissingFileText(const std::wstring &fileName)
{
    return fileName +
           L"\r\n上記のファイルがテストツールと同じフォルダー内に見つかりません \r\nトリカモ 接続テストツール を終了します ";
}

} // namespace lintest
