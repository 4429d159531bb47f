// devsim - plays a caller-ID adapter or terminal adapter on the device end
// of the virtual null-modem cable (see simulators/device_sim/README.md).
//
//   devsim [--state FILE] [--port N] [--port-file FILE] [--script FILE]
//          [--log FILE] [--dtr 0|1] [--rts 0|1] [--max-seconds N]
//          [--replay FILE [--replay-speed X]]
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <memory>

#include "commands.h"
#include "device.h"
#include "replay.h"
#include "server.h"

namespace {

// Set only by the signal handler; the replay wait, the script loop and the idle loop poll it, so
// SIGTERM or SIGINT ends the run through the normal close path.
std::atomic<bool> g_signalled{false};

// Only stores to a lock-free atomic flag, which is all a signal handler may do here.
void on_signal(int) { g_signalled = true; }

// speed_ok carries parse_speed's result out of the argument loop, so a bad --replay-speed is
// reported through the final check, together with the other errors.
struct Options {
    std::string state;
    int port = -1;  // -1: no control channel
    std::string port_file;
    std::string script;
    std::string log;
    bool dtr = true;
    bool rts = true;
    long max_seconds = 3600;
    std::string replay;
    double replay_speed = 1;
    bool speed_ok = true;
};

int usage() {
    std::fprintf(stderr,
                 "usage: devsim [--state FILE] [--port N] [--port-file FILE] [--script FILE]\n"
                 "              [--log FILE] [--dtr 0|1] [--rts 0|1] [--max-seconds N]\n"
                 "              [--replay FILE [--replay-speed X|max]]\n"
                 "  --state        cable state file (default $NULLMODEM_STATE)\n"
                 "  --port         control channel on 127.0.0.1:N (0 picks a free port)\n"
                 "  --port-file    write the control port number to FILE once listening\n"
                 "  --script       run the commands in FILE, printing each reply\n"
                 "  --log          append every byte sent and received, with times, to FILE\n"
                 "  --dtr, --rts   the device's own outputs at start (default 1)\n"
                 "  --max-seconds  exit after N seconds (default 3600, 0 = never)\n"
                 "  --replay       once the host opens its end, send what the device sent in\n"
                 "                 the capture FILE, with its timing\n"
                 "  --replay-speed X times as fast (0.01 to 1000), or max: no pauses\n"
                 "Without --port the simulator exits when the script ends.\n");
    return 2;
}

bool parse_args(int argc, char** argv, Options& o) {
    // The environment variable gives the default state file and a later --state overrides it; with
    // neither, the arguments are rejected.
    if (const char* env = std::getenv(CABLE_STATE_ENV)) o.state = env;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so a flag in the last position with nothing after it fails
        // the whole parse.
        if (i + 1 >= argc) return false;
        std::string v = argv[++i];
        // --dtr and --rts are high only for exactly "1"; any other value sets the line low.
        if (a == "--state") o.state = v;
        else if (a == "--port") o.port = std::atoi(v.c_str());
        else if (a == "--port-file") o.port_file = v;
        else if (a == "--script") o.script = v;
        else if (a == "--log") o.log = v;
        else if (a == "--dtr") o.dtr = v == "1";
        else if (a == "--rts") o.rts = v == "1";
        else if (a == "--max-seconds") o.max_seconds = std::atol(v.c_str());
        else if (a == "--replay") o.replay = v;
        else if (a == "--replay-speed") o.speed_ok = devsim::parse_speed(v, &o.replay_speed);
        else return false;
    }
    // Port -1 (the default) means no control channel and 0 asks the kernel for a free port;
    // max_seconds 0 means no limit, so only negative values are rejected.
    return !o.state.empty() && o.speed_ok && o.port >= -1 && o.port <= 65535 && o.max_seconds >= 0;
}

