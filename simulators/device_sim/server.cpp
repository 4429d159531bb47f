/*
 * Serves line-based commands on a loopback TCP port. start binds and listens, then an accept
 * thread gives each connection its own thread, which splits input into newline-ended lines, runs
 * each through commands_.run and writes back the reply as one line. Every loop polls with a 200 ms
 * timeout, so stop_ or a quit command is noticed without a call left blocked. stop() joins the
 * acceptor first, so no client can be added after the list is swapped out, then joins each client
 * thread.
 */
#include "server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devsim {

namespace {

// A partial line longer than 1 MiB with no newline ends the connection.
constexpr std::size_t kMaxLine = 1u << 20;

bool send_line(int fd, const std::string& text) {
    std::string line = text + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer an error instead of SIGPIPE; after a short
        // send the loop sends the rest.
        ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string ControlServer::start(int port) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return std::string("socket: ") + std::strerror(errno);
    int one = 1;
    // Lets a restarted simulator bind the same port while old connections linger in TIME_WAIT.
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, never another interface
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return "bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    if (listen(listen_fd_, 4) != 0) return std::string("listen: ") + std::strerror(errno);
    socklen_t len = sizeof addr;
    // Reads back the bound port, which the kernel picks when port is 0.
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
    return "";
}

void ControlServer::stop() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<Client> clients;
    {
        std::lock_guard<std::mutex> lock(clients_mutex_);
        clients.swap(clients_);
    }
    for (Client& c : clients) c.thread.join();
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
}

void ControlServer::accept_loop() {
    while (!stop_ && !commands_.quit_requested()) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // active_ counts live client threads; a connection beyond kMaxClients gets one error line
        // and is closed without a thread.
        if (active_ >= kMaxClients) {
            send_line(fd, "ERR too many connections");
            close(fd);
            continue;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Joins threads that have already finished before adding another, so clients_ does not
        // keep every past connection.
        reap_finished();
        ++active_;
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard<std::mutex> lock(clients_mutex_);
        // The thread closes its own fd and sets done last, so reap_finished joins only threads
        // that are about to return.
        clients_.push_back(Client{std::thread([this, fd, done] {
                                      serve(fd);
                                      close(fd);
                                      --active_;
                                      *done = true;
                                  }),
                                  done});
    }
}

void ControlServer::reap_finished() {
    std::lock_guard<std::mutex> lock(clients_mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (*it->done) {
            it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void ControlServer::serve(int fd) {
    std::string pending;
    char buffer[4096];
    while (!stop_ && !commands_.quit_requested()) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 200);
        // EINTR only retries; any other poll error ends the connection.
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // recv returning 0 means the client closed its side.
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t nl;
        // Runs each complete line in the buffer and keeps a trailing partial line for the next
        // recv.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!send_line(fd, commands_.run(line))) return;
            // After a quit, the lines still buffered are not run.
            if (commands_.quit_requested()) return;
        }
        if (pending.size() > kMaxLine) {
            send_line(fd, "ERR line too long");
            return;
        }
    }
}

}  // namespace devsim
