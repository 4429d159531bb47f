// "次へ(&N)" from the first page against a scripted window, port and line library:
// every call is logged in order, so each case states the whole sequence it expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apply_settings.h"
#include "main_rules.h"
#include "texts.h"

using namespace lintest;

namespace {

// Maps each character below 0x80 to the same byte and any other to '?', so L"COM12" becomes
// "COM12"; the log and the stored-port checks compare these narrow forms.
std::string Narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 0x80 ? static_cast<char>(c) : '?';
    return s;
}

// Any icon other than Information or Warning is logged as "error", so the expected steps tell
// those two apart from the rest but not the rest from each other.
const char *IconName(ApplyIcon icon)
{
    return icon == ApplyIcon::Information ? "information" : icon == ApplyIcon::Warning ? "warning" : "error";
}

// Stands in for the window, the port and the line library: each call appends one entry to Log in
// call order, each message or question also appends its text to Texts, and the public flags set
// before RunApplySettings decide what the calls return.
class ScriptedSystem : public ApplySystem {
public:
    // Boxes are logged by which text they show; the texts are compared by value.
    std::vector<std::string> Log;
    // Holds the shown texts in the same order as their "app box", "window box" or "confirm"
    // entries in Log.
    std::vector<std::wstring> Texts;
    // Returned by Confirm; false plays the user answering no, after which nothing more may be
    // logged.
    bool AnswerYes = true;
    bool PortOpens = true;
    int32_t StateBefore = -1; // LineState before the open
    int32_t StateAfter = 0;   // LineState the open leaves
    // Returned by LineState, which logs nothing; LoadKinds sets it to StateBefore and either open
    // sets it to StateAfter, so a read before LoadKinds sees -1, one between LoadKinds and the
    // open sees StateBefore, and one after the open sees StateAfter.
    int32_t State = -1;

    void ShowAppMessage(const std::wstring &text, ApplyIcon icon) override
    {
        Texts.push_back(text);
        Log.push_back(std::string("app box ") + IconName(icon));
    }
    void ShowWindowMessage(const std::wstring &text) override
    {
        Texts.push_back(text);
        Log.push_back("window box");
    }
    bool Confirm(const std::wstring &question) override
    {
        Texts.push_back(question);
        Log.push_back(AnswerYes ? "confirm yes" : "confirm no");
        return AnswerYes;
    }
    void SelectPort(int index) override { Log.push_back("select port " + std::to_string(index)); }
    void Focus(ApplyFocus control) override
    {
        Log.push_back(control == ApplyFocus::Port ? "focus port" : "focus detail");
    }
    bool TestOpenPort(const std::wstring &name) override
    {
        Log.push_back("test open " + Narrow(name));
        return PortOpens;
    }
    void Wait(uint32_t ms) override { Log.push_back("wait " + std::to_string(ms)); }
    void EnsureDefaultHost() override { Log.push_back("default host"); }
    void UseLibrary(int32_t lineChoice) override { Log.push_back("library " + std::to_string(lineChoice)); }
    void SetExtendMode(bool value) override { Log.push_back(std::string("extend ") + (value ? "on" : "off")); }
    // Setting State here lets a case make the line look open already once the kinds are loaded, as
    // the case with StateBefore 0 does.
    void LoadKinds() override
    {
        State = StateBefore;
        Log.push_back("load kinds");
    }
    void SelectKind(int32_t code) override { Log.push_back("select kind " + std::to_string(code)); }
    void SetDeviceType(int32_t code) override { Log.push_back("device type " + std::to_string(code)); }
    void SetPort(int32_t port) override { Log.push_back("port " + std::to_string(port)); }
    int32_t LineState() override { return State; }
    void OpenLine() override
    {
        State = StateAfter;
        Log.push_back("open line");
    }
    // Both open variants leave the same state, so the result cases do not depend on which open
    // RunApplySettings picks.
    void OpenLineEx(int32_t lineIndex, int32_t option) override
    {
        State = StateAfter;
        Log.push_back("open line ex " + std::to_string(lineIndex) + " " + std::to_string(option));
    }
    // A fixed name, matched by UsbDriverMissingText(L"TA-1") in the open-result cases.
    std::wstring SelectedKindName() override { return L"TA-1"; }
    void EmptyNoticeQueue() override { Log.push_back("empty queue"); }
    void EnableReceive() override { Log.push_back("receive"); }
};

