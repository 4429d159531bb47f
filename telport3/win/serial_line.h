// Serial families: open, close and the shared write of a line's COM port.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kinds.h"

// Opens portName ("COM" and a digit, or "\\.\COMnn") for the line's family, starts
// its receive thread and stores it in LineTable[index]. Returns 0 or an open code
// 1..7; a failed open leaves the slot as it was and the port closed.
int32_t OpenSerialLine(int32_t index, HWND host, const char *portName, int32_t typeCode,
                       int32_t ctiSet);

// Closes the serial line of slot index: the slot lets go of its RecvThread, whose
// destruction takes the line down (event mask 0, the family's close steps, the wait
// for the thread, the port closed).
void CloseSerialLine(int32_t index);

// Writes bytes to the port of the line's receive thread and waits for completion.
// Only for an open serial line; failures are ignored.
void WriteLine(int32_t index, const void *bytes, uint32_t length);

// The port of an open serial line lent to a vendor library that talks to the device
// itself (the NDA adapter's history). Take closes the line as CloseSerialLine does;
// Return opens it again in the same slot with the line's own port name, host window,
// type and CTISet, and is made by the destructor if it was not made before.
class SerialPortLoan {
public:
    // Remembers what the line of slot index was opened with; nothing is closed yet.
    explicit SerialPortLoan(int32_t index);
    ~SerialPortLoan();
    SerialPortLoan(const SerialPortLoan &) = delete;
    SerialPortLoan &operator=(const SerialPortLoan &) = delete;

    // An open serial line was found in the slot.
    bool Valid() const { return valid_; }
    const char *PortName() const { return portName_; }

    void Take();
    // The open's result (0 or an open code 1..7); 0 when nothing was taken. An open
    // that fails leaves the slot without a line and sends the host window a
    // WM_LINEERROR TP_LINEERROR_REOPEN; a later open of the slot works as usual.
    int32_t Return();

private:
    int32_t index_;
    bool valid_ = false;
    bool taken_ = false;
    char portName_[tp::kPortNameSize] = {};
    HWND host_ = nullptr;
    int32_t typeCode_ = 0;
    int32_t ctiSet_ = 1;
};
