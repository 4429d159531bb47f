// "次へ(&N)" on the first page, up to the second: the checks of the chosen port or of
// the optical detail settings, the confirmation, the default host, the choice stored
// in memory, the binding prepared and the line opened, and the closing message. The
// sequence runs here, in order, against ApplySystem: the window supplies the boxes,
// the focus and the port list, the port test and the waits, and the calls on the line
// library it has bound. Only the window's thread calls RunApplySettings.
#ifndef LINTEST_APPLY_SETTINGS_H
#define LINTEST_APPLY_SETTINGS_H

#include <cstdint>
#include <string>

#include "main_rules.h"
#include "settings.h"

namespace lintest {

// What the first page shows when "次へ(&N)" is pressed.
struct ApplyChoice {
    int32_t LineChoice = 0;    // 0 analog/INS64, 1 optical (the two radio buttons)
    int AnalogUsbFlag = 0;     // USBFlag of the selected analog kind (0 without one)
    int32_t AnalogCode = 0;    // code of the selected analog item
    int32_t OpticalCode = 0;   // code of the selected optical item
    int PortIndex = 0;         // selected port item (UsbPortIndex for "USB")
    int UsbPortIndex = kUsbPortIndex; // "USB", the last item of the port list
    int StartPortIndex = 0;    // the port item selected at the end of the start-up work
    std::wstring PortText;     // the selected port's text, as the list shows it
    std::string PortBytes;     // the same text in Shift-JIS, as "Lintest.ini" stores it
    uint32_t IpVersion = 0;    // version of the IP-line library
    bool DetailDone = false;   // detail settings saved in the dialog...
    int32_t DetailDevice = 0;  // ...for this optical device
};

// Controls that a refused check puts the focus on.
enum class ApplyFocus { Port, DetailButton };

enum class ApplyIcon { Information, Warning, Error };

class ApplySystem {
public:
    virtual ~ApplySystem() = default;
    // The application object's message box: the tool's caption, OK, the icon.
    virtual void ShowAppMessage(const std::wstring &text, ApplyIcon icon) = 0;
    // Centred over the main window (mode 0), MB_ICONINFORMATION.
    virtual void ShowWindowMessage(const std::wstring &text) = 0;
    // Centred on the screen (mode 2), Yes/No with MB_ICONQUESTION; true for Yes.
    virtual bool Confirm(const std::wstring &question) = 0;
    virtual void SelectPort(int index) = 0;
    virtual void Focus(ApplyFocus control) = 0;
    // Opens the port by name for reading and writing, exclusive, overlapped, and
    // closes it again; false when the open fails.
    virtual bool TestOpenPort(const std::wstring &name) = 0;
    // Waits on the window's thread; the line library's notifications sent meanwhile
    // are taken (and queued) during the wait.
    virtual void Wait(uint32_t ms) = 0;
    // "Telport3ip.ini": Host "192.168.1.1" when it is empty there.
    virtual void EnsureDefaultHost() = 0;
    // The binding the line uses from now on: Telport3 for 0, Telport3ip for 1.
    virtual void UseLibrary(int32_t lineChoice) = 0;
    // Calls on that binding.
    virtual void SetExtendMode(bool value) = 0;
    virtual void LoadKinds() = 0;
    virtual void SelectKind(int32_t typeCode) = 0;
    virtual void SetDeviceType(int32_t typeCode) = 0;
    virtual void SetPort(int32_t port) = 0;
    virtual int32_t LineState() = 0;
    virtual void OpenLine() = 0;
    virtual void OpenLineEx(int32_t lineIndex, int32_t option) = 0;
    // Name of the binding's selected kind, trimmed, for the USB driver message.
    virtual std::wstring SelectedKindName() = 0;
    // The notices of the line so far are dropped; from EnableReceive on the window
    // takes the line's notifications into its queue.
    virtual void EmptyNoticeQueue() = 0;
    virtual void EnableReceive() = 0;
};

// How long an optical line is given before its closing message.
constexpr uint32_t kOpticalSettleMs = 2000;
// The pause after a COM port's test open, whatever its outcome.
constexpr uint32_t kPortTestPauseMs = 500;

// The sequence of "次へ(&N)"; true when the line is open and the second page may show.
// settings.UseType, Adapter and Port change once the question is answered Yes, also
// when the open fails afterwards; NewFunc, CTISet and DLL (the value read at start-up)
// choose the open call. Answering No changes nothing.
bool RunApplySettings(const ApplyChoice &choice, LintestSettings &settings, ApplySystem &system);

} // namespace lintest

#endif
