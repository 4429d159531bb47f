// Command-line options of telport-monitor. Portable: parsed and tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MonitorOptions {
    bool listOnly = true;   // no --type: print version and kinds, then end
    int32_t type = 0;
    int32_t port = 1;
    int32_t line = 0;
    int32_t ctiSet = 1;
    int32_t kindsMode = 0;  // --extended: 1
    int32_t seconds = -1;   // --seconds N: close after N seconds instead of at end of input
    bool help = false;
};

// Parses argv[1..]. On a bad option returns false and sets error to a one-line reason.
bool ParseMonitorOptions(const std::vector<std::string> &args, MonitorOptions &options,
                         std::string &error);

const char *MonitorUsage();

// Text for an open result code, for the console.
const char *OpenResultText(int32_t code);
