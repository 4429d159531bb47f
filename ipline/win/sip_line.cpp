#include "sip_line.h"

#include <algorithm>

#include "crypto.h"
#include "ip_line.h"
#include "telport3_types.h"
#include "thread_wait.h"

namespace ipline {

namespace {

sockaddr_in Address(const Endpoint &e)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(e.ip);
    a.sin_port = htons(e.port);
    return a;
}

// Milliseconds since the thread began, from GetTickCount (XP has no 64-bit tick),
// carried across its 49-day wrap.
class Clock {
public:
    Clock() : last_(GetTickCount()) {}
    uint64_t Now()
    {
        const DWORD t = GetTickCount();
        now_ += static_cast<DWORD>(t - last_);
        last_ = t;
        return now_;
    }

private:
    DWORD last_;
    uint64_t now_ = 0;
};

// What the agent does to the outside world, on the line's thread.
class LinePort : public UaPort {
public:
    LinePort(SOCKET s, HWND host) : socket_(s), host_(host) {}
    void Send(const std::string &datagram, const Endpoint &to) override
    {
        const sockaddr_in a = Address(to);
        sendto(socket_, datagram.data(), static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr *>(&a),
               sizeof a);
    }
    void Notify(uint32_t message, int32_t code, const std::string &text) override
    {
        // The record and its text live until SendMessage returns, as hosts expect.
        TNotifyData data;
        data.Code = code;
        data.Length = static_cast<int32_t>(text.size());
        data.Text = text.c_str();
        SendMessageW(host_, message, reinterpret_cast<WPARAM>(GetModuleHandleW(nullptr)),
                     reinterpret_cast<LPARAM>(&data));
    }
    std::string Md5Hex(std::string_view bytes) override { return crypto_.Md5Hex(bytes); }
    std::string RandomToken() override { return crypto_.RandomHex(); }

private:
    SOCKET socket_;
    HWND host_;
    CryptoProvider crypto_;
};

} // namespace

int32_t SipLine::Open(HMODULE library, HWND host, UaSettings settings)
{
    library_ = library;
    host_ = host;
    settings_ = std::move(settings);
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return kOpenNetworkFailed;
    winsock_ = true;

    // The interface that reaches the gateway: what a connected probe socket is given
    // (no packet is sent by connecting a UDP socket).
    const sockaddr_in gateway = Address(settings_.registrar);
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    int localSize = sizeof local;
    const bool routed = probe != INVALID_SOCKET &&
                        connect(probe, reinterpret_cast<const sockaddr *>(&gateway), sizeof gateway) == 0 &&
                        getsockname(probe, reinterpret_cast<sockaddr *>(&local), &localSize) == 0 &&
                        local.sin_addr.s_addr != htonl(INADDR_ANY);
    if (probe != INVALID_SOCKET)
        closesocket(probe);
    if (!routed) {
        Release();
        return kOpenNetworkFailed;
    }

    socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    local.sin_port = htons(settings_.local.port);
    localSize = sizeof local;
    if (socket_ == INVALID_SOCKET || bind(socket_, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr *>(&local), &localSize) != 0) {
        Release();
        return kOpenNetworkFailed;
    }
    settings_.local.ip = ntohl(local.sin_addr.s_addr);
    settings_.local.port = ntohs(local.sin_port);

    readable_ = WSACreateEvent();
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (readable_ == WSA_INVALID_EVENT || !stop_ || WSAEventSelect(socket_, readable_, FD_READ) != 0) {
        Release();
        return kOpenNetworkFailed;
    }
    // The thread keeps the library loaded until it has ended, even if a host unloads
    // it without closing.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&SipLine::ThreadMain),
                       &pinned);
    DWORD id = 0;
    thread_ = CreateThread(nullptr, 0, &SipLine::ThreadMain, this, 0, &id);
    if (!thread_) {
        if (pinned)
            FreeLibrary(pinned);
        Release();
        return kOpenNetworkFailed;
    }
    return TP_OPEN_OK;
}

void SipLine::Close()
{
    if (!thread_)
        return;
    SetEvent(stop_);
    // The thread may be in SendMessage to a window of this thread: keep delivering.
    WaitForThreadEnd(thread_);
    CloseHandle(thread_);
    thread_ = nullptr;
    Release();
}

void SipLine::Release()
{
    if (socket_ != INVALID_SOCKET)
        closesocket(socket_);
    socket_ = INVALID_SOCKET;
    if (readable_ != WSA_INVALID_EVENT)
        WSACloseEvent(readable_);
    readable_ = WSA_INVALID_EVENT;
    if (stop_)
        CloseHandle(stop_);
    stop_ = nullptr;
    if (winsock_)
        WSACleanup();
    winsock_ = false;
    // Nothing of the password stays in memory longer than the line.
    SecureZeroMemory(&settings_.password[0], settings_.password.size());
    settings_ = UaSettings();
}

DWORD WINAPI SipLine::ThreadMain(LPVOID self)
{
    SipLine *line = static_cast<SipLine *>(self);
    HMODULE library = line->library_;
    line->Run();
    FreeLibraryAndExitThread(library, 0);
    return 0;
}

void SipLine::Run()
{
    Clock clock;
    LinePort port(socket_, host_);
    UserAgent ua(settings_, port);
    ua.Start(clock.Now());
    // One byte more than the largest datagram taken in, so a longer one shows.
    std::string buffer(kMaxDatagram + 1, '\0');
    char *datagram = &buffer[0];
    bool stopping = false;
    while (!ua.Finished()) {
        uint64_t now = clock.Now();
        const uint64_t next = ua.NextDeadline();
        // At most a minute asleep, so a clock that jumps is caught up with.
        DWORD wait = next == UserAgent::kNever ? 60000 : next <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>(next - now, 60000));
        HANDLE events[2] = {readable_, stop_};
        // Once stopping, the stop event stays set: wait on the socket alone.
        const DWORD r = WaitForMultipleObjects(stopping ? 1 : 2, events, FALSE, wait);
        now = clock.Now();
        if (!stopping && r == WAIT_OBJECT_0 + 1) {
            stopping = true;
            ua.Stop(now);
            continue;
        }
        if (r == WAIT_OBJECT_0) {
            WSANETWORKEVENTS happened;
            WSAEnumNetworkEvents(socket_, readable_, &happened);
            for (int i = 0; i < 64; ++i) {
                sockaddr_in from{};
                int fromSize = sizeof from;
                const int n = recvfrom(socket_, datagram, static_cast<int>(kMaxDatagram + 1), 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromSize);
                if (n == SOCKET_ERROR) {
                    const int error = WSAGetLastError();
                    // An over-long datagram (cut by the buffer) or an ICMP echo of an
                    // earlier send: dropped; anything else ends this round.
                    if (error == WSAEMSGSIZE || error == WSAECONNRESET)
                        continue;
                    break;
                }
                if (n <= 0 || static_cast<std::size_t>(n) > kMaxDatagram || from.sin_family != AF_INET)
                    continue;
                ua.OnDatagram(std::string_view(datagram, static_cast<std::size_t>(n)),
                              Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, clock.Now());
            }
        } else if (r == WAIT_FAILED) {
            Sleep(10); // never spin on a broken wait
        }
        ua.OnTimer(clock.Now());
    }
}

} // namespace ipline
