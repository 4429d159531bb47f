/*
 * Drives UserAgent through registration, incoming calls and shutdown without a network or real
 * time. The fixture builds the agent with fixed settings and a ScriptedPort, which records every
 * datagram and notification and supplies MD5 and counted tokens. Tests push datagrams in with
 * Deliver and move a millisecond clock with Advance. Advance calls OnTimer at each deadline that
 * NextDeadline reports, so retransmissions, refreshes, back-offs and expiries fire at exact times.
 * The helpers build gateway requests, and build responses from whatever the agent last sent,
 * echoing its Via, From, To, Call-ID and CSeq so that the agent matches them to its own
 * transaction.
 */
#include "user_agent.h"

#include <gtest/gtest.h>

#include "ip_line.h"
#include "md5_for_tests.h"

namespace ipline {
namespace {

const Endpoint kGateway{0x7F000001u, 5060};
const Endpoint kLocal{0x7F000001u, 5062};
// Differs from kGateway only in address, not port, so any test using it checks that the sender's
// IP is compared.
const Endpoint kStranger{0x7F000002u, 5060};

struct Sent {
    std::string bytes;
    Endpoint to;
};
struct Note {
    uint32_t message;
    int32_t code;
    std::string text;
};

// Records what the agent sends and tells; tokens are counted so each is unique.
class ScriptedPort : public UaPort {
public:
    void Send(const std::string &datagram, const Endpoint &to) override { sent.push_back({datagram, to}); }
    void Notify(uint32_t message, int32_t code, const std::string &text) override { notes.push_back({message, code, text}); }
    // Uses the same MD5 as the tests, so a digest the agent sends can be recomputed here with
    // DigestResponse and compared.
    std::string Md5Hex(std::string_view bytes) override { return TestMd5Hex(bytes); }
    // Returns "tok1", "tok2", ... so that every token differs and is predictable.
    std::string RandomToken() override { return "tok" + std::to_string(++tokens); }

