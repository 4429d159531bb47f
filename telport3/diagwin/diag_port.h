// A serial port opened for the field diagnosis, as the library opens it: exclusive,
// the family's port settings in the DCB, the listening mask, DTR raised where the
// family needs it. Used by telport-monitor (--capture, --detect) and by the wizard's
// port diagnosis; neither loads the library for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "serial_rules.h"

namespace tp {

class DiagPort {
public:
    DiagPort() = default;
    DiagPort(const DiagPort &) = delete;
    DiagPort &operator=(const DiagPort &) = delete;
    ~DiagPort() { Close(); }

    // On failure why says what happened in English ("COM3 is in use by another
    // program (...)") and InUse tells the held port from the others.
    bool Open(int32_t number, const SerialRules &rules, std::string &why);
    void Close();
    // Bytes that arrived, waiting up to 100 ms for the first.
    std::string Read();
    bool Write(const std::string &bytes);
    bool InUse() const { return inUse_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool inUse_ = false;
};

std::string PortLabel(int32_t port); // "COM3"

} // namespace tp
