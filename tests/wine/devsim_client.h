// The Windows side's handle on the device simulator (simulators/device_sim) at the far end of
// the virtual null-modem cable: one command line out, one reply line back, over
// 127.0.0.1. Every reply is awaited at most 20 s.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class DevsimClient {
public:
    DevsimClient() = default;
    ~DevsimClient() { Disconnect(); }
    DevsimClient(const DevsimClient &) = delete;
    DevsimClient &operator=(const DevsimClient &) = delete;

    // Port from TP_DEVSIM_PORT, set by the cable script.
    static int PortFromEnvironment()
    {
        const char *text = std::getenv("TP_DEVSIM_PORT");
        return text ? std::atoi(text) : 0;
    }

    bool Connect(int port)
    {
        WSADATA wsa;
        if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
            return false;
        started_ = true;
        for (int attempt = 0; attempt < 50 && port > 0; ++attempt) {
            socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            if (socket_ == INVALID_SOCKET)
                return false;
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(static_cast<u_short>(port));
            if (connect(socket_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
                DWORD timeoutMs = 20000;
                setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeoutMs),
                           sizeof timeoutMs);
                BOOL noDelay = TRUE;
                setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay),
                           sizeof noDelay);
                return true;
            }
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
            Sleep(100);
        }
        return false;
    }

    void Disconnect()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
        socket_ = INVALID_SOCKET;
        if (started_)
            WSACleanup();
        started_ = false;
    }

    // Sends one command; returns its reply line, "" if the channel failed.
    std::string Cmd(const std::string &command)
    {
        const std::string line = command + "\n";
        if (send(socket_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
            return "";
        for (;;) {
            const size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                std::string reply = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                if (!reply.empty() && reply.back() == '\r')
                    reply.pop_back();
                return reply;
            }
            char buffer[4096];
            const int n = recv(socket_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return "";
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    // Value of "key=" in a reply such as "OK open=1 dtr=0"; "" if absent.
    static std::string Field(const std::string &reply, const std::string &key)
    {
        const std::string k = " " + key + "=";
        size_t at = reply.find(k);
        if (at == std::string::npos)
            return "";
        at += k.size();
        return reply.substr(at, reply.find(' ', at) - at);
    }

    struct Chunk {
        long long timeMs; // simulator clock
        std::string bytes;
    };

    // What the device received since the last "clear", chunk by chunk.
    std::vector<Chunk> Received()
    {
        const std::string reply = Cmd("rx"); // "OK <total> <ms>:<hex> ..."
        std::vector<Chunk> chunks;
        if (reply.rfind("OK", 0) != 0)
            return chunks;
        size_t at = reply.find(' ', 3);
        while (at != std::string::npos) {
            const size_t start = at + 1;
            at = reply.find(' ', start);
            const std::string item = reply.substr(start, at == std::string::npos ? std::string::npos : at - start);
            const size_t colon = item.find(':');
            if (colon == std::string::npos)
                continue;
            Chunk c{std::atoll(item.substr(0, colon).c_str()), ""};
            for (size_t i = colon + 1; i + 1 < item.size(); i += 2)
                c.bytes += static_cast<char>(Hex(item[i]) * 16 + Hex(item[i + 1]));
            chunks.push_back(c);
        }
        return chunks;
    }

    std::string ReceivedBytes()
    {
        std::string all;
        for (const Chunk &c : Received())
            all += c.bytes;
        return all;
    }

    // The simulator's clock in ms.
    long long Now()
    {
        const std::string reply = Cmd("now");
        return reply.rfind("OK ", 0) == 0 ? std::atoll(reply.c_str() + 3) : -1;
    }

    // Connects through TP_DEVSIM_PORT and puts the device where every serial test
    // starts: DTR and RTS high (the device drives its own lines, so CTS flow control
    // lets bytes through), the COM port released by whatever held it before, nothing
    // received kept; with clearHistory its stored calls emptied and answered from the
    // first query. Empty when all went well, else what did not.
    std::string StartTest(bool clearHistory = false)
    {
        if (!Connect(PortFromEnvironment()))
            return "no device simulator (TP_DEVSIM_PORT); run through tests/wine/serial_cable.sh";
        std::vector<std::string> steps = {"dtr 1", "rts 1", "waitclosed 5000"};
        if (clearHistory)
            steps.insert(steps.end(), {"history clear", "history answer 1"});
        steps.push_back("clear");
        for (const std::string &step : steps)
            if (Cmd(step) != "OK")
                return step == "waitclosed 5000" ? "COM port still held from before" : "device refused \"" + step + "\"";
        return "";
    }

private:
    static int Hex(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return 0;
    }

    SOCKET socket_ = INVALID_SOCKET;
    bool started_ = false;
    std::string pending_;
};