    std::vector<Sent> sent;
    std::vector<Note> notes;
    int tokens = 0;
};

SipMessage Parsed(const std::string &bytes)
{
    SipMessage m;
    // EXPECT, not ASSERT: a parse failure is reported, and the default message is returned.
    EXPECT_TRUE(ParseSipMessage(bytes, m)) << bytes;
    return m;
}

// A response to one of our requests, echoing its Via, From, To, Call-ID and CSeq.
std::string ResponseTo(const std::string &request, int status, const std::string &extra = "")
{
    const SipMessage r = Parsed(request);
    // The To header gets ";tag=gw" appended, as a gateway's reply would carry. Each extra header
    // must end in CRLF, since extra goes straight before "Content-Length: 0".
    return "SIP/2.0 " + std::to_string(status) + " Reason\r\nVia: " + *r.Header("via") + "\r\nFrom: " +
           *r.Header("from") + "\r\nTo: " + *r.Header("to") + ";tag=gw\r\nCall-ID: " + *r.Header("call-id") +
           "\r\nCSeq: " + *r.Header("cseq") + "\r\n" + extra + "Content-Length: 0\r\n\r\n";
}

std::string Invite(const std::string &branch, const std::string &from = "<sip:0312345678@127.0.0.1>;tag=c1",
                   const std::string &callId = "call-1")
{
    // Sent as if from the gateway, with CSeq 1 INVITE. Reusing a branch makes the INVITE a
    // retransmission, while a different from or callId makes a separate call.
    return "INVITE sip:201@127.0.0.1:5062 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=" + branch +
           "\r\nFrom: " + from + "\r\nTo: <sip:201@127.0.0.1>\r\nCall-ID: " + callId +
           "\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
}

std::string InDialog(const std::string &method, const std::string &branch, const std::string &toTag,
                     const std::string &cseqMethod = "", const std::string &callId = "call-1")
{
    // BYE gets CSeq 2 and everything else gets 1. A CANCEL or ACK built with the INVITE's branch
    // therefore also carries its CSeq number. cseqMethod lets the CSeq name a method other than
    // the request line's, and an empty toTag leaves the To header without a tag.
    return method + " sip:201@127.0.0.1:5062 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=" + branch +
           "\r\nFrom: <sip:0312345678@127.0.0.1>;tag=c1\r\nTo: <sip:201@127.0.0.1>" +
           (toTag.empty() ? "" : ";tag=" + toTag) + "\r\nCall-ID: " + callId + "\r\nCSeq: " +
           (method == "BYE" ? "2 " : "1 ") + (cseqMethod.empty() ? method : cseqMethod) +
           "\r\nContent-Length: 0\r\n\r\n";
}

int Status(const std::string &bytes) { return Parsed(bytes).status; }

std::string ToTag(const std::string &bytes)
{
    NameAddr to;
    // The return value is ignored, so a To header that cannot be parsed yields the tag of a
    // default NameAddr.
    ParseNameAddr(*Parsed(bytes).Header("to"), to);
    return to.Tag();
}

class UserAgentTest : public ::testing::Test {
protected:
    // The agent is handed port in the initialiser. This works only because port is declared before
    // ua.
    UserAgentTest() : ua(Settings(), port) {}
    static UaSettings Settings()
    {
        UaSettings s;
        s.user = "201";
        s.password = "secret";
        s.registrar = kGateway;
        s.local = kLocal;
        s.expires = 3600;
        return s;
    }
    const std::string &LastSent() const { return port.sent.back().bytes; }
    void Deliver(const std::string &bytes, Endpoint from = kGateway) { ua.OnDatagram(bytes, from, now); }
    void Advance(uint64_t ms)
    {
        // The clock is in milliseconds; for example, Advance(5000) is five seconds.
        const uint64_t end = now + ms;
        // Step from deadline to deadline, as the line's thread does.
        for (int guard = 0; guard < 10000; ++guard) {
            const uint64_t next = ua.NextDeadline();
            if (next > end)
                break;
            // std::max keeps the clock from running backwards when a deadline is already in the
            // past.
            now = std::max(now, next);
            // The guard stops the loop after 10000 steps if a deadline never moves forward.
            ua.OnTimer(now);
        }
        now = end;
        // A final tick at exactly end, so a deadline equal to end has fired when Advance returns.
        ua.OnTimer(now);
    }
    // Start, challenge, answer, accept: the usual first registration.
    void Register(const std::string &grant = "Expires: 3600\r\n")
    {
        ua.Start(now);
        // The first REGISTER is challenged with qop=auth, and the retry that carries the answer is
        // then granted.
        Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\", qop=\"auth\"\r\n"));
        Deliver(ResponseTo(LastSent(), 200, grant));
    }

    ScriptedPort port;
    UserAgent ua;
    uint64_t now = 1000;
};

TEST_F(UserAgentTest, FirstRegisterNamesTheExtensionAndItsContact)
{
    ua.Start(now);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].to.ip, kGateway.ip);
    const SipMessage r = Parsed(LastSent());
    EXPECT_EQ(r.method, "REGISTER");
    // The request URI is just the registrar's host, while To and Contact carry the extension
    // "201". Contact carries the local port 5062.
    EXPECT_EQ(r.requestUri, "sip:127.0.0.1");
    EXPECT_EQ(*r.Header("to"), "<sip:201@127.0.0.1>");
    EXPECT_EQ(*r.Header("contact"), "<sip:201@127.0.0.1:5062>");
    EXPECT_EQ(*r.Header("expires"), "3600");
    EXPECT_EQ(r.Header("authorization"), nullptr);
    Via via;
    ASSERT_TRUE(ParseVia(*r.Header("via"), via));
    // The branch must begin with the "z9hG4bK" prefix.
    EXPECT_EQ(via.Branch().compare(0, 7, "z9hG4bK"), 0);
}

