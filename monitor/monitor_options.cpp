/*
 * Parses telport-monitor's arguments into MonitorOptions and gives console texts for library
 * result codes. ParseMonitorOptions makes one pass that records each option, using a table of
 * integer options with their ranges. It then checks the combination for the chosen mode, with
 * Capture and Detect rejecting the library's options. Unset values are recognised by their
 * defaults: -1 for seconds and history, listOnly still true when there is no --type. Parsing stops
 * at the first problem and returns one error line.
 */
#include "monitor_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "telport3_types.h"

namespace {

// strtol reads base 10, and the end pointer must reach the terminator, so trailing text fails.
// errno catches overflow, and the range is inclusive. For example, "300" with max 255 fails and
// leaves out unchanged. Leading spaces or a sign that strtol takes are accepted.
bool ParseInt(const std::string &text, long min, long max, int32_t &out)
{
    if (text.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

} // namespace

bool ParsePortArgument(const std::string &text, int32_t &port)
{
    std::string digits = text;
    // The COM prefix matches in any case, but only when something follows it. "COM" alone stays as
    // it is and fails the digit check below.
    if (text.size() > 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
        (text[2] == 'M' || text[2] == 'm'))
        digits = text.substr(3);
    // From one to three digits only, so "COM12" gives 12, while "COM0012" and "COM-1" fail. The
    // range check then rejects values such as 256.
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return ParseInt(digits, 0, 255, port);
}

const char *MonitorUsage()
{
    return "usage: telport-monitor [--type CODE [--port N] [--line 0|1] [--cti 0|1] [--seconds N]\n"
           "                        [--history N] [--dial NUMBER [--dial-port P]]]\n"
           "                       [--extended] [--help]\n"
           "       telport-monitor --capture COMn --type CODE [--cti 0|1] [--seconds N] FILE\n"
           "       telport-monitor --detect COMn [--seconds N]\n"
           "  Prints the library version and its device kinds. With --type, opens that kind\n"
           "  on COM<port> (0 to 255, default 1) as line 0 or 1 and prints every notification until\n"
           "  Ctrl+C or end of input (or for N seconds with --seconds), then closes the line.\n"
           "  --cti     set-up command form for INS and Aterm devices (default 1)\n"
           "  --history N  after the open, read up to N stored calls (GetHistoryEx) and print them\n"
           "  --dial NUMBER  after the open (and the history), dial NUMBER (TelportDialEx); only\n"
           "               its digits are used\n"
           "  --dial-port P  the device's telephone port for --dial (default 1)\n"
           "  --extended  list all 48 kinds instead of 46\n"
           "  --capture COMn  opens the port itself (not through the library) with the port\n"
           "               settings of kind CODE, sends its set-up commands as the library does,\n"
           "               writes every byte received and sent with its time to FILE, and prints\n"
           "               each whole record with the number the kind's parser takes from it, or\n"
           "               why none; until Ctrl+C or end of input, or for N seconds\n"
           "  --detect COMn   tries each port setting of the serial kinds in turn, asks AT devices\n"
           "               to answer (nothing that changes a setting or dials), asks you to call the\n"
           "               line while it listens (N seconds per setting, default 20), and prints the\n"
           "               kinds that fit, best first, with the records and numbers that show it\n";
}

bool ParseMonitorOptions(const std::vector<std::string> &args, MonitorOptions &options,
                         std::string &error)
{
    // Each entry points straight at its field, so a match writes the value in place. --type and
    // --dial-port accept any 32-bit value.
    struct IntOption {
        const char *name;
        int32_t *target;
        long min, max;
    };
    const IntOption intOptions[] = {
        {"--type", &options.type, INT32_MIN, INT32_MAX},
        {"--port", &options.port, 0, 255},
        {"--line", &options.line, 0, 1},
        {"--cti", &options.ctiSet, 0, 1},
        {"--seconds", &options.seconds, 0, 86400},
        {"--history", &options.history, 0, 1000},
        {"--dial-port", &options.dialPort, INT32_MIN, INT32_MAX}, // the library judges the port
    };
    // A repeated option overwrites the earlier value; the last one wins.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            options.help = true;
            continue;
        }
        if (arg == "--extended") {
            options.kindsMode = 1;
            continue;
        }
        if (arg == "--capture" || arg == "--detect") {
            const MonitorMode mode = arg == "--capture" ? MonitorMode::Capture : MonitorMode::Detect;
            // Repeating the same mode is allowed, and its last port wins. Naming both modes is an
            // error.
            if (options.mode != MonitorMode::Library && options.mode != mode) {
                error = "--capture and --detect cannot be used together";
                return false;
            }
            if (i + 1 >= args.size()) {
                error = arg + " needs a port (COM3)";
                return false;
            }
            if (!ParsePortArgument(args[++i], options.diagPort)) {
                error = "bad port '" + args[i] + "' for " + arg + " (COM0 to COM255)";
                return false;
            }
            options.mode = mode;
            continue;
        }
        // The first argument not starting with '-' is taken as the capture file, and a second is
        // rejected. Whether a file is allowed at all is decided after the loop by mode.
        if (!arg.empty() && arg[0] != '-') {
            if (!options.captureFile.empty()) {
                error = "unexpected argument '" + arg + "'";
                return false;
            }
            options.captureFile = arg;
            continue;
        }
        if (arg == "--dial") {
            if (i + 1 >= args.size()) {
                error = "--dial needs a value";
                return false;
            }
            options.dial = true;
            // The next argument is taken as the number even if it starts with '-'.
            options.dialNumber = args[++i];
            continue;
        }
        const IntOption *match = nullptr;
        for (const IntOption &o : intOptions)
            if (arg == o.name)
                match = &o;
        if (!match) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string &value = args[++i];
        if (!ParseInt(value, match->min, match->max, *match->target)) {
            error = "bad value '" + value + "' for " + arg + " (" + std::to_string(match->min) +
                    " to " + std::to_string(match->max) + ")";
            return false;
        }
        // Only --type clears listOnly, so listOnly is exactly "no --type was given".
        if (match->target == &options.type)
            options.listOnly = false;
    }
    if (options.mode != MonitorMode::Library) {
        const char *name = options.mode == MonitorMode::Capture ? "--capture" : "--detect";
        // history is -1 and kindsMode 0 unless they were given, so these values show that the
        // library's options were used.
        const bool library = options.history >= 0 || options.dial || options.kindsMode != 0;
        bool portGiven = false, lineGiven = false;
        // --port and --line default to valid values, so whether they were given is found by
        // scanning the arguments.
        for (const std::string &arg : args) {
            portGiven = portGiven || arg == "--port";
            lineGiven = lineGiven || arg == "--line";
        }
        if (library || portGiven || lineGiven) {
            error = std::string(name) + " opens the port itself: --port, --line, --history, --dial and " +
                    "--extended belong to the library's line";
            return false;
        }
        if (options.mode == MonitorMode::Capture && options.listOnly) {
            error = "--capture needs --type";
            return false;
        }
        if (options.mode == MonitorMode::Capture && options.captureFile.empty()) {
            error = "--capture needs a FILE to write";
            return false;
        }
        if (options.mode == MonitorMode::Detect && !options.listOnly) {
            error = "--detect finds the kind itself: no --type";
            return false;
        }
        if (options.mode == MonitorMode::Detect && !options.captureFile.empty()) {
            error = "unexpected argument '" + options.captureFile + "'";
            return false;
        }
        return true;
    }
    if (!options.captureFile.empty()) {
        error = "unexpected argument '" + options.captureFile + "'";
        return false;
    }
    // seconds stays -1 unless given, so any value, 0 included, needs --type.
    if (options.listOnly && options.seconds >= 0) {
        error = "--seconds needs --type";
        return false;
    }
    if (options.listOnly && options.history >= 0) {
        error = "--history needs --type";
        return false;
    }
    if (options.listOnly && options.dial) {
        error = "--dial needs --type";
        return false;
    }
    return true;
}

