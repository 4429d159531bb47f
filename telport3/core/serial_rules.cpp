/*
 * Turns a device type code into the complete serial rules of its family: port settings, optional
 * set-up command lines, how a record ends, whether it is acknowledged and which parser reads it.
 * SerialRulesFor picks the family through FamilyOf and fills a value-initialised SerialRules from
 * the constant tables here. FormSetupCommand then turns each listed line into the bytes written to
 * the port.
 */
#include "serial_rules.h"

#include <cstring>

namespace tp {

namespace {

// Takes the count from the array's own length, so a CommandList always matches its list; kMn128,
// for example, gives a count of 3.
template <size_t N> constexpr CommandList Commands(const char *const (&lines)[N]) { return {lines, N}; }
constexpr CommandList kNoCommands = {nullptr, 0};

const char *const kAlexon10[] = {"ATG41=0", "ATG42=0"};
const char *const kAlexon[] = {"ATG41=0", "ATG42=0", "ATG55=0"};
const char *const kInsD12Set[] = {"AT$D12=0"};
const char *const kInsD12Query[] = {"AT$D12"};
const char *const kAbc16Set[] = {"AT$A16=1", "AT$B16=1", "AT$C16=1"};
const char *const kAbc16Query[] = {"AT$A16", "AT$B16", "AT$C16"};
const char *const kMn128[] = {"ATZ", "AT&F!T2W3", "AT#H1"};

// 9600 7E1 for the ND adapters; everything else 8N1. All but the NDA adapter use
// RTS/CTS handshaking with DTR held low.
constexpr PortSettings kNdPort = {9600, 7, kEvenParity, kOneStopBit, true, true, kDtrDisable, kRtsHandshake};
constexpr PortSettings kNdaPort = {4800, 8, kNoParity, kOneStopBit, false, false, kDtrEnable, kRtsDisable};
constexpr PortSettings kFskPort = {38400, 8, kNoParity, kOneStopBit, false, true, kDtrDisable, kRtsHandshake};
constexpr PortSettings kTaPort = {19200, 8, kNoParity, kOneStopBit, false, true, kDtrDisable, kRtsHandshake};

// INS adapters that take the single AT$D12 command; the others take A16/B16/C16.
bool InsUsesD12(int32_t typeCode)
{
    switch (typeCode) {
    case 13: case 16: case 17: case 20: case 70:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SerialRulesFor(int32_t typeCode, int32_t ctiSet, SerialRules &out)
{
    const bool setForm = ctiSet != 0;
    // Value-initialised, so ack, atzAtClose, the DTR flags and setupDelayMs stay false or 0 for
    // every family that does not set them.
    SerialRules r{};
    r.family = FamilyOf(typeCode);
    r.setup = kNoCommands;
    switch (r.family) {
    case Family::ND:
        r.port = kNdPort;
        // Among ND types only 9 and 1010 end a record at a bare ETX; every other ND type waits for
        // ETX followed by STX.
        r.recordEnd = (typeCode == 9 || typeCode == 1010) ? RecordEnd::Etx : RecordEnd::EtxStx;
        r.ack = true;
        r.parser = RecordParser::Stx;
        break;
    case Family::NDA:
        r.port = kNdaPort;
        r.raiseDtrAtOpen = true;
        r.lowerDtrAtClose = true;
        r.recordEnd = RecordEnd::SlashC;
        r.parser = RecordParser::SlashC;
        break;
    case Family::FSK:
        r.port = kFskPort;
        r.recordEnd = RecordEnd::FskEnd;
        r.parser = RecordParser::Fsk;
        break;
    case Family::ALEXON:
        r.port = kTaPort;
        r.setup = typeCode == 10 ? Commands(kAlexon10) : Commands(kAlexon);
        r.recordEnd = RecordEnd::Cr;
        r.parser = RecordParser::KeywordRingMark;
        break;
    case Family::INS:
        r.port = kTaPort;
        r.usesCtiSet = true;
        // setForm chooses the set list over the query list. INS type 13 with a nonzero ctiSet gets
        // AT$D12=0, and the same type with ctiSet 0 gets AT$D12.
        if (InsUsesD12(typeCode))
            r.setup = setForm ? Commands(kInsD12Set) : Commands(kInsD12Query);
        else
            r.setup = setForm ? Commands(kAbc16Set) : Commands(kAbc16Query);
        r.recordEnd = RecordEnd::TwoCrLf;
        r.parser = RecordParser::KeywordAnalog;
        break;
    case Family::Aterm:
        r.port = kTaPort;
        r.usesCtiSet = true;
        r.setup = setForm ? Commands(kAbc16Set) : Commands(kAbc16Query);
        r.recordEnd = RecordEnd::TwoCrLf;
        r.parser = RecordParser::KeywordAnalog;
        break;
    case Family::MN128:
        r.port = kTaPort;
        r.setupDelayMs = 500;
        r.setup = Commands(kMn128);
        r.atzAtClose = true;
        r.recordEnd = RecordEnd::RingCrLf;
        r.parser = RecordParser::KeywordRing;
        break;
    default:
        // out is left untouched here, so the caller must check the result before reading out.
        return false;
    }
    out = r;
    return true;
}

size_t FormSetupCommand(const char *command, char (&out)[20])
{
    std::memset(out, 0, sizeof out);
    const size_t n = std::strlen(command);
    // This keeps at least one zero byte after CR LF, so a command may be at most 17 characters
    // long. AT&F!T2W3 (9 characters) gives 11 bytes; an 18-character command gives 0 and leaves
    // out all zeros.
    if (n + 2 >= sizeof out)
        return 0;
    std::memcpy(out, command, n);
    out[n] = '\r';
    out[n + 1] = '\n';
    return n + 2;
}

} // namespace tp
