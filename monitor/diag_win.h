// The field diagnosis of telport-monitor: --capture and --detect on a port the tool
// opens itself, with the families' rules from the portable core (never the library).
#pragma once

#include "monitor_options.h"

// Exit codes: 0 done, 1 the port could not be used or the file not written.
int RunCapture(const MonitorOptions &options);
// Exit codes: 0 a kind fits, 3 nothing heard, 1 the port could not be used.
int RunDetect(const MonitorOptions &options);