TEST_F(UserAgentTest, ChallengeIsAnsweredAndSuccessIsToldOnce)
{
    ua.Start(now);
    const std::string first = LastSent();
    Deliver(ResponseTo(first, 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\", qop=\"auth\"\r\n"));
    ASSERT_EQ(port.sent.size(), 2u);
    const SipMessage second = Parsed(LastSent());
    ASSERT_NE(second.Header("authorization"), nullptr);
    // The digest a registrar computes from the stored password must match.
    DigestChallenge ch;
    ASSERT_TRUE(ParseDigestChallenge("Digest realm=\"hgw\", nonce=\"n1\", qop=\"auth\"", ch));
    const std::string auth = *second.Header("authorization");
    // Extracts the cnonce that the agent chose, so the expected response can be recomputed with
    // nonce count 1.
    const std::size_t c = auth.find("cnonce=\"") + 8;
    DigestAnswer a{"201", "secret", "REGISTER", "sip:127.0.0.1", 1, auth.substr(c, auth.find('"', c) - c)};
    EXPECT_NE(auth.find("response=\"" + DigestResponse(ch, a, TestMd5Hex) + "\""), std::string::npos) << auth;
    // The answered retry must use a new CSeq but keep the same Call-ID.
    EXPECT_NE(*Parsed(first).Header("cseq"), *second.Header("cseq"));
    EXPECT_EQ(*Parsed(first).Header("call-id"), *second.Header("call-id"));

    Deliver(ResponseTo(LastSent(), 200, "Expires: 3600\r\n"));
    ASSERT_EQ(port.notes.size(), 1u);
    EXPECT_EQ(port.notes[0].message, static_cast<uint32_t>(WM_LINEINFO));
    EXPECT_EQ(port.notes[0].code, kInfoRegistered);
    EXPECT_TRUE(ua.Registered());
    EXPECT_EQ(port.notes[0].text.find("secret"), std::string::npos);
}

TEST_F(UserAgentTest, WrongPasswordIsRefusedOnceAndRetriedLater)
{
    ua.Start(now);
    const std::string challenge = "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\"\r\n";
    Deliver(ResponseTo(LastSent(), 401, challenge));
    // A second 401 with the same nonce and no stale flag means the password was wrong. The agent
    // reports kErrorRefused once and stops answering.
    Deliver(ResponseTo(LastSent(), 401, challenge)); // same nonce again: the answer was wrong
    ASSERT_EQ(port.notes.size(), 1u);
    EXPECT_EQ(port.notes[0].message, static_cast<uint32_t>(WM_LINEERROR));
    EXPECT_EQ(port.notes[0].code, kErrorRefused);
    const std::size_t sentBefore = port.sent.size();
    // The retry after a refusal comes at exactly 5000 ms: nothing at 4999, one REGISTER at 5000.
    Advance(4999);
    EXPECT_EQ(port.sent.size(), sentBefore) << "no retry before the back-off";
    Advance(1);
    EXPECT_EQ(port.sent.size(), sentBefore + 1);
    Deliver(ResponseTo(LastSent(), 403));
    EXPECT_EQ(port.notes.size(), 1u) << "the same refusal is not told twice";
}

TEST_F(UserAgentTest, NewNonceAndStaleAreAnsweredAgain)
{
    ua.Start(now);
    Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\"\r\n"));
    // stale=true with the same nonce, and then a new nonce, are both answered again without a
    // notification.
    Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\", stale=true\r\n"));
    Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n2\"\r\n"));
    EXPECT_NE(Parsed(LastSent()).Header("authorization")->find("nonce=\"n2\""), std::string::npos);
    EXPECT_TRUE(port.notes.empty());
}

TEST_F(UserAgentTest, ChallengesItCannotAnswerAreReported)
{
    ua.Start(now);
    // The only challenge demands SHA-256, which the agent cannot answer, so the outcome is
    // kErrorRejected rather than a retry.
    Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\", algorithm=SHA-256\r\n"));
    ASSERT_EQ(port.notes.size(), 1u);
    EXPECT_EQ(port.notes[0].code, kErrorRejected);
}

