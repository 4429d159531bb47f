/*
 * Parses SIP datagrams and their header values into plain structures. ParseSipMessage splits the
 * start line and headers, storing every header name lower-cased in its long form, so Header and
 * Values must be asked with such names. Values splits comma lists through SplitHeaderList, and
 * ParseVia, ParseNameAddr, ParseUri, ParseCSeq and ParseDigestChallenge each parse one value,
 * resetting their output first and sharing ParseParams, ParseHostPort and the blank and case
 * helpers. On malformed input the parsers return false rather than guess.
 */
#include "sip_message.h"

#include <cstring>

namespace ipline {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// RFC 3261 token characters.
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c))
        return true;
    // strchr finds the terminator when c is '\0', hence the extra test.
    return std::strchr("-.!%*_+`'~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Compact header names (RFC 3261 7.3.3 and later extensions) in their long form.
std::string LongName(std::string_view name)
{
    // Only one-letter names are compact; every other name is just lower-cased, and an unknown
    // letter stays as it is.
    std::string lower = LowerAscii(name);
    if (lower.size() != 1)
        return lower;
    static const struct {
        char compact;
        const char *name;
    } kCompact[] = {
        {'i', "call-id"},          {'m', "contact"},         {'e', "content-encoding"},
        {'l', "content-length"},   {'c', "content-type"},    {'f', "from"},
        {'s', "subject"},          {'k', "supported"},       {'t', "to"},
        {'v', "via"},              {'r', "refer-to"},        {'b', "referred-by"},
        {'o', "event"},            {'u', "allow-events"},    {'x', "session-expires"},
        {'a', "accept-contact"},   {'j', "reject-contact"},  {'d', "request-disposition"},
        {'y', "identity"},         {'n', "identity-info"},
    };
    for (const auto &c : kCompact)
        if (c.compact == lower[0])
            return c.name;
    return lower;
}

// Parses a non-negative decimal number of at most maxDigits digits.
bool ParseNumber(std::string_view s, std::size_t maxDigits, uint32_t &out)
{
    // maxDigits bounds the value: 5 digits stay below 100000, while 10 digits can exceed uint32_t,
    // which ParseCSeq checks itself.
    if (s.empty() || s.size() > maxDigits)
        return false;
    uint32_t v = 0;
    for (char c : s) {
        if (!IsDigit(c))
            return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}

// Splits "a;b=c;d" parameters (quoted values kept whole, quotes removed).
bool ParseParams(std::string_view s, Params &out)
{
    // Every parameter must start with ';', so text such as "x;a=1" fails at once; a name alone
    // gets an empty value, and an empty name fails.
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != ';')
            return false;
        ++i;
        std::size_t nameEnd = i;
        while (nameEnd < s.size() && s[nameEnd] != '=' && s[nameEnd] != ';')
            ++nameEnd;
        // Names are lower-cased so FindParam can be asked with lower-case names; values keep their
        // case.
        std::string name = LowerAscii(TrimBlanks(s.substr(i, nameEnd - i)));
        std::string value;
        i = nameEnd;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && IsBlank(s[i]))
                ++i;
            if (i < s.size() && s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') {
                    // A backslash escapes the next character, so \" does not end the value.
                    if (s[i] == '\\' && i + 1 < s.size())
                        ++i;
                    value += s[i++];
                }
                if (i >= s.size())
                    return false; // unterminated quote
                ++i;
                // Blanks after the closing quote are skipped; any other character there must be
                // the next ';' or the loop fails.
                while (i < s.size() && IsBlank(s[i]))
                    ++i;
            } else {
                std::size_t end = i;
                while (end < s.size() && s[end] != ';')
                    ++end;
                value = std::string(TrimBlanks(s.substr(i, end - i)));
                i = end;
            }
        }
        if (name.empty())
            return false;
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    c = LowerChar(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string PercentDecode(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow '%'; a short or non-hex sequence such as "%4" or "%zz" is
        // copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    // The comparison is ASCII only; bytes from 0x80 up must match exactly.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i]))
            return false;
    return true;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = LowerChar(c);
    return out;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

const std::string *SipMessage::Header(std::string_view name) const
{
    // Exact match against the stored lower-case long names; the first header of that name wins.
    for (const SipHeader &h : headers)
        if (h.name == name)
            return &h.value;
    return nullptr;
}

std::vector<std::string> SipMessage::Values(std::string_view name) const
{
    std::vector<std::string> out;
    // Collects all headers of the name in message order, each comma list split into its elements.
    for (const SipHeader &h : headers)
        if (h.name == name)
            for (std::string &v : SplitHeaderList(h.value))
                out.push_back(std::move(v));
    return out;
}

std::vector<std::string> SplitHeaderList(std::string_view value)
{
    std::vector<std::string> out;
    bool quoted = false;
    int angle = 0;
    std::size_t start = 0;
    // The loop runs one step past the end with a virtual ',' so the last element is emitted like
    // the others.
    for (std::size_t i = 0; i <= value.size(); ++i) {
        const bool end = i == value.size();
        const char c = end ? ',' : value[i];
        if (quoted) {
            // Inside quotes a backslash skips the next character, and commas and angle brackets do
            // not count; at the end an unterminated quote still lets the remainder be emitted.
            if (c == '\\' && i + 1 < value.size())
                ++i;
            else if (c == '"')
                quoted = false;
            if (!end)
                continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '<')
            ++angle;
        else if (c == '>' && angle > 0)
            --angle;
        else if (c == ',' && (angle == 0 || end)) {
            const std::string_view part = TrimBlanks(value.substr(start, (i < value.size() ? i : value.size()) - start));
            // Empty elements, as in "a,,b", are dropped.
            if (!part.empty())
                out.emplace_back(part);
            start = i + 1;
        }
    }
    return out;
}

bool ParseSipMessage(std::string_view bytes, SipMessage &out)
{
    // The output is reset first, so after a false return it holds at most a partial parse.
    out = SipMessage();
    if (bytes.size() > kMaxDatagram)
        return false;
    // Lines end in CRLF; a bare LF is taken too.
    std::size_t pos = 0;
    auto nextLine = [&](std::string_view &line) -> bool {
        if (pos >= bytes.size())
            return false;
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos)
            return false; // the header part must end with an empty line
        std::size_t end = lf;
        if (end > pos && bytes[end - 1] == '\r')
            --end;
        line = bytes.substr(pos, end - pos);
        pos = lf + 1;
        return true;
    };

    // Keep-alives and stray blank lines before the start line are skipped.
    std::string_view line;
    do {
        if (!nextLine(line))
            return false;
    } while (line.empty() && pos < 16);
    // An empty line still present after the first 16 bytes, or a NUL byte, rejects the message.
    if (line.empty() || line.find('\0') != std::string_view::npos)
        return false;

    // Start line.
    const std::size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos)
        return false;
    const std::size_t sp2 = line.find(' ', sp1 + 1);
    // For responses the status must be exactly three digits from 100 to 699, and the reason
    // phrase, blanks included, is everything after the second space.
    if (line.substr(0, sp1) == "SIP/2.0") {
        const std::string_view code = line.substr(sp1 + 1, sp2 == std::string_view::npos ? std::string_view::npos : sp2 - sp1 - 1);
        uint32_t status = 0;
        if (code.size() != 3 || !ParseNumber(code, 3, status) || status < 100 || status > 699)
            return false;
        out.status = static_cast<int>(status);
        if (sp2 != std::string_view::npos)
            out.reason = std::string(line.substr(sp2 + 1));
    } else {
        // A request line must be exactly "METHOD URI SIP/2.0" with single spaces; the method must
        // be a token.
        if (sp2 == std::string_view::npos || line.substr(sp2 + 1) != "SIP/2.0")
            return false;
        const std::string_view method = line.substr(0, sp1);
        const std::string_view uri = line.substr(sp1 + 1, sp2 - sp1 - 1);
        if (!IsToken(method) || uri.empty() || uri.find(' ') != std::string_view::npos)
            return false;
        out.isRequest = true;
        out.method = std::string(method);
        out.requestUri = std::string(uri);
    }

    // Header lines up to the empty line; a line that starts with a blank continues
    // the one before.
    for (;;) {
        if (!nextLine(line))
            return false;
        if (line.empty())
            break;
        if (line.find('\0') != std::string_view::npos)
            return false;
        // A folded line is joined to the previous value with one blank; a folded line before any
        // header rejects the message.
        if (IsBlank(line.front())) {
            if (out.headers.empty())
                return false;
            const std::string_view more = TrimBlanks(line);
            if (!more.empty()) {
                std::string &v = out.headers.back().value;
                if (!v.empty())
                    v += ' ';
                v += more;
            }
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return false;
        // Blanks before the colon are allowed, but the name itself must be a token.
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        if (!IsToken(name))
            return false;
        // The header count is capped at kMaxHeaders; one header more rejects the message.
        if (out.headers.size() >= kMaxHeaders)
            return false;
        // The name is stored in long lower-case form, so "l:" and "Content-Length:" are the same
        // header.
        out.headers.push_back(SipHeader{LongName(name), std::string(TrimBlanks(line.substr(colon + 1)))});
    }

    // Body.
    const std::string_view rest = bytes.substr(pos);
    const std::string *length = out.Header("content-length");
    // Values splits at commas, so "Content-Length: 10, 20" counts as two, just like two separate
    // headers.
    if (out.Values("content-length").size() > 1)
        return false; // which one frames the body would be a guess
    if (length) {
        uint32_t n = 0;
        // The length may have at most 5 digits and may not exceed the bytes after the blank line;
        // bytes past it are dropped, and without Content-Length the body is all the rest.
        if (!ParseNumber(*length, 5, n) || n > rest.size())
            return false;
        out.body = std::string(rest.substr(0, n));
    } else {
        out.body = std::string(rest);
    }

    // A message missing any of these headers, or holding one with an empty value, is rejected.
    for (const char *required : {"via", "from", "to", "call-id", "cseq"}) {
        const std::string *v = out.Header(required);
        if (!v || v->empty())
            return false;
    }
    return true;
}

namespace {

// "host", "host:port" or "[v6 address]:port" (the brackets kept in host); a port, when
// there, is 1 to 65535. blanksAroundPort: Via allows "host : port", a URI does not.
bool ParseHostPort(std::string_view hostport, bool blanksAroundPort, std::string &host, int &port)
{
    // For a bracketed IPv6 host only a ':' directly after ']' may start the port; otherwise the
    // first ':' does, so "a:b:c" fails because its port "b:c" is no number.
    std::size_t portColon = std::string_view::npos;
    if (!hostport.empty() && hostport.front() == '[') {
        const std::size_t close = hostport.find(']');
        if (close == std::string_view::npos)
            return false;
        host = std::string(hostport.substr(0, close + 1));
        if (close + 1 < hostport.size()) {
            if (hostport[close + 1] != ':')
                return false;
            portColon = close + 1;
        }
    } else {
        portColon = hostport.find(':');
        host = std::string(hostport.substr(0, portColon));
    }
    if (host.empty())
        return false;
    // Without a port, port keeps the value of the output the caller reset.
    if (portColon != std::string_view::npos) {
        std::string_view digits = hostport.substr(portColon + 1);
        if (blanksAroundPort)
            digits = TrimBlanks(digits);
        uint32_t number = 0;
        // Port 0 and values above 65535 are refused; "5060 " passes only when blanks are allowed.
        if (!ParseNumber(digits, 5, number) || number == 0 || number > 65535)
            return false;
        port = static_cast<int>(number);
    }
    return true;
}

// Header parameters with every blank taken out (blanks are allowed around ';' and '=').
std::string WithoutBlanks(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (!IsBlank(c))
            out += c;
    return out;
}

} // namespace

const std::string *FindParam(const Params &params, std::string_view name)
{
    // Returns the first parameter of that name; names are stored lower-case, so the name asked for
    // must be lower-case too.
    for (const auto &p : params)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

std::string Via::Branch() const
{
    const std::string *b = FindParam(params, "branch");
    // An absent branch and an empty "branch=" both give an empty string.
    return b ? *b : std::string();
}

bool ParseVia(std::string_view value, Via &out)
{
    out = Via();
    value = TrimBlanks(value);
    // SIP / 2.0 / UDP, blanks allowed around the slashes.
    std::string proto;
    std::size_t i = 0;
    int slashes = 0;
    // Collects the non-blank characters of "SIP / 2.0 / UDP" and stops at the first blank after
    // the second slash once a transport has started, so i then points at the sent-by.
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (IsBlank(c)) {
            if (slashes == 2 && !proto.empty() && proto.back() != '/')
                break;
            continue;
        }
        if (c == '/')
            ++slashes;
        proto += c;
    }
    const std::size_t lastSlash = proto.rfind('/');
    // Protocol name and version are compared without case; the transport keeps its case.
    if (slashes != 2 || lastSlash == std::string::npos || !EqualsNoCase(proto.substr(0, lastSlash), "SIP/2.0"))
        return false;
    out.transport = proto.substr(lastSlash + 1);
    if (!IsToken(out.transport))
        return false;
    std::string_view rest = TrimBlanks(value.substr(i));
    const std::size_t semi = rest.find(';');
    // The sent-by runs up to the first ';', trimmed before ParseHostPort.
    std::string_view hostport = TrimBlanks(rest.substr(0, semi));
    if (hostport.empty())
        return false;
    if (!ParseHostPort(hostport, true, out.host, out.port))
        return false;
    // Blanks around ';' and '=' are allowed in Via parameters.
    return semi == std::string_view::npos || ParseParams(WithoutBlanks(rest.substr(semi)), out.params);
}

std::string NameAddr::Tag() const
{
    const std::string *t = FindParam(params, "tag");
    return t ? *t : std::string();
}

bool ParseNameAddr(std::string_view value, NameAddr &out)
{
    out = NameAddr();
    value = TrimBlanks(value);
    std::size_t i = 0;
    // A quoted display name must be followed, after optional blanks, by '<'.
    if (!value.empty() && value.front() == '"') {
        // Quoted display name with backslash escapes.
        i = 1;
        while (i < value.size() && value[i] != '"') {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out.display += value[i++];
        }
        if (i >= value.size())
            return false;
        ++i;
        while (i < value.size() && IsBlank(value[i]))
            ++i;
        if (i >= value.size() || value[i] != '<')
            return false;
    }
    const std::size_t open = value.find('<', i);
    std::string_view after;
    // Name-addr form: either the quoted name ended right at '<', or an unquoted display name, all
    // text before '<', precedes it.
    if (open != std::string_view::npos && (i == open || out.display.empty())) {
        if (out.display.empty() && i == 0)
            out.display = std::string(TrimBlanks(value.substr(0, open)));
        const std::size_t close = value.find('>', open);
        if (close == std::string_view::npos)
            return false;
        out.uri = std::string(TrimBlanks(value.substr(open + 1, close - open - 1)));
        // Parameters after '>' belong to the header, not to the URI.
        after = TrimBlanks(value.substr(close + 1));
    } else if (open == std::string_view::npos && out.display.empty()) {
        // addr-spec: everything up to the first ';' is the URI.
        const std::size_t semi = value.find(';');
        // E.g. "sip:a@h;tag=1" gives the URI "sip:a@h" and the tag as a header parameter.
        out.uri = std::string(TrimBlanks(value.substr(0, semi)));
        after = semi == std::string_view::npos ? std::string_view() : value.substr(semi);
    } else {
        return false;
    }
    if (out.uri.empty())
        return false;
    // An empty URI, or trailing text that does not start with ';', fails the whole value.
    return ParseParams(WithoutBlanks(after), out.params);
}

bool ParseUri(std::string_view text, SipUri &out)
{
    out = SipUri();
    text = TrimBlanks(text);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    out.scheme = LowerAscii(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // A tel: URI has no host; its number is percent-decoded into user and its ';' parameters go to
    // params.
    if (out.scheme == "tel") {
        const std::size_t semi = rest.find(';');
        out.user = PercentDecode(rest.substr(0, semi));
        if (out.user.empty())
            return false;
        return semi == std::string_view::npos || ParseParams(rest.substr(semi), out.params);
    }
    if (out.scheme != "sip" && out.scheme != "sips")
        return false;
    // Header fields after '?' are dropped before the user and host are looked for.
    const std::size_t question = rest.find('?');
    rest = rest.substr(0, question);
    // The last '@' ends the user info, so an earlier '@' stays inside it; ';' parameters before
    // the '@' remain part of user.
    const std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userinfo = rest.substr(0, at);
        // A password after ':' is never kept.
        out.user = PercentDecode(userinfo.substr(0, userinfo.find(':')));
        rest = rest.substr(at + 1);
    }
    const std::size_t semi = rest.find(';');
    if (!ParseHostPort(rest.substr(0, semi), false, out.host, out.port))
        return false;
    return semi == std::string_view::npos || ParseParams(rest.substr(semi), out.params);
}

bool ParseCSeq(std::string_view value, uint32_t &number, std::string &method)
{
    value = TrimBlanks(value);
    std::size_t i = 0;
    while (i < value.size() && IsDigit(value[i]))
        ++i;
    // For a 10-digit number ParseNumber can wrap, so the digits are also compared as text; with
    // equal lengths the text order is the numeric order.
    if (!ParseNumber(value.substr(0, i), 10, number) || (i == 10 && value.substr(0, i) > "4294967295"))
        return false;
    const std::string_view m = TrimBlanks(value.substr(i));
    // A blank must separate the number from the method, which must be a token: "1 REGISTER"
    // passes, "1REGISTER" and "REGISTER" fail.
    if (!IsToken(m) || i == 0 || i >= value.size() || !IsBlank(value[i]))
        return false;
    method = std::string(m);
    return true;
}

bool ParseDigestChallenge(std::string_view value, DigestChallenge &out)
{
    out = DigestChallenge();
    value = TrimBlanks(value);
    // The scheme "Digest" must be followed by a blank; its case does not matter.
    if (value.size() < 7 || !EqualsNoCase(value.substr(0, 6), "Digest") || !IsBlank(value[6]))
        return false;
    std::size_t i = 6;
    bool haveNonce = false, haveRealm = false;
    while (i < value.size()) {
        while (i < value.size() && (IsBlank(value[i]) || value[i] == ','))
            ++i;
        if (i >= value.size())
            break;
        std::size_t eq = i;
        while (eq < value.size() && value[eq] != '=' && value[eq] != ',')
            ++eq;
        // Every item needs a '='; a bare word such as "stale" fails the whole challenge.
        if (eq >= value.size() || value[eq] != '=')
            return false;
        const std::string name = LowerAscii(TrimBlanks(value.substr(i, eq - i)));
        i = eq + 1;
        while (i < value.size() && IsBlank(value[i]))
            ++i;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            ++i;
            while (i < value.size() && value[i] != '"') {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                v += value[i++];
            }
            if (i >= value.size())
                return false;
            ++i;
        } else {
            const std::size_t end = value.find(',', i);
            v = std::string(TrimBlanks(value.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
            // An unquoted value runs to the next comma or the end.
            i = end == std::string_view::npos ? value.size() : end;
        }
        // Names not listed are skipped; a name given twice keeps its last value.
        if (name == "realm") {
            out.realm = v;
            haveRealm = true;
        } else if (name == "nonce") {
            out.nonce = v;
            haveNonce = true;
        } else if (name == "opaque") {
            out.opaque = v;
        } else if (name == "algorithm") {
            out.algorithm = v;
        } else if (name == "stale") {
            out.stale = EqualsNoCase(v, "true");
        } else if (name == "qop") {
            out.qopGiven = true;
            std::size_t s = 0;
            // qop is a comma list, usually quoted; qopAuth is set when any element is "auth", so
            // "auth-int,auth" can be answered while "auth-int" alone cannot.
            while (s <= v.size()) {
                const std::size_t e = v.find(',', s);
                if (EqualsNoCase(TrimBlanks(std::string_view(v).substr(s, e == std::string::npos ? std::string::npos : e - s)), "auth"))
                    out.qopAuth = true;
                if (e == std::string::npos)
                    break;
                s = e + 1;
            }
        }
    }
    // A challenge without realm, or with a missing or empty nonce, is refused.
    if (!haveRealm || !haveNonce || out.nonce.empty())
        return false;
    // What is echoed back inside quotes must not be able to break out of them.
    for (const std::string *echoed : {&out.realm, &out.nonce, &out.opaque, &out.algorithm}) {
        // Each echoed value is limited to 256 bytes with no control character, quote or backslash.
        if (echoed->size() > 256)
            return false;
        for (char c : *echoed) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F || c == '"' || c == '\\')
                return false;
        }
    }
    return true;
}

} // namespace ipline
