// SIP messages (RFC 3261) as the IP-line library reads them from one UDP datagram,
// and the header grammars it needs: Via, name-addr, URIs (sip:, sips:, tel:), CSeq
// and the Digest challenge. Pure functions over byte strings; nothing here trusts its
// input, every length is bounded and every failure is a "false", never a crash.
//
//   INVITE sip:201@192.168.1.10:5062 SIP/2.0
//   v: SIP/2.0/UDP 192.168.1.1:5060;branch=z9hG4bK77a
//   f: "Tanaka" <sip:0312345678@192.168.1.1>;tag=9a
//   t: <sip:201@192.168.1.1>
//   i: 4c1@192.168.1.1
//   CSeq: 1 INVITE
//   l: 0
#ifndef IPLINE_SIP_MESSAGE_H
#define IPLINE_SIP_MESSAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ipline {

// The largest datagram taken in; a longer one is dropped whole.
constexpr std::size_t kMaxDatagram = 8192;
// More header lines than this make a message malformed.
constexpr std::size_t kMaxHeaders = 80;

struct SipHeader {
    std::string name;  // long form, lower case ("via" also for "v")
    std::string value; // folding undone, blanks trimmed
};

struct SipMessage {
    bool isRequest = false;
    std::string method;     // requests: "INVITE", ...
    std::string requestUri; // requests
    int status = 0;         // responses: 100 to 699
    std::string reason;     // responses
    std::vector<SipHeader> headers;
    std::string body;

    // The first header of that (long, lower-case) name, or null.
    const std::string *Header(std::string_view name) const;
    // Every value of that header, header lines and comma-separated lists alike.
    std::vector<std::string> Values(std::string_view name) const;
};

// One datagram into a message: start line, header lines (folded lines joined,
// compact names expanded), body by Content-Length (bytes past it are dropped, fewer
// than it make the message malformed). False for anything that is not a SIP/2.0
// message with Via, From, To, Call-ID and CSeq.
bool ParseSipMessage(std::string_view bytes, SipMessage &out);

// Splits a header value at the commas that separate list elements (not those
// inside quotes or angle brackets). Elements are trimmed; empty ones are left out.
std::vector<std::string> SplitHeaderList(std::string_view value);

using Params = std::vector<std::pair<std::string, std::string>>; // names lower case

// The value of a parameter (empty when it has none); null when it is absent.
const std::string *FindParam(const Params &params, std::string_view name);

//   SIP/2.0/UDP 192.168.1.1:5060;branch=z9hG4bK77a;rport
struct Via {
    std::string transport; // "UDP"
    std::string host;
    int port = 0; // 0: none given
    Params params;
    std::string Branch() const;
};
bool ParseVia(std::string_view value, Via &out);

//   "Tanaka \"Jr\"" <sip:0312345678@192.168.1.1;user=phone>;tag=9a
//   sip:0312345678@192.168.1.1;tag=9a            (addr-spec: the params are the header's)
struct NameAddr {
    std::string display; // quotes removed, escapes undone
    std::string uri;
    Params params; // header parameters (tag, privacy, screen, ...)
    std::string Tag() const;
};
bool ParseNameAddr(std::string_view value, NameAddr &out);

//   sip:+81-3-1234-5678;isub=1@gw.example;user=phone    tel:0312345678;cpc=payphone
struct SipUri {
    std::string scheme; // "sip", "sips" or "tel", lower case
    std::string user;   // percent-decoded; for tel: the number; may hold ";" parameters of the user part
    std::string host;
    int port = 0;
    Params params; // URI parameters (for tel: those after the number)
};
bool ParseUri(std::string_view text, SipUri &out);

//   1 INVITE
bool ParseCSeq(std::string_view value, uint32_t &number, std::string &method);

//   Digest realm="hgw", nonce="5b1c", qop="auth,auth-int", algorithm=MD5, stale=FALSE
struct DigestChallenge {
    std::string realm, nonce, opaque, algorithm; // algorithm as given ("" when absent)
    bool qopAuth = false;                       // "auth" offered
    bool qopGiven = false;                      // a qop list was there at all
    bool stale = false;
};
// False when it is not a Digest challenge, or when a value the answer must echo
// holds characters that could not be sent back safely (quotes, backslashes, control
// characters) or is longer than 256 bytes.
bool ParseDigestChallenge(std::string_view value, DigestChallenge &out);

// ASCII helpers shared by the core.
bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view s);
std::string_view TrimBlanks(std::string_view s);

} // namespace ipline

#endif