using Steps = std::vector<std::string>;

// The analog device on COM1 (the start-up port), opened by OpenLine.
ApplyChoice Analog(int usbFlag, int portIndex, int startPortIndex = 0, const std::vector<int> &extraPorts = {})
{
    // The port list comes from PortNames with any extra COM numbers, the USB item's index from
    // UsbPortIndex on that list, and PortText and PortBytes from the item at portIndex, which must
    // lie inside the list.
    ApplyChoice c;
    c.LineChoice = 0;
    c.AnalogUsbFlag = usbFlag;
    c.AnalogCode = 12;
    c.OpticalCode = 250;
    c.PortIndex = portIndex;
    c.StartPortIndex = startPortIndex;
    const std::vector<std::wstring> names = PortNames(extraPorts);
    c.UsbPortIndex = UsbPortIndex(names);
    c.PortText = names[static_cast<size_t>(portIndex)];
    c.PortBytes = Narrow(c.PortText);
    return c;
}

// Fixes the port to item 2, "COM3", set directly rather than taken from PortNames; the three
// detail fields decide whether the detail check refuses the choice.
ApplyChoice Optical(int32_t code, uint32_t ipVersion, bool detailDone, int32_t detailDevice)
{
    ApplyChoice c;
    c.LineChoice = 1;
    c.AnalogCode = 12;
    c.OpticalCode = code;
    c.PortIndex = 2;
    c.PortText = L"COM3";
    c.PortBytes = "COM3";
    c.IpVersion = ipVersion;
    c.DetailDone = detailDone;
    c.DetailDevice = detailDevice;
    return c;
}

// The messages as the user reads them.
const wchar_t kSaysNeedCom[] = L"指定した対応機器を使用する場合は  \r\nCOMポートを指定してください  ";
const wchar_t kSaysNeedUsb[] = L"指定したアダプターを使用する場合は  \r\nUSBポートを指定してください  ";
const wchar_t kSaysComUnusable[] = L"指定したCOMポートは使用できません  \r\n別のCOMポートを指定してください  ";
const wchar_t kSaysConfirm[] = L"現在の指定内容で設定を行います  \r\nよろしいですか？　";
const wchar_t kSaysDone[] = L"設定が完了しました  ";
const wchar_t kSaysOpenFailed[] = L"通信ポートがオープンできません  ";
const wchar_t kSaysOpticalDone[] =
    L"設定処理を行いました \r\n\r\n光回線の設定は環境によって反映されるまでに \r\n時間がかかる場合があります \r\n"
    L"しばらく時間をおいてから操作することをお勧めします ";
const wchar_t kSaysDetailMissing[] = L"指定した光回線対応機器を使用する場合の詳細設定が　\r\nおこなわれていません  \r\n"
                                     L"「詳細設定」ボタンをクリックして設定をおこなってください  ";

// The steps after "confirm yes" for the analog device on the first item: "port 1" is the number
// taken from COM1, the notice queue is emptied before the open and receiving is enabled after it,
// and the information box comes last. Entry 8 is the open call that the open-call cases replace.
const Steps kOpenAnalogCom1 = {"library 0",  "extend off", "load kinds", "select kind 12", "device type 12",
                               "port 1",     "empty queue", "open line", "receive",         "app box information"};

