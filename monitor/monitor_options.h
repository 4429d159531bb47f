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
    int32_t history = -1;   // --history N: read up to N stored calls after the open
    bool dial = false;      // --dial NUMBER: dial after the open (and the history read)
    std::string dialNumber;
    int32_t dialPort = 1;   // --dial-port P: the device's telephone port
    bool help = false;
};

// Parses argv[1..]. On a bad option returns false and sets error to a one-line reason.
bool ParseMonitorOptions(const std::vector<std::string> &args, MonitorOptions &options,
                         std::string &error);

const char *MonitorUsage();

// Text for an open result code, for the console.
const char *OpenResultText(int32_t code);

// Text for a GetHistoryEx result, for the console.
const char *HistoryResultText(int32_t code);

struct THistoryRecord;
// One stored call for the console: "YYYY-MM-DD hh:mm:ss  NUMBER" (the number's
// Shift-JIS bytes as they are; fields that are not digits show as they are).
std::string FormatHistoryRecord(const THistoryRecord &record);
