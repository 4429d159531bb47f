// Command-line options of telport-monitor. Portable: parsed and tested natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the run does: the library's line (or only its list of kinds), or the field
// diagnosis on a port the tool opens itself, without the library.
enum class MonitorMode { Library, Capture, Detect };

struct MonitorOptions {
    MonitorMode mode = MonitorMode::Library;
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
    int32_t diagPort = 0;    // --capture / --detect COMn: the port's number
    std::string captureFile; // --capture: the file written
};

// "COM3", "com12" or "3": the port number (0 to 255). False for anything else.
bool ParsePortArgument(const std::string &text, int32_t &port);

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
