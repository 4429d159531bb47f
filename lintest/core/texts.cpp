#include "texts.h"

namespace lintest {

const wchar_t kToolCaption[] = L"トリカモ 接続テストツール";
const wchar_t kAlreadyRunningText[] = L"既に「トリカモ 接続テストツール」は起動しています  ";
const wchar_t kAnalogKindsFailedText[] = L"アナログ/INS64回線対応機器情報が取得できませんでした  ";
const wchar_t kOpticalKindsFailedText[] = L"光回線対応機器情報が取得できませんでした  ";

const char *const kRequiredExports[7] = {"GetTelport3Version", "GetKinds2",   "OpenCommLine", "OpenCommLineEx",
                                         "CloseCommLine",      "TelportDial", "GetHistory"};

const wchar_t *LibraryFileName(unsigned libraryIndex)
{
    static const wchar_t *const names[2] = {L"Telport3.dll", L"Telport3ip.dll"};
    return names[libraryIndex & 1];
}

std::wstring LoadLibraryErrorText(const std::wstring &fileName)
{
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
