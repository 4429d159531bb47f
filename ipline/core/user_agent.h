// The SIP user agent of one IP line (RFC 3261 over UDP): it registers the extension
// at the gateway, keeps the registration fresh, answers each incoming INVITE with
// 100 Trying and 180 Ringing without ever picking up, tells the host the caller, and
// unregisters at the end. Single-threaded and driven from outside: the line's thread
// hands it datagrams and the time, and it acts through a small port (send, notify,
// MD5, random tokens), so every sequence is scripted in native tests.
//
// Trust: requests are taken only from the gateway's address; responses only when
// Call-ID, CSeq and the top Via branch are those of our own REGISTER. Responses to a
// request go back to the address it came from (never to an address named inside the
// message). The password is only ever hashed.
#ifndef IPLINE_USER_AGENT_H
#define IPLINE_USER_AGENT_H

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "digest.h"
#include "sip_message.h"

namespace ipline {

struct Endpoint {
    uint32_t ip = 0; // a.b.c.d as (a << 24) | ...
    uint16_t port = 0;
};
std::string IpText(uint32_t ip);

struct UaSettings {
    std::string user, password;
    Endpoint registrar; // the gateway (Host) and its SIP port
    Endpoint local;     // where the line's socket is bound
    uint32_t expires = 3600;
};

// Times in milliseconds.
struct UaTimers {
    uint32_t t1 = 500, t2 = 4000;   // RFC 3261 retransmission timers
    uint32_t unregisterBudget = 100; // how long a close waits for the unregistration
    uint32_t retryFirst = 5000, retryMax = 300000;
    uint32_t ringLimit = 180000; // an unanswered call is ended with 480 after this
};

class UaPort {
public:
    virtual ~UaPort() = default;
    virtual void Send(const std::string &datagram, const Endpoint &to) = 0;
    // message: WM_CALLERNUMBER, WM_LINEERROR or WM_LINEINFO; text in Shift-JIS.
    virtual void Notify(uint32_t message, int32_t code, const std::string &text) = 0;
    virtual std::string Md5Hex(std::string_view bytes) = 0;
    virtual std::string RandomToken() = 0; // fresh, [0-9a-z], at least 8 characters
};

class UserAgent {
public:
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    static constexpr std::size_t kMaxCalls = 8;

    UserAgent(UaSettings settings, UaPort &port, UaTimers timers = UaTimers());
    ~UserAgent(); // wipes its copy of the password
    UserAgent(const UserAgent &) = delete;
    UserAgent &operator=(const UserAgent &) = delete;

    void Start(uint64_t now);
    void OnDatagram(std::string_view bytes, const Endpoint &from, uint64_t now);
    void OnTimer(uint64_t now);
    // The earliest time OnTimer has something to do; kNever when nothing waits.
    uint64_t NextDeadline() const;
    // Ends the line: rings still open get 480, a registration is withdrawn (Expires 0)
    // within the unregistration budget.
    void Stop(uint64_t now);
    bool Finished() const { return state_ == State::Done; }
    bool Registered() const { return bound_; }

private:
    enum class State { Idle, Trying, Registered, Waiting, Unregistering, Done };

    struct ClientTx {
        bool active = false;
        std::string request;
        std::string branch;
        uint32_t cseq = 0;
        uint32_t expires = 0;
        std::string nonceUsed; // the nonce our credentials answered, "" when none sent
        uint64_t resendAt = 0, timeoutAt = 0;
        uint32_t interval = 0;
    };

    struct Call {
        std::string key;
        std::string callId, remoteTag, localTag;
        std::vector<std::string> vias;
        std::string from, to, cseq;
        Endpoint peer;
        bool completed = false;
        std::string lastResponse;
        uint64_t ringUntil = 0, resendAt = 0, endAt = 0;
        uint32_t interval = 0;
    };

    void SendRegister(uint64_t now, uint32_t expires, int authRounds);
    void OnResponse(const SipMessage &msg, uint64_t now);
    void OnRequest(const SipMessage &msg, const Endpoint &from, uint64_t now);
    void Registered(const SipMessage &msg, uint64_t now);
    void Failed(int32_t code, int status, uint64_t now);
    void Report(uint32_t message, int32_t code, const std::string &text);
    std::string ContactUri() const;
    std::string RegistrarUri() const;
    std::string Response(const SipMessage &request, int status, const char *reason, const std::string &toTag,
                         const std::string &extra) const;
    std::string CallResponse(const Call &call, int status, const char *reason) const;
    void CompleteCall(Call &call, int status, const char *reason, uint64_t now);
    Call *FindCall(const std::string &key);

    UaSettings settings_;
    UaPort &port_;
    UaTimers timers_;
    State state_ = State::Idle;
    std::string callId_, fromTag_;
    uint32_t cseq_ = 0;
    uint32_t expires_;
    bool haveChallenge_ = false, proxyChallenge_ = false;
    DigestChallenge challenge_;
    uint32_t nc_ = 0;
    std::string cnonce_;
    int authRounds_ = 0;
    ClientTx tx_;
    bool bound_ = false;       // the gateway holds our registration now
    bool everRegistered_ = false;
    bool gatewayHeard_ = false; // some answer of ours came back since the start
    uint64_t boundUntil_ = 0, refreshAt_ = 0, retryAt_ = 0, stopBy_ = 0;
    uint32_t retryDelay_;
    int32_t lastReported_ = 0; // the state last told to the host, so each is told once
    std::vector<Call> calls_;
};

} // namespace ipline

#endif
