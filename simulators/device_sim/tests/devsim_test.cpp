// Native tests of the device simulator: escapes, the record builders (read
// back with each family's framing and number rules) and the command language
// driven over a real pty pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "device.h"
#include "escape.h"
#include "records.h"

namespace devsim {
namespace {

// Turns a byte vector into a string so it can be compared with literals, embedded control bytes
// included.
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// ---- escapes -----------------------------------------------------------------

TEST(Escape, EveryByteSurvivesARoundTrip) {
    // All 256 byte values go through both the escaped-text and the hex encodings. Each decoder
    // must give back exactly the input.
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    auto back = decode_escaped(encode_escaped(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
    auto hex = decode_hex(encode_hex(all));
    ASSERT_TRUE(hex.has_value());
    EXPECT_EQ(*hex, all);
}

TEST(Escape, DecodesEscapes) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"ATZ\\r\\n", "ATZ\r\n"},
        {"\\x02abc\\x03", "\x02" "abc\x03"},
        {"a\\|b\\\\c", "a|b\\c"},
        {"\\s\\t\\e", " \t\x1B"},
        {"\\0", std::string(1, '\0')},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = decode_escaped(c.text);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(S(*got), c.bytes);
    }
}

TEST(Escape, RefusesBadEscapes) {
    // These are refused: a trailing lone backslash, \x without two hex digits, non-hex digits and
    // an unknown escape letter.
    for (const char* bad : {"\\", "abc\\", "\\x", "\\x4", "\\xZZ", "\\q"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode_escaped(bad).has_value());
    }
    // Hex is refused for an odd digit count ("0", "123"), single digits split by a space ("0 A")
    // and non-hex characters.
    for (const char* bad : {"0", "0 A", "zz", "123"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decode_hex(bad).has_value());
    }
}

// Text is split only on bars without a backslash in front. An escaped bar stays escaped inside its
// piece, so decoding happens later, per piece.
TEST(Escape, SplitsPiecesOnUnescapedBars) {
    EXPECT_EQ(split_pieces("AB|CD"), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(split_pieces("A\\|B|C"), (std::vector<std::string>{"A\\|B", "C"}));
    EXPECT_EQ(split_pieces("ABC"), (std::vector<std::string>{"ABC"}));
}

// ---- families ------------------------------------------------------------------

TEST(Records, TypeCodesMapToTheirFamilies) {
    // For each type code, family_of_type and parse_family of the code's decimal text must name the
    // same family.
    const struct {
        Family family;
        std::vector<int> types;
    } rows[] = {
        {Family::kNd, {1, 2, 4, 7}},
        {Family::kNdEtx, {9, 1010}},
        {Family::kNda, {3}},
        {Family::kFsk, {5, 6, 8}},
        {Family::kAlexon, {10, 14, 15, 19, 22, 23, 24, 25, 26, 27, 28, 29, 60}},
        {Family::kIns, {13, 16, 17, 18, 20, 21, 70, 71}},
        {Family::kAterm, {30, 31, 33, 35, 37, 39, 41, 43, 45, 47}},
        {Family::kMn128, {50}},
    };
    for (const auto& row : rows)
        for (int t : row.types) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(family_of_type(t).has_value());
            EXPECT_EQ(*family_of_type(t), row.family);
            EXPECT_EQ(*parse_family(std::to_string(t)), row.family);
        }
    // Codes of no kind, and the USB kinds, which have no serial records.
    for (int t : {0, 11, 12, 32, 34, 36, 38, 40, 42, 44, 46, 48, 49, 10000}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(family_of_type(t).has_value());
    }
    // parse_family also takes a family name, and refuses an unknown one.
    EXPECT_EQ(*parse_family("nd-etx"), Family::kNdEtx);
    EXPECT_FALSE(parse_family("modem").has_value());
}

// ---- records, read back the way a host reads each family -------------------------

std::size_t find(const Bytes& b, const std::string& what, std::size_t from = 0) {
    // Searches for the byte pattern starting at from, and gives npos when it is absent. from must
    // not exceed b.size().
    auto it = std::search(b.begin() + static_cast<long>(from), b.end(), what.begin(), what.end());
    return it == b.end() ? std::string::npos : static_cast<std::size_t>(it - b.begin());
}

// Digits from 7 bytes after the keyword, up to 20; a reason letter ends it.
std::string keyword_number(const Bytes& b, const std::string& keyword) {
    // Returns "<no keyword>" rather than an empty string, so a missing keyword fails the
    // comparison visibly.
    std::size_t k = find(b, keyword);
    if (k == std::string::npos) return "<no keyword>";
    std::string n;
    // The 7-byte offset matches, for example, "RING : " ahead of the digits. The loop stops at 20
    // digits.
    for (std::size_t i = k + 7; i < b.size() && n.size() < 20; ++i) {
        char c = static_cast<char>(b[i]);
        if (c >= '0' && c <= '9') {
            n += c;
        } else {
            // A reason letter is kept and ends the number. Any other non-digit ends it without
            // being kept.
            if (c == 'O' || c == 'S' || c == 'C' || c == 'P') n += c;
            break;
        }
    }
    return n;
}

// Complete when a CR LF is followed, later, by another CR LF.
bool two_line_ends(const Bytes& b) {
    // The second search starts past the first CR LF, so a single CR LF is not counted twice.
    std::size_t first = find(b, "\r\n");
    return first != std::string::npos && find(b, "\r\n", first + 2) != std::string::npos;
}

std::string strip_dashes(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

// ND and ND-ETX keep the date at offset 0, the time at 5 and the number in the 20 bytes from 9,
// with trailing bytes of 0x20 or below trimmed before comparing.
TEST(Records, NumberSitsWhereEachFamilyKeepsIt) {
    const Stamp stamp{"0123", "1045"};
    for (const std::string number : {"0312345678", "09012345678", "P", "O", "C"}) {
        SCOPED_TRACE(number);
        for (Family f : {Family::kNd, Family::kNdEtx}) {
            SCOPED_TRACE(family_name(f));
            Bytes r = build_record(f, number, stamp);
            ASSERT_EQ(r.front(), 0x02);
            std::string p = S(r).substr(1);
            EXPECT_EQ(p.substr(0, 4), "0123");
            EXPECT_EQ(p.substr(5, 4), "1045");
            std::string field = p.substr(9, 20);
            while (!field.empty() && static_cast<unsigned char>(field.back()) <= 0x20) field.pop_back();
            EXPECT_EQ(field, number);
            // An ETX followed by STX appears only in ND records. ND-ETX ends at its ETX.
            bool etx_stx = find(r, "\x03\x02") != std::string::npos;
            EXPECT_EQ(etx_stx, f == Family::kNd);
            EXPECT_EQ(r.back(), f == Family::kNd ? 0x02 : 0x03);
        }
        {
            // In FSK the number lies between the last "CID:" before FSKEND and the next colon, and
            // the byte after that colon must not be 'e'.
            Bytes r = build_record(Family::kFsk, number, stamp);
            std::size_t end = find(r, "FSKEND");
            ASSERT_NE(end, std::string::npos);
            std::size_t cid = S(r).rfind("CID:", end);
            ASSERT_NE(cid, std::string::npos);
            std::size_t colon = S(r).find(':', cid + 4);
            EXPECT_EQ(S(r).substr(cid + 4, colon - cid - 4), number);
            EXPECT_NE(r[colon + 1], 'e');
        }
        for (Family f : {Family::kIns, Family::kAterm}) {
            Bytes r = build_record(f, number, stamp);
            // INS and ATERM records are complete only with a CR LF followed later by another.
            EXPECT_TRUE(two_line_ends(r));
            EXPECT_EQ(keyword_number(r, "ANALOG"), number);
        }
        {
            Bytes r = build_record(Family::kMn128, number, stamp);
            std::size_t ring = find(r, "RING");
            ASSERT_NE(ring, std::string::npos);
            // The MN128 line starting at RING must be ended by a CR LF.
            EXPECT_NE(find(r, "\r\n", ring), std::string::npos);
            EXPECT_EQ(keyword_number(r, "RING"), number);
        }
        {
            Bytes r = build_record(Family::kAlexon, number, stamp);
            EXPECT_EQ(r.back(), '\r');
            // ALEXON ends a record with its single CR.
            EXPECT_EQ(find(r, "\r"), r.size() - 1);  // the only CR ends the record
            EXPECT_EQ(keyword_number(r, "RING"), number);
        }
    }
    // A ring without a number: ALEXON sends the bare keyword line.
    Bytes bare = build_record(Family::kAlexon, "", stamp);
    // An empty number gives just the keyword and CR.
    EXPECT_EQ(S(bare), "RING\r");
    EXPECT_EQ(keyword_number(bare, "RING"), "");
}

// The number is read walking backwards from 13 bytes before "/C". Dashes are skipped, and digits
// or bytes 0xA6 to 0xDF are collected until any other byte. A dashed number yields its bare
// digits, while a reason letter yields its reason text.
TEST(Records, NdaNumberEndsThirteenBytesBeforeTheSlash) {
    const struct {
        std::string number;
        std::string expect;  // what the walk back from the gap collects
    } cases[] = {
        {"0312345678", "0312345678"},
        {"03-1234-5678", "0312345678"},
        {"P", nda_reason_text("P")},
        {"O", nda_reason_text("O")},
        {"C", nda_reason_text("C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Bytes r = build_record(Family::kNda, c.number, Stamp{"0123", "1045"});
        std::size_t slash = find(r, "/C");
        ASSERT_NE(slash, std::string::npos);
        // Makes sure slash - 13 is not negative before the walk starts.
        ASSERT_GE(slash, 13u);
        std::string collected;
        for (long i = static_cast<long>(slash) - 13; i >= 0; --i) {
            std::uint8_t b = r[static_cast<std::size_t>(i)];
            if (b == '-') continue;
            if ((b >= '0' && b <= '9') || (b >= 0xA6 && b <= 0xDF)) collected.insert(collected.begin(), static_cast<char>(b));
            else break;
        }
        EXPECT_EQ(collected, c.expect);
        // The reason text is empty exactly when the number's own digits were collected.
        EXPECT_EQ(strip_dashes(c.number) == c.expect, nda_reason_text(c.number).empty());
    }
    // A reason letter maps to a non-empty byte text; a plain number maps to none.
    EXPECT_EQ(nda_reason_text("P"), "\xCB\xC2\xB3\xC1");  // ﾋﾂｳﾁ
    EXPECT_EQ(nda_reason_text("0312345678"), "");
}

// ---- commands over a real pty pair ---------------------------------------------

// A cable made of two fresh ptys: the device end is the slave of `device_master`,
// the host end the slave of `host_master`; the test plays the host by reading
// and writing `device_master` (what reaches the device end's peer).
class CommandsTest : public ::testing::Test {
protected:
    // Setup order matters. The temp directory and two raw ptys are created first. Then a state
    // file holding the magic, version, size and both ends' paths and device numbers is written.
    // Only then does the Device open it.
    void SetUp() override {
        char dir_template[] = "/tmp/devsim-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        device_master_ = open_master(&device_slave_path_);
        host_master_ = open_master(&host_slave_path_);
        ASSERT_GE(device_master_, 0);
        ASSERT_GE(host_master_, 0);

        // Value-initialized, so every field not set below is zero.
        cable_state s{};
        s.magic = CABLE_STATE_MAGIC;
        s.version = CABLE_STATE_VERSION;
        s.size = CABLE_STATE_SIZE;
        register_end(s.end[CABLE_END_HOST], host_slave_path_);
        register_end(s.end[CABLE_END_DEVICE], device_slave_path_);
        state_path_ = dir_ + "/state";
        int fd = ::open(state_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, &s, sizeof s), static_cast<ssize_t>(sizeof s));
        ::close(fd);
        // The test keeps its own mapping of the state file so it can later play the host through
        // it.
        state_ = cable_state_map(state_path_.c_str());
        ASSERT_NE(state_, nullptr);
        // An empty reply means the open succeeded.
        ASSERT_EQ(device_.open(state_path_, "", true, true), "");
    }

    // Resources are released in the reverse order of setup. host_slave_ is only open while a test
    // plays the host.
    void TearDown() override {
        device_.close();
        cable_state_unmap(state_);
        if (host_slave_ >= 0) ::close(host_slave_);
        ::close(device_master_);
        ::close(host_master_);
        unlink(state_path_.c_str());
        rmdir(dir_.c_str());
    }

    // grantpt and unlockpt must succeed before the slave can be opened. Raw mode passes bytes
    // unchanged, with no echo and no CR/LF translation. Returns -1 on failure, which SetUp asserts
    // against.
    static int open_master(std::string* slave_path) {
        int m = posix_openpt(O_RDWR | O_NOCTTY);
        if (m < 0 || grantpt(m) != 0 || unlockpt(m) != 0) return -1;
        *slave_path = ptsname(m);
        termios t{};
        tcgetattr(m, &t);
        cfmakeraw(&t);
        tcsetattr(m, TCSANOW, &t);
        return m;
    }

    // Records the slave's path, truncated by snprintf to the field size, and its device number
    // from stat.
    static void register_end(cable_end& e, const std::string& path) {
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        std::snprintf(e.path, sizeof e.path, "%s", path.c_str());
        e.rdev = st.st_rdev;
    }

    // Reads from the device end's peer until `count` bytes or the timeout.
    std::string read_peer(std::size_t count, int timeout_ms) {
        // Polls in 50 ms slices so the deadline is checked often. Returns what arrived, which may
        // be fewer bytes than count on timeout, or more if one read brings extra.
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{device_master_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t n = read(device_master_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    std::string dir_, state_path_, device_slave_path_, host_slave_path_;
    int device_master_ = -1, host_master_ = -1, host_slave_ = -1;
    cable_state* state_ = nullptr;
    Device device_;
    // Declared after device_, so it binds to an already constructed Device.
    Commands commands_{device_};
};

TEST_F(CommandsTest, SendsEscapedTextHexAndRecords) {
    // The escapes decode to 5 bytes, and the reply counts them.
    EXPECT_EQ(commands_.run("send ATZ\\r\\n"), "OK 5");
    EXPECT_EQ(read_peer(5, 2000), "ATZ\r\n");
    EXPECT_EQ(commands_.run("sendhex 02 41 03"), "OK 3");
    EXPECT_EQ(read_peer(3, 2000), "\x02" "A\x03");
    // Type 2 is an ND code, so the reply echoes the ND record with its bytes escaped.
    std::string reply = commands_.run("record 2 0312345678 at=01231045");
    EXPECT_EQ(reply, "OK \\x020123 10450312345678          \\x03\\x02");
    EXPECT_EQ(read_peer(31, 2000), "\x02" "0123 10450312345678          \x03\x02");
}

TEST_F(CommandsTest, SplitPiecesArriveWithThePauseBetweenThem) {
    auto start = std::chrono::steady_clock::now();
    // The async prefix lets the command return at once, before the 300 ms pause between the two
    // pieces has passed.
    EXPECT_EQ(commands_.run("async sendsplit 300 AB|CD"), "OK 4 in 2 pieces");
    std::string first = read_peer(2, 2000);
    auto first_at = std::chrono::steady_clock::now();
    std::string second = read_peer(2, 3000);
    auto second_at = std::chrono::steady_clock::now();
    EXPECT_EQ(first, "AB");
    EXPECT_EQ(second, "CD");
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(second_at - first_at).count();
    EXPECT_GE(gap, 250);   // 300 ms pause, generous tolerance both ways
    EXPECT_LE(gap, 1500);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(first_at - start).count(), 1000);
}

// "wait N T" waits for N bytes in total since the log was cleared, so the second wait asks for 5,
// not 3.
TEST_F(CommandsTest, LogsReceivedBytesWithTimes) {
    ASSERT_EQ(write(device_master_, "AT", 2), 2);
    EXPECT_EQ(commands_.run("wait 2 2000"), "OK 2");
    usleep(200 * 1000);
    ASSERT_EQ(write(device_master_, "Z\r\n", 3), 3);
    EXPECT_EQ(commands_.run("wait 5 2000"), "OK 5");
    // rxtext shows the received bytes joined, with control bytes escaped.
    EXPECT_EQ(commands_.run("rxtext"), "OK ATZ\\r\\n");
    std::string rx = commands_.run("rx");
    // "OK 5 <t1>:4154 <t2>:5A0D0A" with t2 - t1 about 200 ms.
    long t1 = 0, t2 = 0;
    char a[16] = {}, b[16] = {};
    // The %15s widths keep the reads inside the 16-byte buffers.
    ASSERT_EQ(std::sscanf(rx.c_str(), "OK 5 %ld:%15s %ld:%15s", &t1, a, &t2, b), 4) << rx;
    EXPECT_STREQ(a, "4154");
    EXPECT_STREQ(b, "5A0D0A");
    EXPECT_GE(t2 - t1, 150);
    EXPECT_LE(t2 - t1, 1000);
    EXPECT_NE(commands_.run("waitfor 1000 Z\\r"), "ERR timeout");
    // After clear, rx is empty and a wait for even 1 byte times out, reporting 0.
    EXPECT_EQ(commands_.run("clear"), "OK");
    EXPECT_EQ(commands_.run("rx"), "OK 0");
    EXPECT_EQ(commands_.run("wait 1 100"), "ERR timeout 0");
}

TEST_F(CommandsTest, ReportsLinesAndSettingsOfTheHostEnd) {
    // Before the host end is opened there are no settings. devdtr and devrts are the device's own
    // outputs, which start high.
    EXPECT_EQ(commands_.run("settings"), "OK sets=0");
    EXPECT_EQ(commands_.run("lines"), "OK open=0 dtr=0 rts=0 devdtr=1 devrts=1");

    // Play the host: hold the host end open as its recorded owner and drive
    // its lines and settings through the state file as the preload does.
    host_slave_ = ::open(host_slave_path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(host_slave_, 0);
    // Claims the host end by swapping its owner from 0 to this process's id, so the simulator sees
    // it open.
    ASSERT_TRUE(cable_owner_swap(state_, CABLE_END_HOST, 0, static_cast<std::int32_t>(getpid())));
    cable_lines_set(state_, CABLE_END_HOST, CABLE_LINE_RTS);
    cable_settings s{9600, 7, 'E', 1, 1, 1};
    cable_settings_store(state_, CABLE_END_HOST, &s);
    EXPECT_EQ(commands_.run("lines"), "OK open=1 dtr=0 rts=1 devdtr=1 devrts=1");
    EXPECT_EQ(commands_.run("settings"), "OK baud=9600 data=7 parity=E stop=1 rtscts=1 sets=1");
    EXPECT_EQ(commands_.run("waitopen 100"), "OK");

    // The device's DTR reaches the host as DSR and carrier, and its RTS as CTS.
    EXPECT_EQ(commands_.run("dtr 0"), "OK");
    EXPECT_EQ(cable_modem_bits(state_, CABLE_END_HOST) & (CABLE_TIOCM_DSR | CABLE_TIOCM_CAR), 0u);
    EXPECT_EQ(commands_.run("dtr 1"), "OK");
    EXPECT_EQ(cable_modem_bits(state_, CABLE_END_HOST) & (CABLE_TIOCM_DSR | CABLE_TIOCM_CAR),
              CABLE_TIOCM_DSR | CABLE_TIOCM_CAR);
    EXPECT_EQ(commands_.run("rts 0"), "OK");
    EXPECT_EQ(cable_modem_bits(state_, CABLE_END_HOST) & CABLE_TIOCM_CTS, 0u);

    // Closed again: a device sees the host's outputs low.
    ::close(host_slave_);
    host_slave_ = -1;
    EXPECT_EQ(commands_.run("waitclosed 1000"), "OK");
    // The host's lines read low once it has closed. devrts stays 0 from the earlier "rts 0", and
    // devdtr stays 1 from "dtr 1".
    EXPECT_EQ(commands_.run("lines"), "OK open=0 dtr=0 rts=0 devdtr=1 devrts=0");
}

TEST_F(CommandsTest, RefusesMalformedCommands) {
    const char* bad[] = {
        "bogus", "send \\xZZ", "sendhex 4", "sendsplit x AB|CD", "record modem 123", "record nd",
        "record nd 123 pieces=0", "record nd 123 at=1234", "build 44 123", "dtr 2", "wait 5", "waitfor 100 ",
        "sleep 9999999", "async rx",
    };
    // Each line must be refused with a reply starting ERR. On a mismatch the line is run again to
    // show the reply.
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        EXPECT_EQ(commands_.run(line).rfind("ERR", 0), 0u) << commands_.run(line);
    }
    // The refused commands neither logged nor sent any bytes.
    EXPECT_EQ(commands_.run("rx"), "OK 0");  // nothing was sent by the refused commands
    EXPECT_EQ(read_peer(1, 200), "");
}

TEST_F(CommandsTest, SecondSimulatorOnTheSameCableIsRefused) {
    // A second Device on the same state file is refused while the fixture's Device holds the
    // cable.
    Device second;
    std::string error = second.open(state_path_, "", true, true);
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
}

TEST_F(CommandsTest, ReplaysWhatTheDeviceSentInACapture) {
    const std::string path = dir_ + "/capture.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "telport-capture 1\n"
               "tool: telport-monitor 2.0.0.9\n"
               "kind: 15 ALEXON\n"
               "port: COM1 19200 8N1 fParity=0 fOutxCtsFlow=1 fDtrControl=0 fRtsControl=2\n"
               "started: 2026-12-14 19:40:00\n"
               "chunks:\n"
               "         0.000 tx 41 54 47 34 31 3D 30 0D 0A \"ATG41=0\\r\\n\"\n"
               "         0.050 rx 4F 4B 0D \"OK\\r\"\n"
               "         1.050 rx 52 49 4E 47 \"RING\"\n"
               "end: 3 chunks, 7 bytes received, 9 bytes sent\n";
    }
    auto start = std::chrono::steady_clock::now();
    // Only the rx chunks are replayed ("OK\r" and "RING", 3 + 4 = 7 bytes); the tx chunk is
    // skipped. At speed 2, the 50 ms before the first chunk becomes 25 ms and the 1000 ms gap
    // becomes 500 ms, for 525 ms in all.
    EXPECT_EQ(commands_.run("replay " + path + " speed=2"), "OK 2 chunks, 7 bytes over 525 ms");
    EXPECT_EQ(read_peer(3, 2000), "OK\r");
    auto first_at = std::chrono::steady_clock::now();
    EXPECT_EQ(read_peer(4, 3000), "RING");
    auto second_at = std::chrono::steady_clock::now();
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(second_at - first_at).count();
    EXPECT_GE(gap, 400);   // 1000 ms in the capture at twice the speed
    EXPECT_LE(gap, 1500);
    EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(first_at - start).count(), 1000);
    // Waits until the replayed bytes have been written out before the file is removed.
    EXPECT_EQ(commands_.run("drain 2000"), "OK");
    unlink(path.c_str());
    // Once deleted, the file cannot be read. A missing path or a speed of 0 gets the usage text.
    EXPECT_EQ(commands_.run("replay " + path).rfind("ERR " + path + ": cannot read", 0), 0u);
    EXPECT_EQ(commands_.run("replay"), "ERR usage: replay FILE [speed=X|max] (X from 0.01 to 1000)");
    EXPECT_EQ(commands_.run("replay " + path + " speed=0"), "ERR usage: replay FILE [speed=X|max] (X from 0.01 to 1000)");
}

}  // namespace
}  // namespace devsim