TEST_F(UserAgentTest, MD5IsPickedAmongSeveralChallenges)
{
    ua.Start(now);
    Deliver(ResponseTo(LastSent(), 401,
                       "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"s\", algorithm=SHA-256\r\n"
                       "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"m\", algorithm=MD5\r\n"));
    ASSERT_NE(Parsed(LastSent()).Header("authorization"), nullptr);
    EXPECT_NE(Parsed(LastSent()).Header("authorization")->find("nonce=\"m\""), std::string::npos);
}

TEST_F(UserAgentTest, ResponsesThatAreNotOursAreIgnored)
{
    ua.Start(now);
    const std::string ok = ResponseTo(LastSent(), 200);
    const struct {
        const char *name;
        std::string bytes;
        Endpoint from;
    } cases[] = {
        {"other sender", ok, kStranger},
        {"other branch", [&] { std::string b = ok; b.replace(b.find("z9hG4bK"), 7, "z9hG4bX"); return b; }(), kGateway},
        {"other Call-ID", [&] { std::string b = ok; b.replace(b.find("Call-ID: ") + 9, 3, "xyz"); return b; }(), kGateway},
        {"other CSeq", [&] { std::string b = ok; b.replace(b.find("CSeq: 1"), 7, "CSeq: 9"); return b; }(), kGateway},
        {"garbage", "SIP/2.0 200 OK\r\n\r\n", kGateway},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(c.bytes, c.from);
        EXPECT_FALSE(ua.Registered());
        EXPECT_TRUE(port.notes.empty());
    }
    Deliver(ok);
    EXPECT_TRUE(ua.Registered());
}

TEST_F(UserAgentTest, SilentGatewayIsToldAfterRetransmissionsAndRetriedWithBackoff)
{
    ua.Start(now);
    // Up to 31999 ms there are only retransmissions. The no-answer report comes at exactly 32000
    // ms, and sends at 0, 0.5, 1.5 and onward fall within the 8 to 12 range.
    Advance(31999);
    // T1 doubling up to T2: 0.5, 1.5, 3.5, 7.5, 11.5, ... seconds.
    EXPECT_GE(port.sent.size(), 8u);
    EXPECT_LE(port.sent.size(), 12u);
    EXPECT_TRUE(port.notes.empty());
    Advance(1);
    ASSERT_EQ(port.notes.size(), 1u);
    EXPECT_EQ(port.notes[0].code, kErrorNoAnswer);
    // Each new attempt waits longer: 5 s, then 10 s after the next failure.
    std::size_t before = port.sent.size();
    Advance(5000);
    EXPECT_EQ(port.sent.size(), before + 1);
    // This lets the 5 s attempt time out as well. That failure is not reported again, since notes
    // stays at 1, and the next retry comes 10 s later.
    Advance(32000);
    before = port.sent.size();
    Advance(9999);
    EXPECT_EQ(port.sent.size(), before);
    Advance(1);
    EXPECT_EQ(port.sent.size(), before + 1);
    EXPECT_EQ(port.notes.size(), 1u);
}

TEST_F(UserAgentTest, RefreshesAtHalfTheGrantedTime)
{
    // The grant comes as an expires parameter on Contact rather than an Expires header. Half of
    // 120 s is 60000 ms, when the refresh is due.
    Register("Contact: <sip:201@127.0.0.1:5062>;expires=120\r\n");
    ASSERT_TRUE(ua.Registered());
    const std::size_t before = port.sent.size();
    Advance(59999);
    EXPECT_EQ(port.sent.size(), before);
    Advance(1);
    ASSERT_EQ(port.sent.size(), before + 1);
    const SipMessage refresh = Parsed(LastSent());
    EXPECT_EQ(refresh.method, "REGISTER");
    // nc=00000002 shows the refresh answers the earlier challenge again, using its second nonce
    // count, instead of waiting for a new 401.
    EXPECT_NE(refresh.Header("authorization")->find("nc=00000002"), std::string::npos) << "credentials reused";
    Deliver(ResponseTo(LastSent(), 200, "Expires: 120\r\n"));
    EXPECT_EQ(port.notes.size(), 1u) << "a refresh is no news";
}

