// What the IP-line library tells its hosts: its version, its kinds, the results of
// an open, and the codes and texts of its notifications. Texts are Shift-JIS.
#ifndef IPLINE_IP_LINE_H
#define IPLINE_IP_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "telport3_types.h"

namespace ipline {

// 1.1.0.0. From 0x01000100 on, the connection test tool offers the devices 226 and
// 227 in its analog list too, counts 256 to 259 only with its OGW setting, and opens
// 270/271 without detail settings (those last two kinds are not served here).
constexpr uint32_t kIpLineVersion = 0x01010000u;

// Kinds: handset registration on a home gateway or IP-PBX (SIP registrar).
std::size_t IpKindCount();
void FillIpKinds(TKindRecord *buffer, std::size_t count);
// 221 to 228: the devices on which this PC registers as a handset (extension).
bool IsHandsetRegistration(int32_t typeCode);

// Results of OpenCommLine / OpenCommLineEx besides TP_OPEN_OK, TP_OPEN_UNSUPPORTED,
// TP_OPEN_BAD_LINE (only line 0 exists: no CloseCommLineEx is exported) and
// TP_OPEN_LINE_BUSY.
constexpr int32_t kOpenNoSettingsFile = 41; // "Telport3ip.ini" found nowhere
constexpr int32_t kOpenBadHost = 42;        // IPPBX/Host empty or not a dotted IPv4 address
constexpr int32_t kOpenBadUser = 43;        // IPPBX/User empty, too long or not usable in a SIP URI
constexpr int32_t kOpenBadPassword = 44;    // IPPBX/Password too long or holding control characters
constexpr int32_t kOpenNetworkFailed = 45;  // no UDP socket towards Host (no route, no free port)

// WM_LINEINFO and WM_LINEERROR codes.
constexpr int32_t kInfoRegistered = 101;
constexpr int32_t kErrorNoAnswer = 201;
constexpr int32_t kErrorRefused = 202;
constexpr int32_t kErrorLost = 203;
constexpr int32_t kErrorRejected = 204; // any other refusal of the registration

// The text of a notification code; registered names the extension, rejected the
// gateway's status code (0: none to show).
std::string NoticeText(int32_t code, std::string_view user = {}, int status = 0);

// "Telport3ip.ini" values checked for an open; returns TP_OPEN_OK or a code above.
// hostIp receives the address (a.b.c.d as (a << 24) | ...).
int32_t CheckLineSettings(bool fileFound, std::string_view host, std::string_view user, std::string_view password,
                          uint32_t &hostIp);

// The library's own file "Telport3ip" beside it: optional technical settings in INI
// form (Shift-JIS), every key optional.
//   [SIP]
//   Port=5060        the gateway's SIP port
//   LocalPort=0      this PC's SIP port; 0 takes any free one
//   Expires=3600     registration time asked for, in seconds (60 to 86400)
struct LineTuning {
    uint16_t registrarPort = 5060;
    uint16_t localPort = 0;
    uint32_t expires = 3600;
};
LineTuning ParseLineTuning(std::string_view bytes);

} // namespace ipline

#endif
