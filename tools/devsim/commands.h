// commands.h - the simulator's line-based command language, shared by the
// TCP control channel and --script files.  Every command gets exactly one
// reply line, starting with "OK" or "ERR".
#pragma once

#include <atomic>
#include <string>

#include "device.h"

namespace devsim {

class Commands {
public:
    explicit Commands(Device& device) : device_(device) {}

    // Runs one command line (without its line end) and returns the reply
    // (without line end).  Sets quit_requested() after "quit".
    std::string run(const std::string& line);

    bool quit_requested() const { return quit_.load(); }

    static const char* help_text();

private:
    std::string run_send(const std::string& verb, const std::string& args, bool wait);

    Device& device_;
    std::atomic<bool> quit_{false};
};

}  // namespace devsim
