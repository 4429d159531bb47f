#include "apply_settings.h"

#include "main_rules.h"
#include "texts.h"

namespace lintest {

namespace {

// The analog page: the port must suit the device; another COM port than the start-up
// one must open first. False when the user has to change the port.
bool CheckPort(const ApplyChoice &choice, ApplySystem &system)
{
    switch (CheckAnalogPort(choice.AnalogUsbFlag, choice.PortIndex, choice.StartPortIndex, choice.UsbPortIndex)) {
    case PortCheck::RefuseNeedsCom:
        system.ShowAppMessage(kNeedComPortText, ApplyIcon::Information);
        system.SelectPort(choice.StartPortIndex);
        system.Focus(ApplyFocus::Port);
        return false;
    case PortCheck::RefuseNeedsUsb:
        system.ShowAppMessage(kNeedUsbPortText, ApplyIcon::Information);
        system.SelectPort(choice.UsbPortIndex);
        system.Focus(ApplyFocus::Port);
        return false;
    case PortCheck::TestOpen: {
        const bool opened = system.TestOpenPort(choice.PortText);
        if (!opened) {
            system.ShowAppMessage(kComPortUnusableText, ApplyIcon::Information);
            system.Focus(ApplyFocus::Port);
        }
        system.Wait(kPortTestPauseMs);
        return opened;
    }
    case PortCheck::Accept:
        break;
    }
    return true;
}

ApplyIcon FailureIcon(const OpenFailure &failure)
{
    return failure.Icon == OpenFailure::Icon::Warning ? ApplyIcon::Warning : ApplyIcon::Error;
}

} // namespace

bool RunApplySettings(const ApplyChoice &choice, LintestSettings &settings, ApplySystem &system)
{
    const bool optical = choice.LineChoice == 1;
    const bool detailNeeded = DetailNeeded(choice.IpVersion, choice.OpticalCode);
    if (!optical) {
        if (!CheckPort(choice, system))
            return false;
    } else if (DetailMissing(detailNeeded, choice.DetailDone, choice.DetailDevice, choice.OpticalCode)) {
        system.ShowWindowMessage(kDetailMissingText);
        system.Focus(ApplyFocus::DetailButton);
        return false;
    }
    if (!system.Confirm(kConfirmSettingsText))
        return false;
    if (optical && !detailNeeded)
        system.EnsureDefaultHost();

    settings.UseType = optical ? 1 : 0;
    settings.Adapter = optical ? choice.OpticalCode : choice.AnalogCode;
    system.UseLibrary(settings.UseType);

    system.SetExtendMode(false);
    system.LoadKinds(); // its result is not looked at: SelectKind finds what there is
    system.SelectKind(settings.Adapter);
    system.SetDeviceType(settings.Adapter);
    // Also for an optical line, whose port list is hidden.
    settings.Port = choice.PortBytes;
    system.SetPort(PortNumberOf(choice.PortText));
    if (system.LineState() != 0) {
        // What an earlier open reported is not this line's: the queue starts empty.
        system.EmptyNoticeQueue();
        if (ChooseOpenCall(settings.NewFunc, settings.DLL) == OpenCall::OpenLineEx)
            system.OpenLineEx(0, settings.CTISet ? 1 : 0);
        else
            system.OpenLine();
    }
    if (const auto failure = OpenFailureMessage(system.LineState(), system.SelectedKindName())) {
        system.ShowAppMessage(failure->Text, FailureIcon(*failure));
        return false;
    }
    // From the open on, no notification of the line is lost: those that come while
    // the closing message is up are queued for the second page.
    system.EnableReceive();
    if (optical) {
        system.Wait(kOpticalSettleMs);
        system.ShowAppMessage(kOpticalSettingsDoneText, ApplyIcon::Information);
    } else {
        system.ShowAppMessage(kSettingsDoneText, ApplyIcon::Information);
    }
    return true;
}

} // namespace lintest
