// Detection of the device kind on a port: the distinct port settings of the serial
// families, the commands that may be sent to ask a device to answer, and the ranking
// of the kinds that fit what the port received. Everything is derived from the kinds
// table and the families' rules (serial_rules.*, record_parsers.*).
// Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial_rules.h"

namespace tp {

bool SamePortSettings(const PortSettings &a, const PortSettings &b);
// "9600 7E1" (speed, data bits, parity letter, stop bits)
std::string DescribePortSettings(const PortSettings &port);

// Kinds that read records the same way: same port settings, same ending, same parser.
// Their records cannot be told apart, so they are found (or not) together.
struct RecordReader {
    PortSettings port;
    RecordEnd recordEnd;
    RecordParser parser;
    std::vector<Family> families;  // in the order of the kinds table
    std::vector<int32_t> typeCodes; // in the order of the kinds table
    bool answersAt;                 // the families take AT set-up commands
};

// Every serial reader, in the order their first kind appears in the kinds table.
const std::vector<RecordReader> &RecordReaders();

// One port setting to listen with, and what is sent while listening.
struct PortTrial {
    PortSettings port;
    std::vector<Family> families;       // served by this setting, table order
    std::vector<std::string> probes;    // commands sent (without CR LF); empty: listen only
};

// The distinct port settings of the serial families, in table order. On a setting of
// the AT families the probes are "AT" and those of their set-up commands (query form)
// that only read a register: nothing that stores a setting, resets or dials is sent.
std::vector<PortTrial> PortTrials();

// True for a command that only asks: "AT", or "AT" and a register name ("AT$A16").
bool IsQueryCommand(const std::string &command);

// What a device answered to one probe: "OK", "ERROR", or "" when nothing came.
struct ProbeReply {
    std::string command;
    std::string reply;
};
// The answer in the bytes that came after a probe: the first "OK" or "ERROR" line.
std::string ReplyIn(const std::string &bytes);

// The bytes that came while probes were answered, without the answers themselves
// (CR LF "OK" CR LF and CR LF "ERROR" CR LF): a call that came meanwhile is kept.
std::string WithoutReplies(const std::string &bytes);

// One whole record a reader found, and what its parser took from it.
struct Evidence {
    std::string record;
    std::string number; // empty: the parser refused the record
};

struct Candidate {
    const RecordReader *reader = nullptr;
    PortSettings heardWith{}; // the setting the bytes were received with
    bool portMatches = false; // heardWith is the reader's own setting
    size_t numbers = 0;       // records that gave a number
    size_t refused = 0;       // whole records the parser took nothing from
    size_t probesOk = 0;      // the reader's own probes answered "OK"
    size_t probesError = 0;   // the reader's own probes answered "ERROR"
    std::vector<Evidence> evidence; // the first few records, numbers first
};

// What one port setting brought: the received bytes and the probe replies.
struct TrialResult {
    PortSettings port;
    std::string received;
    std::vector<ProbeReply> replies;
};

// Runs every trial's bytes through every reader. Returns the readers that fit, best
// first: heard with their own setting before any other, then by records with a number,
// then by own probes answered OK (minus ERROR), then by fewer refused records, then in
// table order. A reader fits with a number from one of its records, or (AT readers) with
// "OK" to a probe at their own setting. Each reader appears once, with its best trial.
std::vector<Candidate> RankCandidates(const std::vector<TrialResult> &trials);

// Whole records of one ending in the bytes, in order (a zero byte ends the text the
// completion test sees, so the search goes on after it).
std::vector<std::string> SplitRecords(RecordEnd end, const std::string &bytes);

// The number a parser takes from a record, after the family's checks (ND: the date and
// time are digits); empty when it takes none.
std::string NumberOf(const RecordReader &reader, const std::string &record);

// Likely causes when nothing was heard, in the order worth checking.
const std::vector<std::string> &NothingHeardCauses();

} // namespace tp

namespace tp {

// One record a capture found with the kind's completion test, and what came of it.
struct WatchedRecord {
    std::string record;
    std::string number; // what the kind's parser took from it
    std::string why;    // when number is empty: why nothing was taken
    bool ack = false;   // the kind acknowledges it (ND): the capture sends ACK as the library does
};

// Follows the bytes a port receives for one kind as the library's receive loop reads
// them: whole records by the kind's completion test, what follows kept for the next.
class RecordWatch {
public:
    explicit RecordWatch(const SerialRules &rules);
    // The records the new bytes complete, in order.
    std::vector<WatchedRecord> Add(const std::string &bytes);
    // Bytes held that are no whole record yet.
    const std::string &Pending() const { return pending_; }
    // Why the bytes held are no record: "" when none are held; "incomplete: ..." or,
    // when another family's reader finds records in them, "wrong ending: ...".
    std::string WhyPending() const;

    static constexpr size_t kHoldMax = 1024; // the receive buffer: more is dropped

private:
    SerialRules rules_;
    std::string pending_;
    size_t dropped_ = 0;
};

// The ending of a record as a person reads it: "ETX STX", "/C", "CR LF twice" ...
const char *DescribeRecordEnd(RecordEnd end);

} // namespace tp
