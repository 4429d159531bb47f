#include "dial_win.h"

#include <windows.h>

#include "dial.h"
#include "line_table.h"
#include "recv_thread.h"
#include "serial_line.h"

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// The serial line as a dial uses it: writes through WriteLine, the port's purge and
// DTR. The receive thread keeps running.
class SerialDialPort : public tp::DialPort {
public:
    SerialDialPort(int32_t index, HANDLE port) : index_(index), port_(port) {}
    bool Write(const void *bytes, size_t length) override
    {
        WriteLine(index_, bytes, static_cast<uint32_t>(length));
        return true; // a failed write is not reported
    }
    bool Purge() override { return PurgeComm(port_, kPurgeAll) != 0; }
    bool SetDtr(bool high) override { return EscapeCommFunction(port_, high ? SETDTR : CLRDTR) != 0; }
    void Sleep(uint32_t ms) override { ::Sleep(ms); }

private:
    int32_t index_;
    HANDLE port_;
};

void DialSerial(int32_t index, tp::DialMethod method, int32_t port, const char *number)
{
    TRecvThread *thread = LineTable[index].RecvThread;
    if (!thread)
        return;
    char digits[tp::kDialDigitsMax + 1];
    tp::DialDigits(number, digits);
    tp::DialSequence sequence;
    if (!tp::BuildSerialDialSequence(method, port, digits, sequence))
        return;
    SerialDialPort line(index, thread->PortHandle());
    tp::RunDialSequence(sequence, line);
}

} // namespace

void DialLine(int32_t index, int32_t port, const char *number)
{
    if (!ValidLineIndex(index))
        return;
    const tp::DialMethod method = tp::DialMethodFor(LineTable[index].TypeCode);
    switch (method) {
    case tp::DialMethod::AtBackslashD:
    case tp::DialMethod::AtBangD:
    case tp::DialMethod::Mn128:
        DialSerial(index, method, port, number);
        break;
    case tp::DialMethod::Usb:
    case tp::DialMethod::Itmux:
        // The USB terminal adapters dial through their driver, with their receive threads.
        break;
    case tp::DialMethod::None:
        break;
    }
}
