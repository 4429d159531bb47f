// server.h - the control channel: line-based commands over TCP on the
// loopback interface only (127.0.0.1), one reply line per command.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"

namespace devsim {

class ControlServer {
public:
    explicit ControlServer(Commands& commands) : commands_(commands) {}
    ~ControlServer() { stop(); }

    // Binds 127.0.0.1:port (0 picks a free port) and starts accepting.
    // Returns "" or an error text.
    std::string start(int port);
    int port() const { return port_; }
    void stop();

private:
    static constexpr int kMaxClients = 8;
    void accept_loop();
    void serve(int fd);

    Commands& commands_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reap_finished();

    std::mutex clients_mutex_;
    std::vector<Client> clients_;
    std::atomic<int> active_{0};
};

}  // namespace devsim