// Takes a by value, so the caller's list is left as it was.
Steps Join(Steps a, const Steps &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ApplySettings, PortChecksShowTheirMessageSelectAndFocusOrGoOn)
{
    struct Case {
        const char *name;
        int usbFlag, portIndex, startPortIndex;
        bool portOpens;
        Steps steps;
        std::vector<std::wstring> texts;
        bool result;
    };
    // With no extra ports the list is COM1..COM9 with USB at index 9, hence "select port 9" for
    // the USB device on COM3; a COM device on USB is sent back to its start-up item, 2 here. A
    // port other than the start-up one is test-opened, and "wait 500" comes after the box when it
    // is refused but before the question when it opens.
    const Case cases[] = {
        {"COM device on USB", 0, kUsbPortIndex, 2, true,
         {"app box information", "select port 2", "focus port"}, {kSaysNeedCom}, false},
        {"USB device on COM3", 1, 2, 0, true,
         {"app box information", "select port 9", "focus port"}, {kSaysNeedUsb}, false},
        {"COM device on another COM port that is in use", 0, 2, 0, false,
         {"test open COM3", "app box information", "focus port", "wait 500"}, {kSaysComUnusable}, false},
        {"COM device on another COM port that opens", 0, 2, 0, true,
         {"test open COM3", "wait 500", "confirm yes", "library 0", "extend off", "load kinds", "select kind 12",
          "device type 12", "port 3", "empty queue", "open line", "receive", "app box information"},
         {kSaysConfirm, kSaysDone}, true},
        {"COM device on the start-up port: no test open", 0, 0, 0, true, Join({"confirm yes"}, kOpenAnalogCom1),
         {kSaysConfirm, kSaysDone}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem system;
        system.PortOpens = c.portOpens;
        LintestSettings settings;
        // Preset so that the last check can tell a stored port from an untouched one.
        settings.Port = "COM1";
        const bool result = RunApplySettings(Analog(c.usbFlag, c.portIndex, c.startPortIndex), settings, system);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(system.Log, c.steps);
        EXPECT_EQ(system.Texts, c.texts);
        // A refused port changes no setting; an accepted one is stored.
        EXPECT_EQ(settings.Port, c.result ? Narrow(PortNames()[static_cast<size_t>(c.portIndex)]) : "COM1");
    }
}

// The PC has COM12 and COM20 besides COM1..COM9: they follow COM9, "USB" is item 11,
// and a port above 9 is checked, opened and stored like the others.
TEST(ApplySettings, PortsAboveNineAreComPortsLikeTheOthers)
{
    const std::vector<int> extra = {12, 20};
    struct Case {
        const char *name;
        int usbFlag, portIndex, startPortIndex;
        Steps steps;
        bool result;
        const char *stored;
    };
    // The logged port number is taken from the item's text, so COM12 at index 9 logs "port 12" and
    // the USB item logs "port 0". A COM device sent off USB returns to start-up item 10, COM20,
    // and a USB device is sent to item 11.
    const Case cases[] = {
        {"COM device on COM12 that opens", 0, 9, 0,
         {"test open COM12", "wait 500", "confirm yes", "library 0", "extend off", "load kinds", "select kind 12",
          "device type 12", "port 12", "empty queue", "open line", "receive", "app box information"},
         true, "COM12"},
        {"COM12 is the start-up port: no test open", 0, 9, 9,
         {"confirm yes", "library 0", "extend off", "load kinds", "select kind 12", "device type 12", "port 12",
          "empty queue", "open line", "receive", "app box information"},
         true, "COM12"},
        {"COM device on USB: back to the start-up COM20", 0, 11, 10,
         {"app box information", "select port 10", "focus port"}, false, "COM1"},
        {"USB device on COM20: USB is the last item", 1, 10, 0,
         {"app box information", "select port 11", "focus port"}, false, "COM1"},
        {"USB device on USB", 1, 11, 9,
         {"confirm yes", "library 0", "extend off", "load kinds", "select kind 12", "device type 12", "port 0",
          "empty queue", "open line", "receive", "app box information"},
         true, "USB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem system;
        LintestSettings settings;
        settings.Port = "COM1";
        EXPECT_EQ(RunApplySettings(Analog(c.usbFlag, c.portIndex, c.startPortIndex, extra), settings, system),
                  c.result);
        EXPECT_EQ(system.Log, c.steps);
        EXPECT_EQ(settings.Port, c.stored);
    }
}

// A USB device on the USB item gets no test open, opens with port 0 and stores the item's text
// "USB".
TEST(ApplySettings, UsbDeviceOpensWithPortZeroAndStoresUsb)
{
    ScriptedSystem system;
    LintestSettings settings;
    ASSERT_TRUE(RunApplySettings(Analog(1, kUsbPortIndex), settings, system));
    EXPECT_EQ(system.Log, (Steps{"confirm yes", "library 0", "extend off", "load kinds", "select kind 12",
                                 "device type 12", "port 0", "empty queue", "open line", "receive",
                                 "app box information"}));
    EXPECT_EQ(settings.Port, "USB");
}

TEST(ApplySettings, OpticalDetailCheckDependsOnTheDeviceAndTheSavedDetails)
{
    // Unlike the analog sequence, this one loads library 1, logs "port 3" for COM3 and waits 2000
    // between enabling receive and the box.
    auto openOptical = [](int32_t code) {
        return Steps{"library 1",   "extend off",  "load kinds", "select kind " + std::to_string(code),
                     "device type " + std::to_string(code), "port 3", "empty queue", "open line",
                     "receive",     "wait 2000",   "app box information"};
    };
    struct Case {
        const char *name;
        int32_t code;
        uint32_t ipVersion;
        bool detailDone;
        int32_t detailDevice;
        Steps steps; // before the binding is prepared
        bool result;
    };
    // Code 250 passes the detail check only when details were saved for that same code. Codes 270
    // and 271 with kIpVersionNoDetail skip the check whether or not details were saved and ensure
    // the default host after the question; one version lower, 270 needs details again.
    const Case cases[] = {
        {"needs details, none saved", 250, kIpVersionNoDetail, false, 0, {"window box", "focus detail"}, false},
        {"needs details, saved for another device", 250, kIpVersionNoDetail, true, 251,
         {"window box", "focus detail"}, false},
        {"needs details, saved for it", 250, kIpVersionNoDetail, true, 250, {"confirm yes"}, true},
        {"270 with a library before 0x1000100 needs details", 270, kIpVersionNoDetail - 1, false, 0,
         {"window box", "focus detail"}, false},
        {"270 with 0x1000100: no details, the default host", 270, kIpVersionNoDetail, false, 0,
         {"confirm yes", "default host"}, true},
        {"271 with 0x1000100, details saved for another device", 271, kIpVersionNoDetail, true, 250,
         {"confirm yes", "default host"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSystem system;
        LintestSettings settings;
        const bool result = RunApplySettings(Optical(c.code, c.ipVersion, c.detailDone, c.detailDevice), settings,
                                             system);
        EXPECT_EQ(result, c.result);
        Steps expected = c.steps;
        // Only a successful run opens the line; UseType takes LineChoice 1 and Adapter the optical
        // code.
        if (c.result) {
            expected = Join(expected, openOptical(c.code));
            EXPECT_EQ(system.Texts.back(), std::wstring(kSaysOpticalDone));
            EXPECT_EQ(settings.UseType, 1);
            EXPECT_EQ(settings.Adapter, c.code);
            EXPECT_EQ(settings.Port, "COM3") << "the hidden port list's text is stored too";
        } else {
            // A refusal shows only the missing-detail text, through the window's box rather than
            // the app's.
            EXPECT_EQ(system.Texts, std::vector<std::wstring>{kSaysDetailMissing});
        }
        EXPECT_EQ(system.Log, expected);
    }
}

TEST(ApplySettings, NoToTheQuestionChangesNothing)
{
    // Covers the start-up port, a test-opened port whose wait comes before the question, and an
    // optical device without details.
    for (const ApplyChoice &choice : {Analog(0, 0), Analog(0, 3), Optical(270, kIpVersionNoDetail, false, 0)}) {
        SCOPED_TRACE(choice.LineChoice);
        ScriptedSystem system;
        system.AnswerYes = false;
        LintestSettings settings;
        // Unusual preset values, so any write by RunApplySettings would show.
        settings.UseType = 5;
        settings.Adapter = 77;
        settings.Port = "COM7";
        EXPECT_FALSE(RunApplySettings(choice, settings, system));
        EXPECT_EQ(system.Log.back(), "confirm no") << "nothing after the question";
        EXPECT_EQ(settings.UseType, 5);
        EXPECT_EQ(settings.Adapter, 77);
        EXPECT_EQ(settings.Port, "COM7");
    }
}

TEST(ApplySettings, OpenCallFollowsNewFuncAndTheStoredLibraryVersion)
{
    struct Case {
        bool newFunc, ctiSet;
        const char *storedDLL;
        const char *open;
    };
    const Case cases[] = {
        {false, true, "33554439", "open line"},       {true, true, "33554439", "open line ex 0 1"},
        {true, false, "33554440", "open line ex 0 0"}, {true, true, "33554438", "open line"},
        {true, true, "", "open line"},                 {true, true, "2.0.0.7", "open line"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.storedDLL);
        SCOPED_TRACE(c.newFunc);
        ScriptedSystem system;
        LintestSettings settings;
        settings.NewFunc = c.newFunc;
        settings.CTISet = c.ctiSet;
        settings.DLL = c.storedDLL;
        ASSERT_TRUE(RunApplySettings(Analog(0, 0), settings, system));
        Steps expected = Join({"confirm yes"}, kOpenAnalogCom1);
        // Swaps the "open line" entry of kOpenAnalogCom1 for the case's open call.
        expected[8] = c.open;
        EXPECT_EQ(system.Log, expected);
    }
}

TEST(ApplySettings, ALineOpenAlreadyIsNotOpenedAgainAndKeepsItsQueue)
{
    ScriptedSystem system;
    // With state 0 reported after LoadKinds the line counts as open: no queue emptying and no
    // open, but receiving and the box still follow.
    system.StateBefore = 0;
    LintestSettings settings;
    ASSERT_TRUE(RunApplySettings(Analog(0, 0), settings, system));
    EXPECT_EQ(system.Log, (Steps{"confirm yes", "library 0", "extend off", "load kinds", "select kind 12",
                                 "device type 12", "port 1", "receive", "app box information"}));
}

TEST(ApplySettings, OpenResultsShowTheirMessageAndIcon)
{
    struct Case {
        int32_t lineState;
        const char *box;
        std::wstring text;
        bool result;
    };
    // State 0 gives the information icon and true; 1 and 31 are warnings, 31 with the USB-driver
    // text naming the selected kind; 2 and -1 are errors with the open-failed text.
    const Case cases[] = {
        {0, "app box information", kSaysDone, true},
        {1, "app box warning", kSaysOpenFailed, false},
        {31, "app box warning", UsbDriverMissingText(L"TA-1"), false},
        {2, "app box error", kSaysOpenFailed, false},
        {-1, "app box error", kSaysOpenFailed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lineState);
        ScriptedSystem system;
        system.StateAfter = c.lineState;
        LintestSettings settings;
        // Preset to COM9 so the COM1 expected below can only come from the choice.
        settings.Port = "COM9";
        EXPECT_EQ(RunApplySettings(Analog(0, 0), settings, system), c.result);
        EXPECT_EQ(system.Log.back(), c.box);
        EXPECT_EQ(system.Texts.back(), c.text);
        const bool received = std::find(system.Log.begin(), system.Log.end(), "receive") != system.Log.end();
        EXPECT_EQ(received, c.result) << "notifications are taken only from a line that opened";
        // The choice stays in memory even when the open fails.
        EXPECT_EQ(settings.UseType, 0);
        EXPECT_EQ(settings.Adapter, 12);
        EXPECT_EQ(settings.Port, "COM1");
    }
}

} // namespace