const char *HistoryResultText(int32_t code)
{
    switch (code) {
    case TP_HISTORY_OK: return "read";
    case TP_HISTORY_FAILED: return "the list could not be read";
    case TP_HISTORY_UNSUPPORTED: return "this kind keeps no list";
    default: return "unknown result";
    }
}

std::string FormatHistoryRecord(const THistoryRecord &r)
{
    // The record's fields are fixed-width character arrays. The number runs to its first NUL or
    // the array's end, whichever comes first.
    const size_t n = strnlen(r.Number, sizeof r.Number);
    std::string out;
    out.append(r.Year, 4).append("-").append(r.Month, 2).append("-").append(r.Day, 2);
    out.append(" ").append(r.Hour, 2).append(":").append(r.Minute, 2).append(":").append(r.Second, 2);
    for (char &c : out)
        if (c == '\0')
            c = '?';
    return out + "  " + std::string(r.Number, n);
}

const char *OpenResultText(int32_t code)
{
    switch (code) {
    case TP_OPEN_OK: return "open, receive thread running";
    case TP_OPEN_PORT_FAILED: return "opening the COM port failed (absent or in use)";
    case TP_OPEN_QUEUE_FAILED: return "setting the port's queue sizes failed";
    case TP_OPEN_TIMEOUTS_FAILED: return "setting the port's time-outs failed";
    case TP_OPEN_GETSTATE_FAILED: return "reading the port's settings failed";
    case TP_OPEN_SETSTATE_FAILED: return "applying the port's settings failed";
    case TP_OPEN_EVENTMASK_FAILED: return "setting the port's event mask failed";
    case TP_OPEN_DTR_FAILED: return "raising DTR failed";
    case TP_OPEN_UNSUPPORTED: return "the type code is not supported";
    case TP_OPEN_BAD_LINE: return "the line index is not 0 or 1";
    case TP_OPEN_LINE_BUSY: return "the line is already open";
    case TP_OPEN_NO_WINDOW: return "the host window handle names no window";
    case TP_OPEN_USB_DRIVER_MISSING: return "a USB driver file is missing";
    default: return "unknown result";
    }
}
