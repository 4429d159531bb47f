// commands.h - the simulator's line-based command language, shared by the
// TCP control channel and --script files.  Every command gets exactly one
// reply line, starting with "OK" or "ERR".
#pragma once

#include <atomic>
#include <string>

#include "answers.h"
#include "device.h"

namespace devsim {

class Commands {
public:
    // `answers`, when given, is the responder installed on the device: its
    // stored calls and logs are reached through the history and log commands.
    explicit Commands(Device& device, HostAnswers* answers = nullptr) : device_(device), answers_(answers) {}

    // Runs one command line (without its line end) and returns the reply
    // (without line end).  Sets quit_requested() after "quit".
    std::string run(const std::string& line);

    bool quit_requested() const { return quit_.load(); }

    static const char* help_text();

private:
    std::string run_send(const std::string& verb, const std::string& args, bool wait);
    std::string run_answers(const std::string& verb, const std::string& args);

    Device& device_;
    HostAnswers* answers_;
    std::atomic<bool> quit_{false};
};

}  // namespace devsim
