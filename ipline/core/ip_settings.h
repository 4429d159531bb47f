// The device settings that the connection test tool's detail dialog writes,
// "Telport3ip.ini", as the IP-line library (and its simulator) reads them: Host for
// every device, and User, Password, Telno and From for the devices that need them.
//
//   [IPPBX]
//   Host=192.168.1.1
//   User=201
//   Password=secret
//   Telno=0312345678
//   [SIP]
//   From=101
//
// The file lies in the tool's settings folder: Kovato\Lintest\ below the all-users
// application data folder, below the user's one, or beside the library; the first
// of these places that holds the file is read.
#ifndef IPLINE_IP_SETTINGS_H
#define IPLINE_IP_SETTINGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ipline {

// Shift-JIS bytes, trimmed; empty when the key or the file is missing.
struct IpLineSettings {
    bool found = false; // the file was there
    std::string Host, User, Password, Telno, From;
};

IpLineSettings ParseIpSettings(std::string_view bytes);

// The name of the first key that the device of this code needs and that is empty
// ("Host", "User", "Password", "Telno" or "From"), or null when nothing is missing.
// 211: Host, From, Telno; 221-228: Host, User; 241: Host, User, Password; every
// other code: Host.
const char *MissingIpSetting(int32_t typeCode, const IpLineSettings &settings);

// Where the file is looked for, in this order. Empty folders are left out; each
// folder is given with a trailing backslash.
std::vector<std::wstring> IpSettingsCandidates(const std::wstring &commonAppData, const std::wstring &userAppData,
                                               const std::wstring &libraryFolder);


} // namespace ipline

#endif