TEST_F(UserAgentTest, LossIsToldWhenTheRegistrationRunsOut)
{
    // A 4 s grant means the refresh due at 2 s goes unanswered, so the registration runs out at
    // exactly 4000 ms.
    Register("Expires: 4\r\n");
    Advance(3999);
    EXPECT_EQ(port.notes.size(), 1u);
    Advance(1);
    ASSERT_EQ(port.notes.size(), 2u);
    EXPECT_EQ(port.notes[1].message, static_cast<uint32_t>(WM_LINEERROR));
    EXPECT_EQ(port.notes[1].code, kErrorLost);
    EXPECT_FALSE(ua.Registered());
    // Back again: told again.
    Advance(60000);
    Deliver(ResponseTo(LastSent(), 200, "Expires: 4\r\n"));
    ASSERT_EQ(port.notes.size(), 3u);
    EXPECT_EQ(port.notes[2].code, kInfoRegistered);
}

TEST_F(UserAgentTest, NoBusyLoop)
{
    // The default grant is 3600 s, so the only pending deadline is the refresh at half of it:
    // 1,800,000 ms.
    Register();
    // An idle registered line wakes only to refresh.
    EXPECT_EQ(ua.NextDeadline(), now + 1800000);
}

TEST_F(UserAgentTest, IntervalTooBriefAsksAgainWithTheMinimum)
{
    ua.Start(now);
    // A 423 makes the agent resend with Min-Expires as its Expires, and nothing is reported.
    Deliver(ResponseTo(LastSent(), 423, "Min-Expires: 7200\r\n"));
    EXPECT_EQ(*Parsed(LastSent()).Header("expires"), "7200");
    EXPECT_TRUE(port.notes.empty());
}

TEST_F(UserAgentTest, IncomingCallRingsAndIsTold)
{
    Register();
    port.sent.clear();
    Deliver(Invite("z9hG4bKinv1"));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(Status(port.sent[0].bytes), 100);
    EXPECT_EQ(Status(port.sent[1].bytes), 180);
    EXPECT_FALSE(ToTag(port.sent[1].bytes).empty());
    EXPECT_NE(Parsed(port.sent[1].bytes).Header("contact"), nullptr);
    ASSERT_EQ(port.notes.size(), 2u);
    // notes[0] is the registration, so the call's notification is notes[1]. Its text is the user
    // part of the INVITE's From.
    EXPECT_EQ(port.notes[1].message, static_cast<uint32_t>(WM_CALLERNUMBER));
    EXPECT_EQ(port.notes[1].code, TP_CODE_CALLERNUMBER);
    EXPECT_EQ(port.notes[1].text, "0312345678");
    // A retransmitted INVITE gets the ringing again, and no second notification.
    Deliver(Invite("z9hG4bKinv1"));
    EXPECT_EQ(Status(LastSent()), 180);
    EXPECT_EQ(port.notes.size(), 2u);
    // It never picks up.
    Advance(179000);
    for (const Sent &s : port.sent)
        EXPECT_LT(Status(s.bytes), 200);
}

TEST_F(UserAgentTest, RequestsFromAnywhereButTheGatewayAreDropped)
{
    Register();
    port.sent.clear();
    // Both requests come from kStranger, and neither gets any reply.
    Deliver(Invite("z9hG4bKx"), kStranger);
    Deliver("OPTIONS sip:201@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.2;branch=z9hG4bKo\r\nFrom: <sip:a@b>;tag=1\r\n"
            "To: <sip:201@127.0.0.1>\r\nCall-ID: o\r\nCSeq: 1 OPTIONS\r\n\r\n",
            kStranger);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(port.notes.size(), 1u);
}

TEST_F(UserAgentTest, ResponsesGoToWhereTheRequestCameFrom)
{
    Register();
    port.sent.clear();
    // A Via naming some other host must not steer the answers there.
    Deliver("INVITE sip:201@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 10.9.9.9:5099;branch=z9hG4bKv\r\n"
            "From: <sip:0312345678@gw>;tag=1\r\nTo: <sip:201@127.0.0.1>\r\nCall-ID: v\r\nCSeq: 1 INVITE\r\n\r\n",
            Endpoint{kGateway.ip, 5999});
    ASSERT_EQ(port.sent.size(), 2u);
    for (const Sent &s : port.sent) {
        EXPECT_EQ(s.to.ip, kGateway.ip);
        EXPECT_EQ(s.to.port, 5999);
    }
}