bool write_port_file(const std::string& path, int port) {
    // Writes a side file and renames it into place, so a process polling for the port file never
    // reads it empty or half written.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp);
        out << port << "\n";
        // Checked after the write, so a failed open or a failed write both stop before the rename.
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse_args(argc, argv, opt)) return usage();

    // Zero-initialised: no flags and an empty mask. Without SA_RESTART a signal can make a
    // blocking call return EINTR, which the server's poll loops retry.
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Writing to a peer that went away then returns an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // A capture that cannot be read stops the simulator before it takes the cable.
    devsim::ReplayPlan replay;
    if (!opt.replay.empty()) {
        std::string why = devsim::plan_replay(opt.replay, opt.replay_speed, &replay);
        if (!why.empty()) {
            std::fprintf(stderr, "devsim: %s\n", why.c_str());
            return 1;
        }
    }

    devsim::Device device;
    std::FILE* log = nullptr;
    if (!opt.log.empty()) {
        log = std::fopen(opt.log.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "devsim: cannot open %s: %s\n", opt.log.c_str(), std::strerror(errno));
            return 1;
        }
        device.set_log(log);
    }
    // The empty tty makes the device open the pty registered as its end in the state file.
    std::string error = device.open(opt.state, "", opt.dtr, opt.rts);
    if (!error.empty()) {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        return 1;
    }

    // History replies, the log of command lines and of the host's DTR.
    auto answers = std::make_unique<devsim::HostAnswers>([&device] { return device.host_dtr(); },
                                                         [&device] { return device.now_ms(); });
    // Taken before ownership moves into the device, so the command layer reaches the same
    // HostAnswers the device calls; it stays valid while the device owns it.
    devsim::HostAnswers* answers_ptr = answers.get();
    device.set_responder(std::move(answers));
    devsim::Commands commands(device, answers_ptr);
    devsim::ControlServer server(commands);
    if (opt.port >= 0) {
        error = server.start(opt.port);
        if (!error.empty()) {
            std::fprintf(stderr, "devsim: %s\n", error.c_str());
            return 1;
        }
        // port() is the bound port, which differs from opt.port when 0 was given.
        std::fprintf(stderr, "devsim: listening on 127.0.0.1:%d\n", server.port());
        if (!opt.port_file.empty() && !write_port_file(opt.port_file, server.port())) {
            std::fprintf(stderr, "devsim: cannot write %s\n", opt.port_file.c_str());
            return 1;
        }
    }

    int status = 0;
    // With max_seconds 0 the deadline is now, but expired() tests max_seconds first, so it never
    // fires.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(opt.max_seconds);
    auto expired = [&] { return opt.max_seconds > 0 && std::chrono::steady_clock::now() >= deadline; };

    if (!opt.replay.empty()) {
        // The capture's times count from the moment its tool opened the port.
        std::fprintf(stderr, "devsim: replaying %zu chunks, %zu bytes over %lld ms once the host opens its end\n",
                     replay.chunks, replay.bytes, replay.span_ms);
        // Waits in 200 ms steps, so a signal or the deadline is noticed while no host has opened
        // its end.
        while (!g_signalled && !expired() && !device.wait_host_open(true, 200)) {
        }
        // Queued without waiting, so a script can run while the replay is still being sent.
        if (!g_signalled && !expired()) device.send(std::move(replay.pieces), false);
    }

    if (!opt.script.empty()) {
        std::ifstream in(opt.script);
        if (!in) {
            std::fprintf(stderr, "devsim: cannot read %s\n", opt.script.c_str());
            return 1;
        }
        std::string line;
        // A quit command in the script also ends it.
        while (!g_signalled && !expired() && !commands.quit_requested() && std::getline(in, line)) {
            // Comment and blank lines are still run; only the echo skips them. A reply starting
            // with ERR makes the exit status 1, but the script goes on.
            std::string reply = commands.run(line);
            if (line.empty() || line[0] == '#') continue;
            std::cout << "> " << line << "\n< " << reply << std::endl;
            if (reply.rfind("ERR", 0) == 0) status = 1;
        }
    }

    // With a control channel the process stays up after the script until a signal, the deadline or
    // a quit command.
    if (opt.port >= 0) {
        while (!g_signalled && !expired() && !commands.quit_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        // Without a control channel the process ends once sending is done.
        if (opt.replay.empty()) {
            // Waits at most 10 s for anything the script queued; a replay instead drains in 200 ms
            // slices, so a signal or the deadline can cut it short.
            device.drain(10000);
        } else {
            // A replay lasts as long as its capture did.
            while (!g_signalled && !expired() && !device.drain(200)) {
            }
        }
    }
    if (expired()) std::fprintf(stderr, "devsim: --max-seconds reached, exiting\n");
    // The server stops before the device closes, so no client command reaches a closed device.
    server.stop();
    device.close();
    // The log is closed only after device.close(), since the device writes to it until then.
    if (log) std::fclose(log);
    return status;
}
