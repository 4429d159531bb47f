// Finding and reading "Telport3ip.ini" through Win32 (the places are in ip_settings.h).
#ifndef IPLINE_IP_SETTINGS_WIN_H
#define IPLINE_IP_SETTINGS_WIN_H

#include <windows.h>

#include "ip_settings.h"

namespace ipline {

// The settings from the first place that holds the file; found is false when none does.
IpLineSettings LoadIpLineSettings(HMODULE library);

} // namespace ipline

#endif
