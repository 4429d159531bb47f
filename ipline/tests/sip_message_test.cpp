/*
 * Tests the SIP text parsers: whole datagrams through ParseSipMessage, and the field parsers for
 * header lists, Via, name-addr, URIs, CSeq and Digest challenges. Every whole message goes through
 * ParseExact. ParseExact copies the bytes into a heap block of exactly their length, so
 * AddressSanitizer reports any read past the end. Most tests are tables of cases run under
 * SCOPED_TRACE. Each case asserts either the fields the parser fills or its refusal. The refusal
 * table and the prefix loop expect broken input to be rejected as a whole, with a false return.
 */
#include "sip_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../../tests/printable.h"

namespace ipline {
namespace {

// A minimal INVITE whose Content-Length of 4 matches its body "v=0\n" exactly. Cutting bytes off
// its tail or adding bytes after it therefore tests how the body is bounded.
const char kInvite[] =
    "INVITE sip:201@127.0.0.1:5062 SIP/2.0\r\n"
    "Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK-1\r\n"
    "From: \"Tanaka\" <sip:0312345678@127.0.0.1>;tag=a1\r\n"
    "To: <sip:201@127.0.0.1>\r\n"
    "Call-ID: c1@127.0.0.1\r\n"
    "CSeq: 1 INVITE\r\n"
    "Content-Length: 4\r\n"
    "\r\n"
    "v=0\n";

// Parses a copy in a heap block of exactly its size, so ASan sees any read past it.
bool ParseExact(const std::string &bytes, SipMessage &out)
{
    // An empty input still gets a one-byte allocation, but the view passed on keeps length zero,
    // so the parser is given no readable bytes.
    std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    // The end is marked only by the view's length. The block holds no terminating NUL, so a parser
    // that looked for one would walk into ASan's redzone.
    return ParseSipMessage(std::string_view(block.get(), bytes.size()), out);
}

TEST(ParseSipMessage, RequestWithBody)
{
    SipMessage m;
    // ASSERT rather than EXPECT, because the checks below dereference the pointer that Header
    // returns.
    ASSERT_TRUE(ParseExact(kInvite, m));
    EXPECT_TRUE(m.isRequest);
    EXPECT_EQ(m.method, "INVITE");
    EXPECT_EQ(m.requestUri, "sip:201@127.0.0.1:5062");
    // The lookup uses the lower-case name "call-id" while the wire says "Call-ID", so Header
    // matches names regardless of case.
    EXPECT_EQ(*m.Header("call-id"), "c1@127.0.0.1");
    EXPECT_EQ(m.body, "v=0\n");
}

TEST(ParseSipMessage, Response)
{
    SipMessage m;
    // The response has no Content-Length and nothing after the blank line, and it is still
    // accepted with an empty body.
    ASSERT_TRUE(ParseExact("SIP/2.0 401 Unauthorized\r\nVia: SIP/2.0/UDP a;branch=z9hG4bKx\r\nFrom: <sip:a@b>;tag=1\r\n"
                           "To: <sip:a@b>\r\nCall-ID: x\r\nCSeq: 2 REGISTER\r\n\r\n",
                           m));
    EXPECT_FALSE(m.isRequest);
    EXPECT_EQ(m.status, 401);
    EXPECT_EQ(m.reason, "Unauthorized");
    EXPECT_EQ(m.body, "");
}

// Forms the same header takes on the wire: folded, compact, bare LF, odd blanks.
TEST(ParseSipMessage, HeaderForms)
{
    const struct {
        const char *name;
        std::string text;
        const char *header, *value;
    } cases[] = {
        {"folded", "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\nFrom: <sip:x@y>\r\n ;tag=9\r\nTo: <sip:a@b>\r\n"
                   "Call-ID: 1\r\nCSeq: 1 OPTIONS\r\n\r\n", "from", "<sip:x@y> ;tag=9"},
        {"folded with tab", "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\r\nSubject: I know\r\n\t you\r\nFrom: <sip:x@y>\r\nTo: <sip:a@b>\r\n"
                            "Call-ID: 1\r\nCSeq: 1 OPTIONS\r\n\r\n", "subject", "I know you"},
        {"compact", "OPTIONS sip:a@b SIP/2.0\r\nv: SIP/2.0/UDP h;branch=z9hG4bK1\r\nf: <sip:x@y>\r\nt: <sip:a@b>\r\n"
                    "i: cid\r\nCSeq: 1 OPTIONS\r\nl: 0\r\n\r\n", "call-id", "cid"},
        {"compact upper case", "OPTIONS sip:a@b SIP/2.0\r\nV: SIP/2.0/UDP h;branch=z9hG4bK1\r\nF: <sip:x@y>\r\nT: <sip:a@b>\r\n"
                               "I: cid\r\nCSeq: 1 OPTIONS\r\n\r\n", "to", "<sip:a@b>"},
        {"bare LF", "OPTIONS sip:a@b SIP/2.0\nVia: SIP/2.0/UDP h;branch=z9hG4bK1\nFrom: <sip:x@y>\nTo: <sip:a@b>\n"
                    "Call-ID: lf\nCSeq: 1 OPTIONS\n\n", "call-id", "lf"},
        {"blanks around colon", "OPTIONS sip:a@b SIP/2.0\r\nVia   :   SIP/2.0/UDP h;branch=z9hG4bK1\r\nFrom:<sip:x@y>\r\nTo: <sip:a@b>\r\n"
                                "CALL-ID :  spaced  \r\nCSeq: 1 OPTIONS\r\n\r\n", "call-id", "spaced"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SipMessage m;
        ASSERT_TRUE(ParseExact(c.text, m));
        // Checked first so that a missing header fails the case instead of dereferencing null on
        // the next line.
        ASSERT_NE(m.Header(c.header), nullptr);
        EXPECT_EQ(*m.Header(c.header), c.value);
    }
}

TEST(ParseSipMessage, ContentLengthBoundsTheBody)
{
    SipMessage m;
    std::string more = kInvite;
    more += "garbage after the body";
    // The message is accepted even with trailing text: the body is cut at Content-Length 4 and the
    // rest is discarded.
    ASSERT_TRUE(ParseExact(more, m));
    EXPECT_EQ(m.body, "v=0\n") << "bytes past Content-Length are dropped";
}

// Each is refused whole, without a crash or a read past the datagram.
TEST(ParseSipMessage, Malformed)
{
    const std::string base = kInvite;
    // head is kInvite up to, but not including, its Content-Length line, and it has no blank line
    // yet. Cases append their own Content-Length header and ending to it.
    const std::string head = base.substr(0, base.find("Content-Length"));
    // Six required headers plus 80 padding headers give 86 header lines. The table below expects
    // this count to be refused.
    std::string manyHeaders = "OPTIONS sip:a@b SIP/2.0\r\nVia: SIP/2.0/UDP h\r\nFrom: <sip:x@y>\r\nTo: <sip:a@b>\r\nCall-ID: 1\r\nCSeq: 1 OPTIONS\r\n";
    for (int i = 0; i < 80; ++i)
        manyHeaders += "X-Pad: " + std::to_string(i) + "\r\n";
    manyHeaders += "\r\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"only CRLF", "\r\n\r\n"},
        {"no empty line", head},
        {"start line without version", "INVITE sip:a@b\r\n\r\n"},
        {"wrong version", "INVITE sip:a@b SIP/3.0\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n"},
        {"status of two digits", "SIP/2.0 20 OK\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n"},
        {"status 700", "SIP/2.0 700 Odd\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n"},
        {"status with letters", "SIP/2.0 2x0 OK\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCall-ID: x\r\nCSeq: 1 INVITE\r\n\r\n"},
        {"no Call-ID", "OPTIONS sip:a@b SIP/2.0\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCSeq: 1 OPTIONS\r\n\r\n"},
        {"empty CSeq", "OPTIONS sip:a@b SIP/2.0\r\nVia: x\r\nFrom: x\r\nTo: x\r\nCall-ID: 1\r\nCSeq:\r\n\r\n"},
        {"line without colon", "OPTIONS sip:a@b SIP/2.0\r\nVia x\r\n\r\n"},
        {"folding before any header", "OPTIONS sip:a@b SIP/2.0\r\n continued\r\n\r\n"},
        {"body shorter than Content-Length", base.substr(0, base.size() - 2)},
        {"Content-Length not a number", head + "Content-Length: 4x\r\n\r\nv=0\n"},
        {"Content-Length huge", head + "Content-Length: 99999999999\r\n\r\n"},
        {"two Content-Lengths", head + "Content-Length: 0\r\nl: 4\r\n\r\nv=0\n"},
        {"NUL in a header", std::string("OPTIONS sip:a@b SIP/2.0\r\nVia: a") + std::string(1, '\0') +
                               "b\r\nFrom: x\r\nTo: x\r\nCall-ID: 1\r\nCSeq: 1 OPTIONS\r\n\r\n"},
        {"header name with blank", "OPTIONS sip:a@b SIP/2.0\r\nVi a: x\r\n\r\n"},
        {"too many headers", manyHeaders},
        {"longer than a datagram", base + std::string(kMaxDatagram, 'x')},
    };
    // Every entry must return false. Printable is used only to show the offending input in the
    // failure message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SipMessage m;
        EXPECT_FALSE(ParseExact(c.text, m)) << Printable(c.text);
    }
}

// Every prefix of a good message: refused or parsed, never a crash (ASan watches).
TEST(ParseSipMessage, EveryPrefixIsSafe)
{
    // Only strict prefixes are tried, n from 0 to size-1. Each one either lacks the blank line or
    // falls short of the 4-byte body, so all of them are expected to be refused, not parsed.
    const std::string base = kInvite;
    for (std::size_t n = 0; n < base.size(); ++n) {
        SipMessage m;
        EXPECT_FALSE(ParseExact(base.substr(0, n), m)) << n;
    }
}

// Commas split the list only outside double quotes and angle brackets, and a backslash inside
// quotes escapes the next character. Blank and empty items are dropped, so " , ,x," gives just
// {"x"}. An unclosed quote or a trailing backslash keeps the rest of the text as one item.
TEST(SplitHeaderList, CommasInsideQuotesAndBracketsStay)
{
    const struct {
        const char *in;
        std::vector<std::string> out;
    } cases[] = {
        {"<sip:a@b>, <tel:+81312345678>", {"<sip:a@b>", "<tel:+81312345678>"}},
        {"\"Doe, John\" <sip:j@d>", {"\"Doe, John\" <sip:j@d>"}},
        {"\"a \\\" , b\" <sip:x@y>, <sip:z@w>", {"\"a \\\" , b\" <sip:x@y>", "<sip:z@w>"}},
        {"<sip:a@b;x=1,2>", {"<sip:a@b;x=1,2>"}},
        {" , ,x,", {"x"}},
        {"\"unterminated, quote", {"\"unterminated, quote"}},
        {"\"ends in backslash\\", {"\"ends in backslash\\"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SplitHeaderList(c.in), c.out);
    }
}

TEST(ParseVia, Forms)
{
    // Blanks are allowed around "/", ";" and "=". Protocol and transport are matched regardless of
    // case. A missing port reads as 0, and an IPv6 host keeps its brackets. Port 0, ports above
    // 65535, non-digit ports, a missing transport, an empty host, an unterminated quoted parameter
    // and a non-SIP protocol are all refused.
    const struct {
        const char *in;
        bool ok;
        const char *host;
        int port;
        const char *branch;
    } cases[] = {
        {"SIP/2.0/UDP 192.168.1.1:5060;branch=z9hG4bK77;rport", true, "192.168.1.1", 5060, "z9hG4bK77"},
        {"SIP / 2.0 / UDP host ; branch = z9hG4bKa", true, "host", 0, "z9hG4bKa"},
        {"sip/2.0/udp [::1]:5062;branch=z9hG4bKb", true, "[::1]", 5062, "z9hG4bKb"},
        {"SIP/2.0/UDP h:0;branch=x", false, "", 0, ""},
        {"SIP/2.0/UDP h:65536", false, "", 0, ""},
        {"SIP/2.0/UDP h:50x", false, "", 0, ""},
        {"SIP/2.0 h", false, "", 0, ""},
        {"SIP/2.0/UDP ;branch=x", false, "", 0, ""},
        {"SIP/2.0/UDP h;branch=\"open", false, "", 0, ""},
        {"HTTP/1.1/TCP h", false, "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        Via v;
        ASSERT_EQ(ParseVia(c.in, v), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(v.host, c.host);
        EXPECT_EQ(v.port, c.port);
        EXPECT_EQ(v.Branch(), c.branch);
    }
}

TEST(ParseNameAddr, Forms)
{
    // A quoted display name is unescaped, and angle brackets inside the quotes are not taken as
    // the address. Parameters inside the brackets stay in uri, while ";tag=" after them is the
    // header's tag. Without brackets, the ";tag=77" after a bare URI is still split off as the
    // tag. A quoted name followed by a bare URI, empty or unclosed brackets, an unclosed quote and
    // an empty string are all refused.
    const struct {
        const char *in;
        bool ok;
        const char *display, *uri, *tag;
    } cases[] = {
        {"\"Tanaka\" <sip:0312345678@gw>;tag=9a", true, "Tanaka", "sip:0312345678@gw", "9a"},
        {"\"Say \\\"hi\\\"\" <sip:a@b>", true, "Say \"hi\"", "sip:a@b", ""},
        {"\"<not a uri>\" <sip:a@b>;tag=1", true, "<not a uri>", "sip:a@b", "1"},
        {"Anonymous <sip:anonymous@anonymous.invalid>", true, "Anonymous", "sip:anonymous@anonymous.invalid", ""},
        {"<sip:a@b;user=phone>;tag=t", true, "", "sip:a@b;user=phone", "t"},
        {"sip:0312345678@gw;tag=77", true, "", "sip:0312345678@gw", "77"},
        {"tel:+81312345678", true, "", "tel:+81312345678", ""},
        {"<>", false, "", "", ""},
        {"\"open <sip:a@b>", false, "", "", ""},
        {"\"x\" sip:a@b", false, "", "", ""},
        {"<sip:a@b", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        NameAddr n;
        ASSERT_EQ(ParseNameAddr(c.in, n), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(n.display, c.display);
        EXPECT_EQ(n.uri, c.uri);
        EXPECT_EQ(n.Tag(), c.tag);
    }
}

TEST(ParseUri, Forms)
{
    // The scheme is lower-cased, and only sip, sips and tel are accepted. Valid %XX escapes in the
    // user part are decoded, while malformed ones such as "%zz" or a trailing "%" are kept as
    // written. A password after the user's colon is dropped, and ";isub=1" before "@" stays in
    // user. Parameters and "?" headers after the host are not part of host. For tel, the number
    // goes to user and host stays empty. A port over 65535 is refused.
    const struct {
        const char *in;
        bool ok;
        const char *scheme, *user, *host;
        int port;
    } cases[] = {
        {"sip:0312345678@192.168.1.1", true, "sip", "0312345678", "192.168.1.1", 0},
        {"SIP:201@gw:5070;transport=udp", true, "sip", "201", "gw", 5070},
        {"sips:a@b", true, "sips", "a", "b", 0},
        {"sip:%30%33%31%32@gw", true, "sip", "0312", "gw", 0},
        {"sip:+81-3-1234-5678;isub=1@gw;user=phone", true, "sip", "+81-3-1234-5678;isub=1", "gw", 0},
        {"sip:user:secret@gw", true, "sip", "user", "gw", 0},
        {"sip:gw.example", true, "sip", "", "gw.example", 0},
        {"sip:a@[2001:db8::1]:5060", true, "sip", "a", "[2001:db8::1]", 5060},
        {"sip:a@b?subject=x@y", true, "sip", "a", "b", 0},
        {"tel:+81-3-1234-5678;cpc=payphone", true, "tel", "+81-3-1234-5678", "", 0},
        {"tel:", false, "", "", "", 0},
        {"sip:a@", false, "", "", "", 0},
        {"sip:a@b:99999", false, "", "", "", 0},
        {"mailto:a@b", false, "", "", "", 0},
        {":a@b", false, "", "", "", 0},
        {"sip:%zz@b", true, "sip", "%zz", "b", 0},
        {"sip:a%@b", true, "sip", "a%", "b", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        SipUri u;
        ASSERT_EQ(ParseUri(c.in, u), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(u.scheme, c.scheme);
        EXPECT_EQ(u.user, c.user);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
    }
}

TEST(ParseCSeq, Forms)
{
    // The number must fit in 32 bits: 4294967295 is accepted and 4294967296 is refused. Blanks
    // around the fields are trimmed. A blank must separate the number from the method, no sign is
    // allowed, and the method must be a single token.
    const struct {
        const char *in;
        bool ok;
        uint32_t number;
        const char *method;
    } cases[] = {
        {"1 INVITE", true, 1, "INVITE"},
        {"  4294967295   REGISTER ", true, 4294967295u, "REGISTER"},
        {"4294967296 REGISTER", false, 0, ""},
        {"INVITE", false, 0, ""},
        {"1", false, 0, ""},
        {"1INVITE", false, 0, ""},
        {"-1 INVITE", false, 0, ""},
        {"1 IN VITE", false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        uint32_t n = 0;
        std::string m;
        ASSERT_EQ(ParseCSeq(c.in, n, m), c.ok);
        if (c.ok) {
            EXPECT_EQ(n, c.number);
            EXPECT_EQ(m, c.method);
        }
    }
}

TEST(ParseDigestChallenge, Forms)
{
    // The scheme name is matched regardless of case, and values may be quoted or bare and come in
    // any order. A comma inside quotes stays in the value. qopAuth is set when "auth" is among the
    // qop options, even after "auth-int". stale=TRUE counts as true. Both realm and nonce are
    // required, and any backslash escape inside a quoted value causes a refusal.
    const struct {
        const char *in;
        bool ok;
        const char *realm, *nonce, *opaque;
        bool qopAuth, stale;
    } cases[] = {
        {"Digest realm=\"hgw\", nonce=\"5b1c\", qop=\"auth\"", true, "hgw", "5b1c", "", true, false},
        {"digest   realm=hgw,nonce=abc,stale=TRUE,opaque=\"o\"", true, "hgw", "abc", "o", false, true},
        {"Digest nonce=\"n\", realm=\"a, b\", qop=\"auth-int, auth\"", true, "a, b", "n", "", true, false},
        {"Digest realm=\"r\"", false, "", "", "", false, false},
        {"Digest nonce=\"n\"", false, "", "", "", false, false},
        {"Basic realm=\"r\"", false, "", "", "", false, false},
        {"Digest realm=\"r\", nonce=\"open", false, "", "", "", false, false},
        {"Digest realm=\"r\\\"x\", nonce=\"n\"", false, "", "", "", false, false},
        {"Digest realm=\"r\", nonce=\"n\", opaque=\"a\\\\b\"", false, "", "", "", false, false},
        {"Digest realm", false, "", "", "", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        DigestChallenge ch;
        ASSERT_EQ(ParseDigestChallenge(c.in, ch), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(ch.realm, c.realm);
        EXPECT_EQ(ch.nonce, c.nonce);
        EXPECT_EQ(ch.opaque, c.opaque);
        EXPECT_EQ(ch.qopAuth, c.qopAuth);
        EXPECT_EQ(ch.stale, c.stale);
    }
    DigestChallenge ch;
    // A 300-byte nonce is refused, in line with the 256-byte limit named in the message.
    EXPECT_FALSE(ParseDigestChallenge("Digest realm=\"r\", nonce=\"" + std::string(300, 'n') + "\"", ch))
        << "an echoed value longer than 256 bytes";
}

} // namespace
} // namespace ipline
