// The IP-line library stand-in (a SIMULATOR, not the real library): its kinds table
// and the settings it reads from the file "Telport3ip" beside it.
//
// The file "Telport3ip" (Shift-JIS INI text) is the simulator's script:
//
//   [Simulator]
//   Version=0x01000100     ; what GetTelport3Version reports
//   OpenResult=0           ; what OpenCommLine/OpenCommLineEx return (0 = open)
//   CloseResult=1          ; what CloseCommLine returns
//   Repeat=0               ; 1: run the script again and again until the line closes
//   RequireSettings=0      ; 1: refuse an open when "Telport3ip.ini" lacks what the
//                          ;    device needs (ip_settings.h)
//   MissingSettingsResult=2 ; what the open returns then
//   [Script]
//   Step1=2000,Caller,12,0312345678   ; wait ms, message, code, text
//   Step2=500,Error,200,...           ; message: Caller, Error, Info or a number
//   Step3=0,Info,0,{Host}             ; {Host} {User} {Telno} {From}: the settings read
//
// Steps are read from Step1 on until the first missing one; a step that does not
// parse is skipped. A missing file gives the defaults and no script.
#ifndef TELPORT3IP_SIM_CONFIG_H
#define TELPORT3IP_SIM_CONFIG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ip_settings.h"
#include "telport3_types.h"

namespace ipline_sim {

struct ScriptStep {
    uint32_t delayMs = 0;
    uint32_t message = 0; // WM_CALLERNUMBER, WM_LINEERROR, WM_LINEINFO or any number
    int32_t code = 0;
    std::string text;     // Shift-JIS
};

struct SimConfig {
    uint32_t version = 0x01000100u;
    int32_t openResult = 0;
    int32_t closeResult = 1;
    bool repeat = false;
    bool requireSettings = false;
    int32_t missingSettingsResult = 2;
    std::vector<ScriptStep> script;
};

constexpr uint32_t kDefaultVersion = 0x01000100u;

// Parses the bytes of the file "Telport3ip".
SimConfig ParseSimConfig(std::string_view bytes);
// One step's value: "delay,message,code,text" (the text may hold commas).
bool ParseScriptStep(std::string_view value, ScriptStep &step);

// The simulated device kinds: the IP device codes 211, 221-230, 241, 250-261, 270,
// 271 and 299 with descriptive names of our own.
std::size_t IpKindCount();
void FillIpKindRecords(TKindRecord *buffer, std::size_t count);

// A script text with "{Host}", "{User}", "{Telno}" and "{From}" replaced by the
// settings read at the open, so a test can see what the line was opened with. The
// password is never put into a notification.
std::string ExpandSettings(std::string_view text, const ipline::IpLineSettings &settings);

} // namespace ipline_sim

#endif