TEST_F(UserAgentTest, CancelEndsTheRingingWith487UntilAck)
{
    Register();
    Deliver(Invite("z9hG4bKc1"));
    port.sent.clear();
    // The CANCEL reuses the INVITE's branch. The CANCEL gets its own 200, and the INVITE is then
    // ended with 487.
    Deliver(InDialog("CANCEL", "z9hG4bKc1", ""));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(Status(port.sent[0].bytes), 200);
    EXPECT_EQ(Parsed(port.sent[0].bytes).Header("cseq")->find("CANCEL") != std::string::npos, true);
    EXPECT_EQ(Status(port.sent[1].bytes), 487);
    EXPECT_NE(Parsed(port.sent[1].bytes).Header("cseq")->find("INVITE"), std::string::npos);
    // 487 is repeated until the ACK comes.
    Advance(500);
    EXPECT_EQ(port.sent.size(), 3u);
    Deliver(InDialog("ACK", "z9hG4bKc1", ToTag(port.sent[1].bytes)));
    Advance(10000);
    EXPECT_EQ(port.sent.size(), 3u);
    // A CANCEL of nothing we know.
    Deliver(InDialog("CANCEL", "z9hG4bKunknown", ""));
    EXPECT_EQ(Status(LastSent()), 481);
    EXPECT_EQ(port.notes.size(), 2u) << "one call, one notification";
}

TEST_F(UserAgentTest, ByeOnTheEarlyDialogIsAccepted)
{
    Register();
    Deliver(Invite("z9hG4bKb1"));
    const std::string tag = ToTag(LastSent());
    port.sent.clear();
    // A BYE carrying the To tag from our 180 ends the ringing call, with 200 to the BYE and 487 to
    // the INVITE. A BYE with a foreign tag gets 481.
    Deliver(InDialog("BYE", "z9hG4bKb2", tag));
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(Status(port.sent[0].bytes), 200);
    EXPECT_EQ(Status(port.sent[1].bytes), 487);
    Deliver(InDialog("BYE", "z9hG4bKb3", "not-ours"));
    EXPECT_EQ(Status(LastSent()), 481);
}

TEST_F(UserAgentTest, TwoCallsCloseTogetherAreBothTold)
{
    Register();
    // Distinct Call-IDs, branches and tags make two separate calls, each with its own
    // caller-number note after the registration note.
    Deliver(Invite("z9hG4bKa", "<sip:0311111111@gw>;tag=a", "call-a"));
    Deliver(Invite("z9hG4bKb", "<sip:0622222222@gw>;tag=b", "call-b"));
    ASSERT_EQ(port.notes.size(), 3u);
    EXPECT_EQ(port.notes[1].text, "0311111111");
    EXPECT_EQ(port.notes[2].text, "0622222222");
}

TEST_F(UserAgentTest, TooManyRingingCallsAreBusy)
{
    Register();
    // kMaxCalls calls fill every slot, so the next INVITE gets 486 and no notification.
    for (std::size_t i = 0; i < UserAgent::kMaxCalls; ++i)
        Deliver(Invite("z9hG4bKm" + std::to_string(i), "<sip:03@gw>;tag=" + std::to_string(i), "m" + std::to_string(i)));
    Deliver(Invite("z9hG4bKover", "<sip:04@gw>;tag=x", "over"));
    EXPECT_EQ(Status(LastSent()), 486);
    EXPECT_EQ(port.notes.size(), 1u + UserAgent::kMaxCalls);
}

