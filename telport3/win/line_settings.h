// A kind's port settings (tp::PortSettings, from the portable rules) put into a DCB,
// every other field of the device control block cleared: the same line for the
// library's receive thread and for the console host's diagnosis, which opens the port
// itself.
#pragma once

#include <windows.h>

#include "serial_rules.h"

static_assert(sizeof(DCB) == 28, "DCBlength is 28");

inline void ApplyLineSettings(DCB &dcb, const tp::PortSettings &port)
{
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = port.baudRate;
    dcb.ByteSize = port.byteSize;
    dcb.Parity = port.parity;
    dcb.StopBits = port.stopBits;
    dcb.fBinary = 1;
    dcb.fParity = port.parityCheck ? 1 : 0;
    dcb.fOutxCtsFlow = port.ctsOutputFlow ? 1 : 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = port.dtrControl;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = port.rtsControl;
    dcb.fAbortOnError = 0;
    dcb.wReserved = 0;
}
