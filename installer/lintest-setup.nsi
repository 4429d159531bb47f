; Setup program of the トリカモ 接続テストツール (Lintest.exe, Telport3.dll, Telport3ip.dll
; with its file "Telport3ip", the operation guide and the note on using it).
;
; Built by build_setup.cmake, which passes:
;   ARCH        win32 (the shipped 32-bit setup) or win64 (the x86_64 twin for the Wine tests)
;   DIST        folder with the tool's files (dist/lintest/win32 or dist/lintest/win64)
;   ICON        the tool's icon, also the setup's
;   NOTE        the generated "操作ガイドの使用について.txt"
;   OUTFILE     the setup program to write
;   VERSION     the project's version, four numbers
;   HAVE_GUIDE  defined when DIST holds "操作ガイド.pdf"
;   SIMULATOR   defined when DIST's Telport3ip.dll is the project's simulator
;   SUPPORT_CONTACT  the maker's web site, when the build has a support contact
;
; Per machine: files under Program Files (the x86 one for the 32-bit setup on 64-bit
; Windows), shortcuts in the all-users Start menu, the uninstall entry under HKLM.
; A newer setup runs the uninstaller of the installed copy first (in place, silently),
; so files that the new version no longer ships do not stay behind. The uninstaller
; removes its own files by name and never an INI file that the tool wrote next to
; itself. The settings folder (Kovato\Lintest below the all-users application data
; folder: "Lintest.ini" and "Telport3ip.ini", which holds the IP line's password) is
; removed only when the user answers Yes to the uninstaller's question; "いいえ" is
; its default button, and a quiet uninstall (/S, as a newer setup runs it) keeps it.

Unicode true
!if "${ARCH}" == "win64"
  Target amd64-unicode
!else if "${ARCH}" == "win32"
  Target x86-unicode
!else
  !error "ARCH must be win32 or win64"
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define TOOL_NAME "トリカモ 接続テストツール"
!define PUBLISHER "Kovato"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kovato.Lintest"
!define GUIDE_FILE "操作ガイド.pdf"
!define GUIDE_LINK "操作ガイド"
!define NOTE_NAME "操作ガイドの使用について"
; The tool's single-instance mutex: while it exists the tool runs and holds its files.
!define TOOL_MUTEX "Kovato.Torikamo.Lintest.Instance"

; The uninstall entry carries the tool's own file version.
!getdllversion "${DIST}/Lintest.exe" TOOLVER_
!define TOOL_VERSION "${TOOLVER_1}.${TOOLVER_2}.${TOOLVER_3}.${TOOLVER_4}"
!if "${TOOL_VERSION}" != "${VERSION}"
  !warning "Lintest.exe carries file version ${TOOL_VERSION}, the project is at ${VERSION}"
!endif
!ifndef HAVE_GUIDE
  !warning "${DIST} holds no ${GUIDE_FILE}: the setup ships without the guide"
!endif

!ifdef SIMULATOR
  !define SIM_TEXT "ご注意：このパッケージの光回線用ライブラリ（Telport3ip.dll）は、試験用の模擬ライブラリ（シミュレータ）です。本物の IP 回線ライブラリではなく、光回線の機器には接続しません。$\r$\n$\r$\n"
  !define SIM_SHORT "光回線用ライブラリ（Telport3ip.dll）は試験用の模擬ライブラリ（シミュレータ）です。"
!else
  !define SIM_TEXT ""
  !define SIM_SHORT ""
!endif

!ifdef HAVE_GUIDE
  !define CONTENTS_TEXT "ツール、デバイス ライブラリ、光回線用ライブラリと操作ガイド"
!else
  !define CONTENTS_TEXT "ツール、デバイス ライブラリと光回線用ライブラリ"
!endif

Name "${TOOL_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Kovato\Lintest"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestSupportedOS all
SetCompressor /SOLID lzma
BrandingText "${PUBLISHER}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The welcome title broken where the words part: on one line it is too long for the
; page, and the page would break it inside "ようこそ".
!define MUI_WELCOMEPAGE_TITLE "${TOOL_NAME}$\r$\nセットアップへようこそ"
; Lines broken between words where the page would break them inside one.
!define MUI_WELCOMEPAGE_TEXT "このプログラムは「${TOOL_NAME}」バージョン ${VERSION} を$\r$\nこのコンピューターにインストールします。$\r$\n$\r$\n${CONTENTS_TEXT}を$\r$\nインストールし、スタート メニューに『${TOOL_NAME}』を$\r$\n作ります。$\r$\n$\r$\n${SIM_TEXT}$_CLICK"
; About seven lines of text fit above the check box.
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "「${TOOL_NAME}」をインストールしました。$\r$\nスタート メニューの『${TOOL_NAME}』から起動できます。$\r$\n$\r$\n${SIM_SHORT}"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\${NOTE_NAME}.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "「${NOTE_NAME}」を表示する"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
; The confirmation names the button as it reads (UninstallButtonText below).
!define MUI_UNCONFIRMPAGE_TEXT_TOP "「${TOOL_NAME}」を次のフォルダーから削除します。$\r$\n［削除］をクリックすると始まります。"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
; The Japanese language file names the uninstaller's button in half-width katakana;
; the full-width word does not fit the button, so it says what it does in short.
UninstallButtonText "削除(&U)"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${TOOL_NAME}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${TOOL_NAME} セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "(C) ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "OriginalFilename" "Lintest-${VERSION}-setup.exe"
!ifdef SIMULATOR
  VIAddVersionKey /LANG=${LANG_JAPANESE} "Comments" "Telport3ip.dll は試験用の模擬ライブラリ（シミュレータ）で、本物の IP 回線ライブラリではありません"
!endif

; Per-machine set-up needs an administrator (Windows XP has no elevation prompt).
; The tool must not run meanwhile: its files would be in use.
!macro GUARDS un
Function ${un}CheckAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "「${TOOL_NAME}」のインストールとアンインストールには管理者の権限が必要です。管理者としてやり直してください。" /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
FunctionEnd

Function ${un}CheckToolClosed
  ${Do}
    ; SYNCHRONIZE access is enough to see that the mutex exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${TOOL_MUTEX}") p .r0'
    ${If} $0 P= 0
      Return
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "「${TOOL_NAME}」が起動しています。ツールを終了してから [再試行] をクリックしてください。" /SD IDCANCEL IDRETRY retry_tool
    SetErrorLevel 32 ; ERROR_SHARING_VIOLATION
    Quit
    retry_tool:
  ${Loop}
FunctionEnd
!macroend
!insertmacro GUARDS ""
!insertmacro GUARDS "un."

Function .onInit
  SetShellVarContext all
  Call CheckAdministrator
  Call CheckToolClosed
FunctionEnd

Function un.onInit
  SetShellVarContext all
  Call un.CheckAdministrator
  Call un.CheckToolClosed
FunctionEnd

; An installed copy (this version or another) is removed by its own uninstaller,
; run in its folder and waited for; the settings stay as they are.
Function RemovePrevious
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "インストール済みの「${TOOL_NAME}」を削除します: $0"
  ClearErrors
  ExecWait '"$0\uninstall.exe" /S _?=$0' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    DetailPrint "以前のバージョンのアンインストーラーが失敗しました (コード $1)。ファイルを上書きします。"
  ${EndIf}
  ; Run in place, the old uninstaller cannot delete itself.
  Delete "$0\uninstall.exe"
  RMDir "$0"
FunctionEnd

Section "-Tool"
  SetShellVarContext all
  Call RemovePrevious

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${DIST}/Lintest.exe"
  File "${DIST}/Telport3.dll"
  File "${DIST}/Telport3ip.dll"
  File "${DIST}/Telport3ip"
!ifdef HAVE_GUIDE
  File "${DIST}/${GUIDE_FILE}"
!endif
  File "${NOTE}"
!ifdef SIMULATOR
  DetailPrint "Telport3ip.dll: 試験用の模擬ライブラリ（シミュレータ）"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Shortcuts start in the tool's folder (the current output path).
  CreateDirectory "$SMPROGRAMS\${TOOL_NAME}"
  CreateShortcut "$SMPROGRAMS\${TOOL_NAME}\${TOOL_NAME}.lnk" "$INSTDIR\Lintest.exe" "" "$INSTDIR\Lintest.exe" 0
!ifdef HAVE_GUIDE
  CreateShortcut "$SMPROGRAMS\${TOOL_NAME}\${GUIDE_LINK}.lnk" "$INSTDIR\${GUIDE_FILE}"
!endif
  CreateShortcut "$SMPROGRAMS\${TOOL_NAME}\${NOTE_NAME}.lnk" "$INSTDIR\${NOTE_NAME}.txt"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${TOOL_NAME}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${TOOL_VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Lintest.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
!ifdef SUPPORT_CONTACT
  WriteRegStr HKLM "${UNINST_KEY}" "URLInfoAbout" "${SUPPORT_CONTACT}"
  WriteRegStr HKLM "${UNINST_KEY}" "HelpLink" "${SUPPORT_CONTACT}"
!else
  WriteRegStr HKLM "${UNINST_KEY}" "Contact" "サポート窓口は設定されていません"
!endif
!ifdef SIMULATOR
  WriteRegStr HKLM "${UNINST_KEY}" "Comments" "光回線用ライブラリ（Telport3ip.dll）は試験用の模擬ライブラリ（シミュレータ）です"
!endif
  WriteRegDWORD HKLM "${UNINST_KEY}" "VersionMajor" ${TOOLVER_1}
  WriteRegDWORD HKLM "${UNINST_KEY}" "VersionMinor" ${TOOLVER_2}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

; The uninstaller's question on the settings: what they hold and where, in lines of at
; most 18 full-width characters (Wine's message box wraps after about 20), so the box
; never breaks a line inside a word.
!define SETTINGS_FOLDER "$APPDATA\Kovato\Lintest"
!define SETTINGS_QUESTION "「${TOOL_NAME}」の$\r$\n\
設定も削除しますか？$\r$\n$\r$\n\
設定ファイル（Lintest.ini、Telport3ip.ini）$\r$\n\
には、次の内容が保存されています。$\r$\n\
・回線の種類、対応機器、ポート$\r$\n\
・光回線の詳細設定：機器のアドレス、$\r$\n\
　ユーザー名、パスワード、電話番号など$\r$\n\
保存場所：${SETTINGS_FOLDER}$\r$\n$\r$\n\
［いいえ］を選ぶと設定は残り、$\r$\n\
もう一度インストールしたときに$\r$\n\
そのまま使えます。"

Section "Uninstall"
  SetShellVarContext all
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "${SETTINGS_QUESTION}" /SD IDNO IDNO keep_settings
    ; By name: the two files and what an interrupted save of the tool left beside them.
    Delete "${SETTINGS_FOLDER}\Lintest.ini"
    Delete "${SETTINGS_FOLDER}\Telport3ip.ini"
    Delete "${SETTINGS_FOLDER}\Lintest.ini.tmp"
    Delete "${SETTINGS_FOLDER}\Telport3ip.ini.tmp"
    RMDir "${SETTINGS_FOLDER}"
    RMDir "$APPDATA\Kovato"
    DetailPrint "設定を削除しました: ${SETTINGS_FOLDER}"
  keep_settings:
  Delete "$SMPROGRAMS\${TOOL_NAME}\${TOOL_NAME}.lnk"
  Delete "$SMPROGRAMS\${TOOL_NAME}\${GUIDE_LINK}.lnk"
  Delete "$SMPROGRAMS\${TOOL_NAME}\${NOTE_NAME}.lnk"
  RMDir "$SMPROGRAMS\${TOOL_NAME}"

  ; By name only: Lintest.ini or Telport3ip.ini beside the tool (its settings when the
  ; shared settings folder could not be made) keep the folder.
  Delete "$INSTDIR\Lintest.exe"
  Delete "$INSTDIR\Telport3.dll"
  Delete "$INSTDIR\Telport3ip.dll"
  Delete "$INSTDIR\Telport3ip"
  Delete "$INSTDIR\${GUIDE_FILE}"
  Delete "$INSTDIR\${NOTE_NAME}.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${GetParent} "$INSTDIR" $0
  ${If} $0 == "$PROGRAMFILES\Kovato"
    RMDir "$0"
  ${EndIf}

  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
