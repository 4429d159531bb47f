// The binding's messages, exactly as the user sees them.
#include <gtest/gtest.h>

#include "texts.h"

using namespace lintest;

TEST(Texts, BindingMessages)
{
    EXPECT_EQ(LoadLibraryErrorText(LibraryFileName(1)),
              L"Telport3ip.dll LoadLibrary Error  \r\nDLLのロードに失敗しました  ");
    EXPECT_EQ(GetProcAddressErrorText(L"TelportDial", LibraryFileName(0)),
              L"TelportDial (Telport3.dll) GetProcAddress Error  \r\n関数の割り当てに失敗しました  ");
    EXPECT_EQ(MissingFileText(L"Telport3ip"),
              L"Telport3ip\r\n上記のファイルがテストツールと同じフォルダー内に見つかりません \r\n"
              L"トリカモ 接続テストツール を終了します ");
    const std::string order[] = {"GetTelport3Version", "GetKinds2", "OpenCommLine", "OpenCommLineEx",
                                 "CloseCommLine", "TelportDial", "GetHistory"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(kRequiredExports[i], order[i]);
}