TEST_F(UserAgentTest, OtherRequests)
{
    Register();
    const struct {
        const char *method;
        int status;
    } cases[] = {{"OPTIONS", 200}, {"MESSAGE", 405}, {"SUBSCRIBE", 405}, {"REGISTER", 405}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        Deliver(InDialog(c.method, std::string("z9hG4bK") + c.method, ""));
        EXPECT_EQ(Status(LastSent()), c.status);
        EXPECT_NE(Parsed(LastSent()).Header("allow"), nullptr);
    }
    const std::size_t before = port.sent.size();
    Deliver(InDialog("INVITE", "z9hG4bKmismatch", "", "OPTIONS"));
    EXPECT_EQ(port.sent.size(), before) << "CSeq method differing from the request's is dropped";
    // An INVITE with a To tag is a re-INVITE. No dialog exists for it, so it gets 481.
    Deliver(InDialog("INVITE", "z9hG4bKreinvite", "sometag"));
    EXPECT_EQ(Status(LastSent()), 481) << "no dialog exists to re-INVITE";
}

TEST_F(UserAgentTest, StopUnregistersAndEndsWithinTheBudget)
{
    Register();
    Deliver(Invite("z9hG4bKs"));
    port.sent.clear();
    ua.Stop(now);
    // Stop sends exactly two datagrams, in order: 480 to the ringing call, then the unregistering
    // REGISTER.
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(Status(port.sent[0].bytes), 480) << "the ringing call is ended";
    const SipMessage un = Parsed(port.sent[1].bytes);
    EXPECT_EQ(un.method, "REGISTER");
    EXPECT_EQ(*un.Header("expires"), "0");
    EXPECT_NE(un.Header("authorization"), nullptr);
    EXPECT_FALSE(ua.Finished());
    Deliver(ResponseTo(port.sent[1].bytes, 200));
    // Finished turns true only after the 200 to the unregistering REGISTER.
    EXPECT_TRUE(ua.Finished());
}

TEST_F(UserAgentTest, StopGivesUpOnASilentGateway)
{
    Register();
    ua.Stop(now);
    // With no answer, Stop gives up 100 ms later. After that NextDeadline is kNever, so the line
    // stops waking.
    Advance(99);
    EXPECT_FALSE(ua.Finished());
    Advance(1);
    EXPECT_TRUE(ua.Finished());
    EXPECT_EQ(ua.NextDeadline(), UserAgent::kNever);
}

TEST_F(UserAgentTest, StopWithoutRegistrationSendsNothing)
{
    ua.Start(now);
    // After a 403 the agent holds no registration, so Stop has nothing to send and finishes at
    // once.
    Deliver(ResponseTo(LastSent(), 403));
    port.sent.clear();
    ua.Stop(now);
    EXPECT_TRUE(ua.Finished());
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(UserAgentTest, StopBeforeTheGatewayEverAnsweredSendsNothing)
{
    ua.Start(now);
    // A REGISTER that has had no response at all is not followed by an unregister.
    Advance(600); // the REGISTER went out twice, nothing came back
    port.sent.clear();
    ua.Stop(now);
    EXPECT_TRUE(ua.Finished());
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(UserAgentTest, StopWhileARegisterOfALiveGatewayIsOnItsWayUnregisters)
{
    ua.Start(now);
    // The 401 shows the gateway is alive. Stop therefore sends an unregistering REGISTER with
    // Expires 0, even though no registration was granted.
    Deliver(ResponseTo(LastSent(), 401, "WWW-Authenticate: Digest realm=\"hgw\", nonce=\"n1\"\r\n"));
    port.sent.clear();
    ua.Stop(now);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(*Parsed(LastSent()).Header("expires"), "0");
}

TEST_F(UserAgentTest, PasswordNeverLeaves)
{
    Register();
    Deliver(Invite("z9hG4bKp"));
    ua.Stop(now);
    // The password must not appear in any datagram sent during registration, ringing or shutdown.
    for (const Sent &s : port.sent)
        EXPECT_EQ(s.bytes.find("secret"), std::string::npos);
    // The same holds for the text of every notification.
    for (const Note &n : port.notes)
        EXPECT_EQ(n.text.find("secret"), std::string::npos);
}

} // namespace
} // namespace ipline
