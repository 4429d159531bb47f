#include "serial_line.h"

#include <cstring>
#include <new>

#include "line_table.h"
#include "recv_thread.h"
#include "serial_rules.h"
#include "telport3_types.h"

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
static_assert(sizeof(DCB) == 28, "DCBlength is 28");

void ApplyLineSettings(DCB &dcb, const tp::PortSettings &port)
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

// The last steps of taking a line down, shared by the close and by an open that
// fails part-way: drop DTR if the line raised it, then give the port back.
void ReleasePort(HANDLE port, bool lowerDtr)
{
    if (lowerDtr)
        EscapeCommFunction(port, CLRDTR);
    CloseHandle(port);
}

} // namespace

int32_t OpenSerialLine(int32_t index, HWND host, const char *portName, int32_t typeCode,
                       int32_t ctiSet)
{
    tp::SerialRules rules;
    if (!ValidLineIndex(index) || !portName || !tp::SerialRulesFor(typeCode, ctiSet, rules))
        return TP_OPEN_UNSUPPORTED;

    HANDLE port = CreateFileA(portName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return TP_OPEN_PORT_FAILED;

    // Each failure undoes what was set up so far, in reverse order.
    bool maskSet = false;
    bool dtrRaised = false;
    auto fail = [&](int32_t code) {
        if (maskSet)
            SetCommMask(port, 0);
        ReleasePort(port, dtrRaised);
        return code;
    };

    if (!SetupComm(port, 1024, 1024))
        return fail(TP_OPEN_QUEUE_FAILED);
    PurgeComm(port, kPurgeAll);
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 1000;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 10000;
    if (!SetCommTimeouts(port, &timeouts))
        return fail(TP_OPEN_TIMEOUTS_FAILED);
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return fail(TP_OPEN_GETSTATE_FAILED);
    ApplyLineSettings(dcb, rules.port);
    if (!SetCommState(port, &dcb))
        return fail(TP_OPEN_SETSTATE_FAILED);
    if (!SetCommMask(port, tp::kListenMask))
        return fail(TP_OPEN_EVENTMASK_FAILED);
    maskSet = true;
    if (rules.raiseDtrAtOpen) {
        if (!EscapeCommFunction(port, SETDTR))
            return fail(TP_OPEN_DTR_FAILED);
        dtrRaised = true;
    }

    TRecvThread *thread = new (std::nothrow) TRecvThread;
    if (!thread || !thread->Created()) {
        delete thread;
        return fail(TP_OPEN_PORT_FAILED); // no thread, no line: as if the port were unusable
    }
    thread->PortHandle = port;
    std::strncpy(thread->PortName, portName, sizeof thread->PortName - 1);
    thread->Loop.TypeCode = typeCode;
    thread->HostWindow = host;
    if (rules.usesCtiSet)
        thread->Loop.CTISet = ctiSet;

    LineSlot &slot = LineTable[index];
    TRecvThread *const previous = slot.RecvThread;
    slot.RecvThread = thread;
    if (!thread->Start()) {
        slot.RecvThread = previous;
        delete thread;
        return fail(TP_OPEN_PORT_FAILED);
    }
    return TP_OPEN_OK;
}

void CloseSerialLine(int32_t index)
{
    if (!ValidLineIndex(index))
        return;
    LineSlot &slot = LineTable[index];
    TRecvThread *thread = slot.RecvThread;
    if (!thread)
        return;
    tp::SerialRules rules;
    const bool known = tp::SerialRulesFor(thread->Loop.TypeCode, thread->Loop.CTISet, rules);
    const HANDLE port = thread->PortHandle;

    // An empty event mask completes the thread's pending wait with an empty mask,
    // which ends its loop.
    SetCommMask(port, 0);
    if (known && rules.atzAtClose) {
        WriteLine(index, "ATZ\r\n", 5);
        Sleep(100);
    }
    PurgeComm(port, kPurgeAll);
    thread->Terminate();
    // The slot lets go of the thread before the wait: the wait delivers messages sent
    // to this thread, and a host that closes the line again from such a handler must
    // find it closed rather than wait for a thread that waits for it.
    slot.RecvThread = nullptr;
    delete thread; // waits for the thread to end
    ReleasePort(port, known && rules.lowerDtrAtClose);
}

void WriteLine(int32_t index, const void *bytes, uint32_t length)
{
    if (!ValidLineIndex(index) || !bytes)
        return;
    TRecvThread *thread = LineTable[index].RecvThread;
    if (thread)
        thread->WritePort(bytes, length);
}
