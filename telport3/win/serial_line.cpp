#include "serial_line.h"

#include <cstring>
#include <memory>
#include <new>

#include "host_notify.h"
#include "line_errors.h"
#include "line_table.h"
#include "recv_thread.h"
#include "serial_rules.h"
#include "telport3_types.h"

int32_t OpenSerialLine(int32_t index, HWND host, const char *portName, int32_t typeCode,
                       int32_t ctiSet)
{
    tp::SerialRules rules;
    if (!ValidLineIndex(index) || !portName || !tp::SerialRulesFor(typeCode, ctiSet, rules))
        return TP_OPEN_UNSUPPORTED;
    std::unique_ptr<TRecvThread> thread(new (std::nothrow) TRecvThread(host, typeCode, ctiSet));
    if (!thread)
        return TP_OPEN_PORT_FAILED;
    if (!thread->Created())
        return TP_OPEN_PORT_FAILED; // no events, no line: as if the port were unusable
    // On any failure the thread object's destruction undoes what the open set up.
    const int32_t result = thread->OpenPort(portName);
    if (result != TP_OPEN_OK)
        return result;
    LineSlot &slot = LineTable[index];
    TRecvThread *const previous = slot.RecvThread;
    slot.RecvThread = thread.get();
    if (!thread->Start()) {
        slot.RecvThread = previous;
        return TP_OPEN_PORT_FAILED; // no thread, no line: as if the port were unusable
    }
    thread.release(); // owned by the slot from here on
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
    // The slot lets go of the thread before the wait: the wait delivers messages sent
    // to this thread, and a host that closes the line again from such a handler must
    // find it closed rather than wait for a thread that waits for it.
    slot.RecvThread = nullptr;
    delete thread;
}

void WriteLine(int32_t index, const void *bytes, uint32_t length)
{
    if (!ValidLineIndex(index) || !bytes)
        return;
    TRecvThread *thread = LineTable[index].RecvThread;
    if (thread)
        thread->WritePort(bytes, length);
}

SerialPortLoan::SerialPortLoan(int32_t index) : index_(index)
{
    const TRecvThread *thread = ValidLineIndex(index) ? LineTable[index].RecvThread : nullptr;
    if (!thread)
        return;
    static_assert(sizeof portName_ == tp::kPortNameSize, "the line's own name buffer");
    std::memcpy(portName_, thread->PortName(), sizeof portName_);
    host_ = thread->HostWindow();
    typeCode_ = thread->TypeCode();
    ctiSet_ = thread->CTISet();
    valid_ = true;
}

SerialPortLoan::~SerialPortLoan() { Return(); }

void SerialPortLoan::Take()
{
    if (!valid_ || taken_)
        return;
    CloseSerialLine(index_);
    taken_ = true;
}

int32_t SerialPortLoan::Return()
{
    if (!taken_)
        return TP_OPEN_OK;
    taken_ = false;
    const int32_t result = OpenSerialLine(index_, host_, portName_, typeCode_, ctiSet_);
    if (result != TP_OPEN_OK) {
        // The line stays closed; the host must hear of it, as no receive thread is left
        // to tell it anything.
        TNotifyData data;
        data.Code = TP_LINEERROR_REOPEN;
        data.Text = tp::LineErrorText(TP_LINEERROR_REOPEN);
        data.Length = static_cast<int32_t>(std::strlen(data.Text));
        NotifyHost(host_, WM_LINEERROR, data);
    }
    return result;
}
