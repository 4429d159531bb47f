/*
 * Tests the monitor's command-line parser, the console formatting of a history record, and the
 * usage text. Most tests are tables of argument vectors: each case is parsed into a fresh
 * MonitorOptions, then either every resulting field is compared with the expected values or the
 * parse must fail with an error that starts with a given reason. Other tests check the history and
 * dial options, the Capture and Detect modes, and that the usage text names the diagnosis options.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "monitor_options.h"
#include "telport3_types.h"

namespace {

TEST(MonitorOptions, GoodCommandLines)
{
    // Expected values for one command line; cti is compared with ctiSet and mode with kindsMode.
    struct Case {
        std::vector<std::string> args;
        bool listOnly;
        int32_t type, port, line, cti, mode, seconds;
    };
    const Case cases[] = {
        {{}, true, 0, 1, 0, 1, 0, -1},
        {{"--extended"}, true, 0, 1, 0, 1, 1, -1},
        {{"--type", "2", "--port", "3"}, false, 2, 3, 0, 1, 0, -1},
        {{"--type", "18", "--port", "4", "--line", "1", "--cti", "0", "--seconds", "30"},
         false, 18, 4, 1, 0, 0, 30},
        {{"--type", "-5"}, false, -5, 1, 0, 1, 0, -1}, // the library answers bad codes itself
        {{"--type", "2", "--port", "12"}, false, 2, 12, 0, 1, 0, -1},
        {{"--type", "2", "--port", "255"}, false, 2, 255, 0, 1, 0, -1},
    };
    for (const Case &c : cases) {
        // Prints the argument vector with any failure, so the failing case can be told apart
        // inside the loop.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        MonitorOptions o;
        std::string error;
        // A failed ASSERT returns from the whole test, so the remaining cases are not run once one
        // command line is refused.
        ASSERT_TRUE(ParseMonitorOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.listOnly, c.listOnly);
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.port, c.port);
        EXPECT_EQ(o.line, c.line);
        EXPECT_EQ(o.ctiSet, c.cti);
        EXPECT_EQ(o.kindsMode, c.mode);
        EXPECT_EQ(o.seconds, c.seconds);
    }
}

TEST(MonitorOptions, BadCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char *reason;
    };
    // --seconds, --history and --dial are refused without --type even when their own values are
    // well formed.
    const Case cases[] = {
        {{"--typo", "2"}, "unknown option '--typo'"},
        {{"--type"}, "--type needs a value"},
        {{"--type", "two"}, "bad value 'two' for --type"},
        {{"--type", "2", "--port", "256"}, "bad value '256' for --port (0 to 255)"},
        {{"--type", "2", "--port", "-1"}, "bad value '-1' for --port (0 to 255)"},
        {{"--type", "2", "--line", "2"}, "bad value '2' for --line (0 to 1)"},
        {{"--type", "2", "--cti", "1x"}, "bad value '1x' for --cti"},
        {{"--seconds", "5"}, "--seconds needs --type"},
        {{"--history", "10"}, "--history needs --type"},
        {{"--dial", "0312345678"}, "--dial needs --type"},
        {{"--type", "17", "--dial"}, "--dial needs a value"},
        {{"--type", "2", "--history", "-1"}, "bad value '-1' for --history"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        MonitorOptions o;
        std::string error;
        EXPECT_FALSE(ParseMonitorOptions(c.args, o, error));
        // rfind(reason, 0) is 0 only when the error begins with reason, so the parser may append
        // more text after it.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

TEST(MonitorOptions, HistoryAndDial)
{
    MonitorOptions o;
    std::string error;
    ASSERT_TRUE(ParseMonitorOptions({"--type", "17", "--history", "30", "--dial", "03-1234-5678", "--dial-port",
                                     "2"},
                                    o, error))
        << error;
    EXPECT_EQ(o.history, 30);
    EXPECT_TRUE(o.dial);
    EXPECT_EQ(o.dialNumber, "03-1234-5678");
    EXPECT_EQ(o.dialPort, 2);

    MonitorOptions plain;
    // error is reused from the first parse, which is harmless because this parse must succeed.
    ASSERT_TRUE(ParseMonitorOptions({"--type", "2"}, plain, error));
    EXPECT_EQ(plain.history, -1);
    EXPECT_FALSE(plain.dial);
    EXPECT_EQ(plain.dialPort, 1);
}

TEST(MonitorOptions, HistoryRecordForTheConsole)
{
    // Year takes only the first 8 bytes, "20251231", of the longer string; Hour gets "235958".
    THistoryRecord r = {};
    std::memcpy(r.Number, "0312345678", 10);
    std::memcpy(r.Year, "20251231235958", 8);
    std::memcpy(r.Hour, "235958", 6);
    EXPECT_EQ(FormatHistoryRecord(r), "2025-12-31 23:59:58  0312345678");
    // The formatter must stop at the end of Number rather than read on into the next field.
    std::memset(r.Number, '9', sizeof r.Number); // no terminator: at most 16 bytes
    EXPECT_EQ(FormatHistoryRecord(r), "2025-12-31 23:59:58  9999999999999999");
    THistoryRecord empty = {};
    EXPECT_EQ(FormatHistoryRecord(empty), "?\?\?\?-?\?-?\? ?\?:?\?:?\?  ");
}

} // namespace

namespace {

// The port may be written COMn in either case, or as a bare number such as 255. The file argument
// may come before the options. Detect leaves type at 0 and captureFile empty.
TEST(MonitorOptions, CaptureAndDetect)
{
    struct Case {
        std::vector<std::string> args;
        MonitorMode mode;
        int32_t port, type, seconds;
        const char *file;
    };
    const Case cases[] = {
        {{"--capture", "COM3", "--type", "2", "cap.txt"}, MonitorMode::Capture, 3, 2, -1, "cap.txt"},
        {{"cap.txt", "--type", "50", "--seconds", "60", "--capture", "com12"}, MonitorMode::Capture, 12, 50, 60,
         "cap.txt"},
        {{"--capture", "255", "--type", "18", "--cti", "0", "C:\\desk\\a.txt"}, MonitorMode::Capture, 255, 18, -1,
         "C:\\desk\\a.txt"},
        {{"--detect", "COM1"}, MonitorMode::Detect, 1, 0, -1, ""},
        {{"--detect", "COM0", "--seconds", "5"}, MonitorMode::Detect, 0, 0, 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        MonitorOptions o;
        std::string error;
        ASSERT_TRUE(ParseMonitorOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.mode, c.mode);
        EXPECT_EQ(o.diagPort, c.port);
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.seconds, c.seconds);
        EXPECT_EQ(o.captureFile, c.file);
    }
    MonitorOptions plain;
    std::string error;
    ASSERT_TRUE(ParseMonitorOptions({"--type", "2"}, plain, error));
    // Without --capture or --detect the mode stays Library.
    EXPECT_EQ(plain.mode, MonitorMode::Library);
}

// Capture and Detect refuse --port and --history because they open the port themselves. --detect
// also refuses --type, and any extra positional argument is rejected.
TEST(MonitorOptions, CaptureAndDetectRefusalsSayWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char *reason;
    };
    const Case cases[] = {
        {{"--capture", "COM3", "cap.txt"}, "--capture needs --type"},
        {{"--capture", "COM3", "--type", "2"}, "--capture needs a FILE to write"},
        {{"--capture"}, "--capture needs a port (COM3)"},
        {{"--capture", "COMX", "--type", "2", "a"}, "bad port 'COMX' for --capture (COM0 to COM255)"},
        {{"--detect", "COM256"}, "bad port 'COM256' for --detect"},
        {{"--detect", "LPT1"}, "bad port 'LPT1' for --detect"},
        {{"--detect", "COM1", "--type", "2"}, "--detect finds the kind itself: no --type"},
        {{"--detect", "COM1", "file.txt"}, "unexpected argument 'file.txt'"},
        {{"--detect", "COM1", "--capture", "COM1"}, "--capture and --detect cannot be used together"},
        {{"--capture", "COM3", "--type", "2", "--port", "3", "a"}, "--capture opens the port itself"},
        {{"--detect", "COM3", "--history", "3"}, "--detect opens the port itself"},
        {{"--capture", "COM3", "--type", "2", "a", "b"}, "unexpected argument 'b'"},
        {{"--type", "2", "stray"}, "unexpected argument 'stray'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        MonitorOptions o;
        std::string error;
        EXPECT_FALSE(ParseMonitorOptions(c.args, o, error));
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
}

// The usage text must show both diagnosis synopses and the FILE argument.
TEST(MonitorOptions, UsageListsTheDiagnosis)
{
    const std::string usage = MonitorUsage();
    for (const char *option : {"--capture COMn --type CODE", "--detect COMn [--seconds N]", "FILE"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
