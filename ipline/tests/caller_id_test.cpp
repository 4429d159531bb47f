/*
 * Checks CallerText, which turns an incoming INVITE into the caller text handed to the host,
 * through two tables of cases. Each case builds a parsed INVITE from fixed request headers plus
 * its own identity lines and compares the result. The first table covers which header supplies the
 * number and how the digits are normalised. The second covers the single-letter results the cases
 * expect for withheld callers, payphones and callers with no usable number.
 */
#include "caller_id.h"

#include <gtest/gtest.h>

namespace ipline {
namespace {

// An INVITE with the given identity headers (each a whole "Name: value" line).
SipMessage Invite(const std::string &identityLines)
{
    // There is no From line here: each case supplies its own, so a case can put
    // P-Asserted-Identity ahead of it or break it. Every case line ends in CRLF, so the final CRLF
    // added here is the empty line that ends the header block.
    const std::string text = "INVITE sip:201@127.0.0.1 SIP/2.0\r\n"
                             "Via: SIP/2.0/UDP 127.0.0.1;branch=z9hG4bK1\r\n"
                             "To: <sip:201@127.0.0.1>\r\n"
                             "Call-ID: c\r\n"
                             "CSeq: 1 INVITE\r\n" +
                             identityLines + "\r\n";
    SipMessage m;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; a failed parse is reported with the text, and the message is still returned to the
    // caller.
    EXPECT_TRUE(ParseSipMessage(text, m)) << text;
    return m;
}

// A From header on the anonymous.invalid host, used by the first marker case.
const char kAnonFrom[] = "From: \"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=1\r\n";

// Precedence: P-Asserted-Identity wins over Remote-Party-ID, which wins over From. A tel: entry is
// preferred, and a second P-Asserted-Identity line is consulted too. An identity without digits
// falls through to the next source. Normalisation drops separators and user-part parameters,
// decodes percent escapes and cuts the result to 20 digits. +81 becomes 0, and any other country
// code gets 010 in front: +1-212-555-0100 gives 010 + 12125550100. A user with letters, no user,
// an unparsable From, or digits only in the display name all give "O".
TEST(CallerText, WhereTheNumberComesFrom)
{
    const struct {
        const char *name;
        std::string lines;
        const char *text;
    } cases[] = {
        {"From only", "From: <sip:0312345678@gw>;tag=1\r\n", "0312345678"},
        {"From as addr-spec", "From: sip:0312345678@gw;tag=1\r\n", "0312345678"},
        {"From with display name", "From: \"Tanaka, Taro\" <sip:09012345678@gw>;tag=1\r\n", "09012345678"},
        {"compact From", "f: <sip:0452223333@gw>;tag=1\r\n", "0452223333"},
        {"P-Asserted-Identity before From", "From: <sip:201@gw>;tag=1\r\nP-Asserted-Identity: <sip:0312345678@gw>\r\n", "0312345678"},
        {"tel: entry of P-Asserted-Identity first", "From: <sip:201@gw>;tag=1\r\nP-Asserted-Identity: <sip:1111@gw>, <tel:0312345678>\r\n", "0312345678"},
        {"P-Asserted-Identity in two lines", "From: <sip:201@gw>;tag=1\r\nP-Asserted-Identity: <sip:1111@gw>\r\nP-Asserted-Identity: <tel:0452223333>\r\n", "0452223333"},
        {"Remote-Party-ID before From", "From: <sip:201@gw>;tag=1\r\nRemote-Party-ID: \"x\" <sip:0312345678@gw>;party=calling;screen=yes\r\n", "0312345678"},
        {"P-Asserted-Identity before Remote-Party-ID", "From: <sip:1@gw>;tag=1\r\nRemote-Party-ID: <sip:22@gw>\r\nP-Asserted-Identity: <sip:333@gw>\r\n", "333"},
        {"identity without a number falls through to From", "From: <sip:0312345678@gw>;tag=1\r\nP-Asserted-Identity: <sip:gateway@gw>\r\n", "0312345678"},
        {"visual separators", "From: <sip:03-1234-5678@gw>;tag=1\r\n", "0312345678"},
        {"tel: with separators", "From: <tel:(03)1234.5678>;tag=1\r\n", "0312345678"},
        {"+81 becomes 0", "From: <sip:+81312345678@gw;user=phone>;tag=1\r\n", "0312345678"},
        {"+81 tel:", "From: <tel:+81-3-1234-5678>;tag=1\r\n", "0312345678"},
        {"other country: 010", "From: <tel:+1-212-555-0100>;tag=1\r\n", "01012125550100"},
        {"user-part parameters dropped", "From: <sip:0312345678;isub=12@gw;user=phone>;tag=1\r\n", "0312345678"},
        {"percent-encoded", "From: <sip:%30312345678@gw>;tag=1\r\n", "0312345678"},
        {"longer than 20 digits is cut", "From: <sip:0123456789012345678901234@gw>;tag=1\r\n", "01234567890123456789"},
        {"extension number", "From: <sip:203@gw>;tag=1\r\n", "203"},
        {"letters in the user: no number", "From: <sip:user123@gw>;tag=1\r\n", "O"},
        {"no user at all", "From: <sip:gw.example>;tag=1\r\n", "O"},
        {"unparsable From", "From: \"broken <sip:x@y>\r\n", "O"},
        {"display digits are not a number", "From: \"0312345678\" <sip:abc@gw>;tag=1\r\n", "O"},
    };
    for (const auto &c : cases) {
        // Labels each failure with the case name, because every case runs through the same
        // assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallerText(Invite(c.lines)), c.text);
    }
}

// "P" comes from the anonymous.invalid host, from Privacy id or header;user even when a number is
// present (but not from Privacy none), from Remote-Party-ID privacy=full, and from anonymous or
// withheld users and displays. "C" comes from payphone displays or users, cpc=payphone in a tel:
// or sip user part, and isup-oli=27. "O" comes from unavailable and out-of-area markers. A display
// marker loses to a real number, but an anonymous P-Asserted-Identity wins over a numbered From.
TEST(CallerText, ReasonMarkers)
{
    const struct {
        const char *name;
        std::string lines;
        const char *text;
    } cases[] = {
        {"anonymous.invalid", kAnonFrom, "P"},
        {"Privacy: id with a number", "From: <sip:0312345678@gw>;tag=1\r\nPrivacy: id\r\n", "P"},
        {"Privacy: header;user", "From: <sip:0312345678@gw>;tag=1\r\nPrivacy: header;user\r\n", "P"},
        {"Privacy: none", "From: <sip:0312345678@gw>;tag=1\r\nPrivacy: none\r\n", "0312345678"},
        {"Remote-Party-ID privacy=full", "From: <sip:0312345678@gw>;tag=1\r\nRemote-Party-ID: <sip:0312345678@gw>;privacy=full\r\n", "P"},
        {"Remote-Party-ID privacy=off", "From: <sip:1@gw>;tag=1\r\nRemote-Party-ID: <sip:0312345678@gw>;privacy=off\r\n", "0312345678"},
        {"anonymous user", "From: <sip:anonymous@gw>;tag=1\r\n", "P"},
        {"Anonymous display, no number", "From: \"Anonymous\" <sip:gw>;tag=1\r\n", "P"},
        {"withheld", "From: \"Withheld\" <sip:withheld@gw>;tag=1\r\n", "P"},
        {"非通知 in UTF-8", "From: \"\xE9\x9D\x9E\xE9\x80\x9A\xE7\x9F\xA5\" <sip:gw>;tag=1\r\n", "P"},
        {"Coin line/payphone display", "From: \"Coin line/payphone\" <sip:gw>;tag=1\r\n", "C"},
        {"Coin line/payphone user", "From: <sip:Coin%20line%2Fpayphone@gw>;tag=1\r\n", "C"},
        {"cpc=payphone with digits", "From: <tel:0312345678;cpc=payphone>;tag=1\r\n", "C"},
        {"cpc=payphone in sip user part", "From: <sip:0312345678;cpc=payphone@gw;user=phone>;tag=1\r\n", "C"},
        {"isup-oli=27", "P-Asserted-Identity: <tel:0312345678;isup-oli=27>\r\nFrom: <sip:1@gw>;tag=1\r\n", "C"},
        {"公衆電話 in UTF-8", "From: \"\xE5\x85\xAC\xE8\xA1\x86\xE9\x9B\xBB\xE8\xA9\xB1\" <sip:gw>;tag=1\r\n", "C"},
        {"Unavailable", "From: \"Unavailable\" <sip:unavailable@gw>;tag=1\r\n", "O"},
        {"Interaction with other service", "From: \"Interaction with other service\" <sip:gw>;tag=1\r\n", "O"},
        {"out of area", "From: \"Out-of-Area\" <sip:gw>;tag=1\r\n", "O"},
        {"表示圏外 in UTF-8", "From: \"\xE8\xA1\xA8\xE7\xA4\xBA\xE5\x9C\x8F\xE5\xA4\x96\" <sip:gw>;tag=1\r\n", "O"},
        {"display marker loses to a number", "From: \"Unknown\" <sip:0312345678@gw>;tag=1\r\n", "0312345678"},
        {"anonymous PAI decides before From", "From: <sip:0312345678@gw>;tag=1\r\nP-Asserted-Identity: <sip:anonymous@anonymous.invalid>\r\n", "P"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallerText(Invite(c.lines)), c.text);
    }
}

} // namespace
} // namespace ipline
