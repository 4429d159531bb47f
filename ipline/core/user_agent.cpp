/*
 * Keeps one SIP line registered with a single gateway over UDP and turns incoming calls into
 * caller-number notifications without ever answering them. The owner drives it: Start sends the
 * first REGISTER, each datagram goes to OnDatagram, OnTimer runs at or after NextDeadline, and
 * Stop withdraws the binding. All outgoing traffic, randomness, MD5 and notifications pass through
 * port_. One REGISTER client transaction (tx_) is open at a time, and its state_ moves between
 * Trying, Registered, Waiting, Unregistering and Done. Each INVITE becomes a Call that rings with
 * 180 until CANCEL, BYE or the ring limit ends it with a final response, which is then
 * retransmitted until ACK or until 64×T1 has passed.
 */
#include "user_agent.h"

#include <algorithm>

#include "caller_id.h"
#include "ip_line.h"

namespace ipline {

namespace {

const char kAllow[] = "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS\r\n";
const char kAgent[] = "Telport3ip/1.1";

// The key of a server transaction (RFC 3261 17.2.3): the top Via's branch and
// sent-by when the branch carries the magic cookie, else Call-ID, CSeq number and
// From tag of an older peer.
std::string TransactionKey(const SipMessage &msg, const Via &via)
{
    const std::string branch = via.Branch();
    if (branch.compare(0, 7, "z9hG4bK") == 0)
        return branch + "|" + LowerAscii(via.host) + ":" + std::to_string(via.port);
    NameAddr from;
    uint32_t number = 0;
    std::string method;
    ParseNameAddr(*msg.Header("from"), from);
    ParseCSeq(*msg.Header("cseq"), number, method);
    return *msg.Header("call-id") + "|" + std::to_string(number) + "|" + from.Tag();
}

std::string Uint(uint64_t v) { return std::to_string(v); }

} // namespace

std::string IpText(uint32_t ip)
{
    return Uint(ip >> 24) + "." + Uint((ip >> 16) & 255) + "." + Uint((ip >> 8) & 255) + "." + Uint(ip & 255);
}

UserAgent::UserAgent(UaSettings settings, UaPort &port, UaTimers timers)
    : settings_(std::move(settings)), port_(port), timers_(timers), expires_(settings_.expires),
      retryDelay_(timers.retryFirst)
{
}

UserAgent::~UserAgent()
{
    // Zeroes the password bytes through a volatile pointer so that the stores are not treated as
    // dead writes.
    volatile char *p = settings_.password.empty() ? nullptr : &settings_.password[0];
    for (std::size_t i = 0; p && i < settings_.password.size(); ++i)
        p[i] = 0;
}

std::string UserAgent::RegistrarUri() const
{
    // The default port 5060 is left out of the Request-URI, but ContactUri always states its port.
    std::string uri = "sip:" + IpText(settings_.registrar.ip);
    if (settings_.registrar.port != 5060)
        uri += ":" + Uint(settings_.registrar.port);
    return uri;
}

std::string UserAgent::ContactUri() const
{
    return "sip:" + settings_.user + "@" + IpText(settings_.local.ip) + ":" + Uint(settings_.local.port);
}

void UserAgent::Start(uint64_t now)
{
    // Call-ID and From tag are fixed for the agent's lifetime, so every REGISTER, refresh and
    // withdrawal belongs to one registration and only CSeq grows.
    callId_ = port_.RandomToken() + port_.RandomToken() + "@" + IpText(settings_.local.ip);
    fromTag_ = port_.RandomToken();
    SendRegister(now, expires_, 0);
}

void UserAgent::SendRegister(uint64_t now, uint32_t expires, int authRounds)
{
    // authRounds counts the chained retries after 401/407/423 and is reset to 0 by refreshes,
    // retries and the withdrawal; once it reaches 3, a further challenge is refused and a 423
    // becomes a failure.
    authRounds_ = authRounds;
    tx_ = ClientTx();
    tx_.active = true;
    // A new branch per request, so OnResponse ignores answers to any earlier REGISTER.
    tx_.branch = "z9hG4bK" + port_.RandomToken();
    tx_.cseq = ++cseq_;
    tx_.expires = expires;
    const std::string aor = "<sip:" + settings_.user + "@" + IpText(settings_.registrar.ip) + ">";
    const std::string uri = RegistrarUri();
    std::string r = "REGISTER " + uri + " SIP/2.0\r\n";
    r += "Via: SIP/2.0/UDP " + IpText(settings_.local.ip) + ":" + Uint(settings_.local.port) + ";branch=" +
         tx_.branch + ";rport\r\n";
    r += "Max-Forwards: 70\r\n";
    r += "From: " + aor + ";tag=" + fromTag_ + "\r\n";
    r += "To: " + aor + "\r\n";
    r += "Call-ID: " + callId_ + "\r\n";
    r += "CSeq: " + Uint(tx_.cseq) + " REGISTER\r\n";
    r += "Contact: <" + ContactUri() + ">\r\n";
    r += "Expires: " + Uint(expires) + "\r\n";
    r += kAllow;
    r += std::string("User-Agent: ") + kAgent + "\r\n";
    // The last accepted challenge is reused on every later REGISTER. nc rises with each one, while
    // cnonce stays until a new challenge arrives.
    if (haveChallenge_) {
        DigestAnswer a;
        a.user = settings_.user;
        a.password = settings_.password;
        a.method = "REGISTER";
        a.uri = uri;
        a.nc = ++nc_;
        a.cnonce = cnonce_;
        r += std::string(proxyChallenge_ ? "Proxy-Authorization: " : "Authorization: ") +
             AuthorizationValue(challenge_, a, [this](std::string_view b) { return port_.Md5Hex(b); }) + "\r\n";
        // Remembered so that a repeat of the same nonce in the next challenge can be read as wrong
        // credentials.
        tx_.nonceUsed = challenge_.nonce;
    }
    r += "Content-Length: 0\r\n\r\n";
    tx_.request = r;
    // Retransmission starts at T1 and doubles up to T2 in OnTimer; the transaction fails after
    // 64×T1.
    tx_.interval = timers_.t1;
    tx_.resendAt = now + timers_.t1;
    tx_.timeoutAt = now + 64ull * timers_.t1;
    // A withdrawal (expires 0) keeps state Unregistering so that its 2xx or failure ends in Done.
    if (state_ != State::Unregistering)
        state_ = State::Trying;
    port_.Send(r, settings_.registrar);
}

void UserAgent::Report(uint32_t message, int32_t code, const std::string &text)
{
    // Only a change of code reaches the owner; the same error or info twice in a row is reported
    // once.
    if (lastReported_ == code)
        return;
    lastReported_ = code;
    port_.Notify(message, code, text);
}

void UserAgent::OnDatagram(std::string_view bytes, const Endpoint &from, uint64_t now)
{
    // Only the gateway talks to this line.
    if (from.ip != settings_.registrar.ip || state_ == State::Done)
        return;
    SipMessage msg;
    if (!ParseSipMessage(bytes, msg))
        return;
    if (msg.isRequest)
        OnRequest(msg, from, now);
    else
        OnResponse(msg, now);
}

void UserAgent::OnResponse(const SipMessage &msg, uint64_t now)
{
    if (!tx_.active)
        return;
    Via via;
    uint32_t number = 0;
    std::string method;
    const std::vector<std::string> vias = msg.Values("via");
    // A response counts only if its top Via branch, CSeq number and method, and Call-ID all match
    // the open REGISTER.
    if (vias.empty() || !ParseVia(vias.front(), via) || via.Branch() != tx_.branch)
        return;
    if (!ParseCSeq(*msg.Header("cseq"), number, method) || number != tx_.cseq || method != "REGISTER")
        return;
    if (*msg.Header("call-id") != callId_)
        return;
    gatewayHeard_ = true;

    // gatewayHeard_ is already set here, so Stop will try to withdraw even if only a provisional
    // answer came.
    if (msg.status < 200) {
        // Proceeding: the gateway has it; retransmit at T2 until the final answer.
        tx_.interval = timers_.t2;
        tx_.resendAt = now + timers_.t2;
        return;
    }
    tx_.active = false;
    if (msg.status < 300) {
        if (state_ == State::Unregistering) {
            bound_ = false;
            state_ = State::Done;
            return;
        }
        Registered(msg, now);
        return;
    }
    if (msg.status == 401 || msg.status == 407) {
        const bool proxy = msg.status == 407;
        DigestChallenge chosen;
        bool found = false;
        // Several challenges may be offered (e.g. SHA-256 and MD5): the first we can answer.
        for (const SipHeader &h : msg.headers) {
            if (h.name != (proxy ? "proxy-authenticate" : "www-authenticate"))
                continue;
            DigestChallenge c;
            if (ParseDigestChallenge(h.value, c) && CanAnswer(c)) {
                chosen = c;
                found = true;
                break;
            }
        }
        if (!found) {
            Failed(kErrorRejected, 0, now);
            return;
        }
        // The same nonce refused again means the credentials themselves are wrong.
        if ((tx_.nonceUsed == chosen.nonce && !chosen.stale) || authRounds_ >= 3) {
            Failed(kErrorRefused, msg.status, now);
            return;
        }
        haveChallenge_ = true;
        proxyChallenge_ = proxy;
        challenge_ = chosen;
        nc_ = 0;
        // A fresh challenge restarts the nonce count at 1 (nc_ is pre-incremented) with a new
        // cnonce.
        cnonce_ = port_.RandomToken();
        SendRegister(now, tx_.expires, authRounds_ + 1);
        return;
    }
    if (msg.status == 423 && authRounds_ < 3) {
        const std::string *min = msg.Header("min-expires");
        uint32_t n = 0;
        std::string digits = min ? std::string(TrimBlanks(*min)) : std::string();
        // At most five digits are taken, so stoul cannot overflow. For example, Min-Expires: 3600
        // with expires_ 600 raises expires_ to 3600 and resends. A value that is not higher,
        // exceeds 86400 or is unreadable falls through and fails as kErrorRejected.
        if (!digits.empty() && digits.size() <= 5 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            n = static_cast<uint32_t>(std::stoul(digits));
        if (n > expires_ && n <= 86400) {
            expires_ = n;
            SendRegister(now, expires_, authRounds_ + 1);
            return;
        }
    }
    // Only 403, 404 and 603 count as a refusal of the line; every other final status is a
    // rejection.
    if (msg.status == 403 || msg.status == 404 || msg.status == 603)
        Failed(kErrorRefused, msg.status, now);
    else
        Failed(kErrorRejected, msg.status, now);
}

void UserAgent::Registered(const SipMessage &msg, uint64_t now)
{
    // The time granted: the expires of our own Contact, else the Expires header,
    // else what we asked for.
    uint64_t granted = 0;
    // Each matching Contact with a valid expires overwrites the previous one, so the last one
    // wins. A port-less Contact matches only when the local port is 5060, and an expires of 0
    // counts as not given.
    for (const std::string &c : msg.Values("contact")) {
        NameAddr na;
        SipUri uri;
        if (!ParseNameAddr(c, na) || !ParseUri(na.uri, uri))
            continue;
        if (uri.user == settings_.user && uri.host == IpText(settings_.local.ip) &&
            (uri.port == settings_.local.port || (uri.port == 0 && settings_.local.port == 5060))) {
            const std::string *e = FindParam(na.params, "expires");
            if (e && !e->empty() && e->size() <= 7 && std::all_of(e->begin(), e->end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                granted = std::stoul(*e);
        }
    }
    if (granted == 0) {
        const std::string *e = msg.Header("expires");
        std::string v = e ? std::string(TrimBlanks(*e)) : std::string();
        if (!v.empty() && v.size() <= 7 && std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            granted = std::stoul(v);
    }
    // The grant is capped at what was requested and kept at 2 seconds or more. Times are in
    // milliseconds: a grant of 3600 sets boundUntil_ to now+3,600,000 and the refresh to
    // now+1,800,000.
    if (granted == 0 || granted > tx_.expires)
        granted = granted == 0 ? tx_.expires : granted;
    if (granted < 2)
        granted = 2;
    bound_ = true;
    everRegistered_ = true;
    boundUntil_ = now + granted * 1000;
    refreshAt_ = now + granted * 1000 / 2;
    // Success resets the failure backoff.
    retryDelay_ = timers_.retryFirst;
    state_ = State::Registered;
    Report(WM_LINEINFO, kInfoRegistered, NoticeText(kInfoRegistered, settings_.user));
}

void UserAgent::Failed(int32_t code, int status, uint64_t now)
{
    tx_.active = false;
    if (state_ == State::Unregistering) {
        state_ = State::Done;
        return;
    }
    // While the old registration still holds, or after its loss was told, silence
    // is no news of its own.
    if (!(code == kErrorNoAnswer && (bound_ || lastReported_ == kErrorLost)))
        Report(WM_LINEERROR, code, NoticeText(code, settings_.user, status));
    state_ = State::Waiting;
    // Backoff doubles after each failure, retryFirst, 2×, 4× and so on, up to retryMax.
    retryAt_ = now + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, timers_.retryMax);
}

void UserAgent::OnTimer(uint64_t now)
{
    if (state_ == State::Done)
        return;
    if (tx_.active) {
        // The timeout is checked first, so an expired transaction is not retransmitted once more.
        if (now >= tx_.timeoutAt) {
            Failed(kErrorNoAnswer, 0, now);
        } else if (now >= tx_.resendAt) {
            port_.Send(tx_.request, settings_.registrar);
            tx_.interval = std::min(tx_.interval * 2, timers_.t2);
            tx_.resendAt = now + tx_.interval;
        }
    }
    // The loss is reported once; Report suppresses repeats until some other code has been
    // reported.
    if (bound_ && now >= boundUntil_) {
        bound_ = false;
        if (state_ != State::Unregistering)
            Report(WM_LINEERROR, kErrorLost, NoticeText(kErrorLost));
    }
    // The refresh waits while a transaction is open, so it cannot replace an in-flight REGISTER.
    if (state_ == State::Registered && !tx_.active && now >= refreshAt_)
        SendRegister(now, expires_, 0);
    if (state_ == State::Waiting && now >= retryAt_)
        SendRegister(now, expires_, 0);
    if (state_ == State::Unregistering && now >= stopBy_)
        state_ = State::Done;

    // i is advanced only when the call stays, because erase shifts the next call into slot i. A
    // call completed in this pass has resendAt at now+T1, so it is not resent at once.
    for (std::size_t i = 0; i < calls_.size();) {
        Call &c = calls_[i];
        if (!c.completed && now >= c.ringUntil)
            CompleteCall(c, 480, "Temporarily Unavailable", now);
        if (c.completed && now >= c.endAt) {
            calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (c.completed && now >= c.resendAt) {
            port_.Send(c.lastResponse, c.peer);
            c.interval = std::min(c.interval * 2, timers_.t2);
            c.resendAt = now + c.interval;
        }
        ++i;
    }
}

uint64_t UserAgent::NextDeadline() const
{
    // kNever when nothing is pending, or after Done.
    uint64_t next = kNever;
    if (state_ == State::Done)
        return next;
    if (tx_.active)
        next = std::min({next, tx_.resendAt, tx_.timeoutAt});
    if (bound_)
        next = std::min(next, boundUntil_);
    if (state_ == State::Registered && !tx_.active)
        next = std::min(next, refreshAt_);
    if (state_ == State::Waiting)
        next = std::min(next, retryAt_);
    if (state_ == State::Unregistering)
        next = std::min(next, stopBy_);
    // A ringing call waits only for its ring limit; a completed one waits for its next resend or
    // its end.
    for (const Call &c : calls_)
        next = std::min(next, c.completed ? std::min(c.resendAt, c.endAt) : c.ringUntil);
    return next;
}

void UserAgent::Stop(uint64_t now)
{
    if (state_ == State::Done || state_ == State::Unregistering)
        return;
    // Ringing calls get a single 480 without retransmission, and then all call state is dropped.
    for (Call &c : calls_)
        if (!c.completed)
            port_.Send(CallResponse(c, 480, "Temporarily Unavailable"), c.peer);
    calls_.clear();
    // A registration that exists, or may exist because a REGISTER to a gateway that
    // answers is on its way, is withdrawn; the close does not wait longer than the
    // budget for the answer.
    if (bound_ || (tx_.active && gatewayHeard_)) {
        state_ = State::Unregistering;
        stopBy_ = now + timers_.unregisterBudget;
        // The withdrawal reuses any stored challenge, so it carries credentials without another
        // round.
        SendRegister(now, 0, 0);
    } else {
        state_ = State::Done;
    }
}

std::string UserAgent::Response(const SipMessage &request, int status, const char *reason, const std::string &toTag,
                                const std::string &extra) const
{
    std::string r = "SIP/2.0 " + std::to_string(status) + " " + reason + "\r\n";
    // Each Via of the request is copied in order, and From, Call-ID and CSeq are copied verbatim,
    // as a response requires.
    for (const SipHeader &h : request.headers)
        if (h.name == "via")
            r += "Via: " + h.value + "\r\n";
    r += "From: " + *request.Header("from") + "\r\n";
    NameAddr to;
    const std::string &toValue = *request.Header("to");
    r += "To: " + toValue;
    // A tag is added only when one is given, the To header parses and it has no tag yet; otherwise
    // To goes back unchanged.
    if (!toTag.empty() && ParseNameAddr(toValue, to) && to.Tag().empty())
        r += ";tag=" + toTag;
    r += "\r\n";
    r += "Call-ID: " + *request.Header("call-id") + "\r\n";
    r += "CSeq: " + *request.Header("cseq") + "\r\n";
    // extra must be complete header lines ending in CRLF; it goes before Server.
    r += extra;
    r += std::string("Server: ") + kAgent + "\r\n";
    r += "Content-Length: 0\r\n\r\n";
    return r;
}

std::string UserAgent::CallResponse(const Call &call, int status, const char *reason) const
{
    std::string r = "SIP/2.0 " + std::to_string(status) + " " + reason + "\r\n";
    for (const std::string &v : call.vias)
        r += "Via: " + v + "\r\n";
    r += "From: " + call.from + "\r\n";
    // c.to never holds a tag, because an INVITE with a To tag is refused before a Call is made, so
    // the local tag is always added here.
    r += "To: " + call.to + ";tag=" + call.localTag + "\r\n";
    r += "Call-ID: " + call.callId + "\r\n";
    r += "CSeq: " + call.cseq + "\r\n";
    // Only the ringing answer carries a Contact.
    if (status == 180)
        r += "Contact: <" + ContactUri() + ">\r\n";
    r += std::string("Server: ") + kAgent + "\r\n";
    r += "Content-Length: 0\r\n\r\n";
    return r;
}

void UserAgent::CompleteCall(Call &call, int status, const char *reason, uint64_t now)
{
    call.completed = true;
    call.lastResponse = CallResponse(call, status, reason);
    // Final-response retransmission starts at T1 and doubles up to T2 in OnTimer, until ACK or
    // 64×T1 removes the call.
    call.interval = timers_.t1;
    call.resendAt = now + timers_.t1;
    call.endAt = now + 64ull * timers_.t1;
    port_.Send(call.lastResponse, call.peer);
}

UserAgent::Call *UserAgent::FindCall(const std::string &key)
{
    for (Call &c : calls_)
        if (c.key == key)
            return &c;
    return nullptr;
}

void UserAgent::OnRequest(const SipMessage &msg, const Endpoint &from, uint64_t now)
{
    // While withdrawing, no requests are answered at all.
    if (state_ == State::Unregistering)
        return;
    Via via;
    uint32_t number = 0;
    std::string cseqMethod;
    const std::vector<std::string> vias = msg.Values("via");
    if (vias.empty() || !ParseVia(vias.front(), via))
        return;
    // The CSeq method must equal the request method; mismatches are dropped without an answer.
    if (!ParseCSeq(*msg.Header("cseq"), number, cseqMethod) || cseqMethod != msg.method)
        return;
    NameAddr fromAddr, toAddr;
    if (!ParseNameAddr(*msg.Header("from"), fromAddr) || !ParseNameAddr(*msg.Header("to"), toAddr))
        return;
    const std::string key = TransactionKey(msg, via);

    if (msg.method == "INVITE") {
        // The transaction key finds the existing call whether it is still ringing or already
        // completed.
        if (Call *c = FindCall(key)) {
            // A retransmission: the last answer again, and no second notification.
            port_.Send(c->completed ? c->lastResponse : CallResponse(*c, 180, "Ringing"), c->peer);
            return;
        }
        // An INVITE with a To tag would belong to a dialog; no dialog is kept, so it gets 481.
        if (!toAddr.Tag().empty()) {
            port_.Send(Response(msg, 481, "Call/Transaction Does Not Exist", "", ""), from);
            return;
        }
        if (calls_.size() >= kMaxCalls) {
            port_.Send(Response(msg, 486, "Busy Here", port_.RandomToken(), ""), from);
            return;
        }
        Call c;
        c.key = key;
        c.callId = *msg.Header("call-id");
        c.remoteTag = fromAddr.Tag();
        c.localTag = port_.RandomToken();
        for (const SipHeader &h : msg.headers)
            if (h.name == "via")
                c.vias.push_back(h.value);
        c.from = *msg.Header("from");
        c.to = *msg.Header("to");
        c.cseq = *msg.Header("cseq");
        c.peer = from;
        c.ringUntil = now + timers_.ringLimit;
        // The call never gets a 200: it rings until CANCEL, BYE or ringLimit gives a final
        // response.
        port_.Send(Response(msg, 100, "Trying", "", ""), from);
        port_.Send(CallResponse(c, 180, "Ringing"), from);
        calls_.push_back(c);
        // Every call is news, even the same number twice: no de-duplication here.
        port_.Notify(WM_CALLERNUMBER, TP_CODE_CALLERNUMBER, CallerText(msg));
        return;
    }
    if (msg.method == "ACK") {
        // Only an ACK for a completed call ends it early; an ACK for a ringing call is ignored.
        for (std::size_t i = 0; i < calls_.size(); ++i)
            if (calls_[i].key == key && calls_[i].completed) {
                calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return;
    }
    if (msg.method == "CANCEL") {
        Call *c = FindCall(key);
        if (!c) {
            port_.Send(Response(msg, 481, "Call/Transaction Does Not Exist", "", ""), from);
            return;
        }
        // The 200 for CANCEL carries the call's local tag, and the INVITE itself is then ended
        // with 487.
        port_.Send(Response(msg, 200, "OK", c->localTag, ""), from);
        if (!c->completed)
            CompleteCall(*c, 487, "Request Terminated", now);
        return;
    }
    if (msg.method == "BYE") {
        for (Call &c : calls_) {
            // BYE is matched by dialog (Call-ID and both tags) rather than by transaction key,
            // since its branch differs from the INVITE's.
            if (c.callId == *msg.Header("call-id") && c.remoteTag == fromAddr.Tag() && c.localTag == toAddr.Tag()) {
                port_.Send(Response(msg, 200, "OK", "", ""), from);
                if (!c.completed)
                    CompleteCall(c, 487, "Request Terminated", now);
                return;
            }
        }
        port_.Send(Response(msg, 481, "Call/Transaction Does Not Exist", "", ""), from);
        return;
    }
    if (msg.method == "OPTIONS") {
        // Out-of-dialog answers get a fresh random To tag, while 481 and the 200 for BYE above
        // carry none.
        port_.Send(Response(msg, 200, "OK", port_.RandomToken(), std::string(kAllow) + "Accept: application/sdp\r\n"), from);
        return;
    }
    port_.Send(Response(msg, 405, "Method Not Allowed", port_.RandomToken(), kAllow), from);
}

} // namespace ipline
