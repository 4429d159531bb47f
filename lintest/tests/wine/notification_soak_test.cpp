// A thousand calls through the real wizard: Lintest.exe on its second page with the NTT
// adapter on the virtual null-modem cable (COM3), the device simulator sending one call
// after the other, and what the tool's process holds read from outside before and
// after: handles, threads and private bytes. Run by gui_cable.sh (TP_DEVSIM_PORT,
// LINTEST_SHOTS); the wizard is driven with the mouse and the keyboard (SendInput).
//
// How the figures are read from outside under Wine, where GetProcessHandleCount
// answers 0 and PrivateUsage stays 0:
// - handles: a handle duplicated into the tool takes the lowest free slot of its table
//   (Wine's server fills the lowest free slot first, as Windows does), so handles the
//   tool leaves open push that slot up; the probe is closed in the tool at once;
// - threads: the toolhelp thread list, all of the tool's threads and those that began
//   in Telport3.dll (the line's receive thread);
// - private bytes: GetProcessMemoryInfo's PagefileUsage (Wine: the anonymous memory
//   the process holds).
//
// Counts: 50 calls of warm-up, then 1,000 (about two minutes: the line takes a call
// every 100 ms at most); TP_SOAK=long sends 5,000 (run it with TP_RUN_SECONDS=1200 and
// a ctest --timeout to match).
#include <gtest/gtest.h>

#include "../../../tests/wine/devsim_client.h" // winsock2.h before windows.h

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_driver.h"
#include "main_form.h"
#include "texts.h"

using namespace lintest;

namespace {

const char kIpScript[] = "[Simulator]\r\nVersion=0x01000100\r\nOpenResult=0\r\n";
const std::wstring kNtt30 = L"NTT ナンバーディスプレイアダプタ30";
constexpr int kCom3 = 2;
constexpr int kBatch = 50;           // calls sent in one go; the last of each must show
constexpr int kPaceMs = 100;         // between two calls: the line's own pause per record
constexpr int kHandleMargin = 8;     // slots
constexpr int kThreadMargin = 2;     // threads Wine starts on its own now and then
constexpr SIZE_T kMemoryMargin = 512 * 1024;

bool LongSoak()
{
    const char *soak = std::getenv("TP_SOAK");
    return soak && std::strcmp(soak, "long") == 0;
}

// The number of the nth call: distinct, 11 digits (all of them shown).
std::string NumberOf(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "090%08d", n);
    return text;
}

std::wstring Wide(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// What the tool's process holds, read from outside.
struct Figures {
    unsigned handleSlot = 0;
    int threads = 0;
    int libraryThreads = 0;
    SIZE_T privateBytes = 0;
};

class ToolProcess {
public:
    explicit ToolProcess(DWORD pid)
        : pid_(pid), process_(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, pid))
    {
    }
    ~ToolProcess()
    {
        if (process_)
            CloseHandle(process_);
    }
    bool Opened() const { return process_ != nullptr; }

    // The slot a new handle of the tool gets now (0 when the probe failed).
    unsigned NextHandleSlot() const
    {
        HANDLE remote = Hold();
        if (!remote || !DropHeld(remote))
            return 0;
        return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(remote) / 4);
    }
    // Handles held in the tool for the probe's self-check; closed by DropHeld.
    HANDLE Hold() const
    {
        HANDLE remote = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), process_, &remote, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return remote;
    }
    // Closed in the tool by taking it back here (Wine refuses DUPLICATE_CLOSE_SOURCE
    // without a target process) and closing the copy.
    bool DropHeld(HANDLE remote) const
    {
        HANDLE local = nullptr;
        if (!DuplicateHandle(process_, remote, GetCurrentProcess(), &local, 0, FALSE,
                             DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
            return false;
        CloseHandle(local);
        return true;
    }

    Figures Measure() const
    {
        Figures f;
        f.handleSlot = NextHandleSlot();
        CountThreads(f);
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof memory;
        if (GetProcessMemoryInfo(process_, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&memory), sizeof memory))
            f.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
        return f;
    }

private:
    // Where Telport3.dll lies in the tool; the receive thread begins there.
    bool LibraryRange(ULONG_PTR &base, ULONG_PTR &end) const
    {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid_);
        if (snap == INVALID_HANDLE_VALUE)
            return false;
        MODULEENTRY32W module{};
        module.dwSize = sizeof module;
        bool found = false;
        for (BOOL more = Module32FirstW(snap, &module); more && !found; more = Module32NextW(snap, &module)) {
            if (_wcsicmp(module.szModule, L"Telport3.dll") == 0) {
                base = reinterpret_cast<ULONG_PTR>(module.modBaseAddr);
                end = base + module.modBaseSize;
                found = true;
            }
        }
        CloseHandle(snap);
        return found;
    }

    void CountThreads(Figures &f) const
    {
        typedef LONG(WINAPI * QueryThread)(HANDLE, int, PVOID, ULONG, PULONG);
        const auto query = reinterpret_cast<QueryThread>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
        ULONG_PTR base = 0, end = 0;
        const bool library = LibraryRange(base, end);
        f.threads = 0;
        f.libraryThreads = library && query ? 0 : -1;
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snap == INVALID_HANDLE_VALUE) {
            f.threads = -1;
            return;
        }
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snap, &entry); more; more = Thread32Next(snap, &entry)) {
            if (entry.th32OwnerProcessID != pid_)
                continue;
            ++f.threads;
            if (f.libraryThreads < 0)
                continue;
            HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
            void *start = nullptr;
            const int kWin32StartAddress = 9;
            if (thread && query(thread, kWin32StartAddress, &start, sizeof start, nullptr) == 0) {
                const auto at = reinterpret_cast<ULONG_PTR>(start);
                f.libraryThreads += at >= base && at < end;
            }
            if (thread)
                CloseHandle(thread);
        }
        CloseHandle(snap);
    }

    DWORD pid_;
    HANDLE process_;
};

void Report(const char *what, const Figures &before, const Figures &after)
{
    std::printf("[figures] %s: handle slot %u -> %u, threads %d -> %d, library threads %d -> %d, "
                "private bytes %lu -> %lu\n",
                what, before.handleSlot, after.handleSlot, before.threads, after.threads, before.libraryThreads,
                after.libraryThreads, static_cast<unsigned long>(before.privateBytes),
                static_cast<unsigned long>(after.privateBytes));
    std::fflush(stdout);
}

class NotificationSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::ClearSettings();
        ASSERT_TRUE(devsim_.Connect(DevsimClient::PortFromEnvironment())) << "device simulator";
        ASSERT_EQ(devsim_.Cmd("waitclosed 5000"), "OK") << "COM3 still held from before";
        ASSERT_EQ(devsim_.Cmd("clear"), "OK");
    }
    void TearDown() override { gui::ClearSettings(); }

    bool PortOpen() { return DevsimClient::Field(devsim_.Cmd("lines"), "open") == "1"; }
    // Bytes the adapter got from the line: one ACK per call taken.
    unsigned long Acks() { return std::strtoul(devsim_.Cmd("rx").c_str() + 3, nullptr, 10); }

    // Calls first..last, one every kPaceMs, in batches; after each batch, waits until the
    // number box shows its last number. Every text the box shows on the way must be
    // one of the batch's numbers (or the one shown before), in the order they were sent.
    void SendCalls(gui::Tool &tool, int first, int last, int *seenBetween)
    {
        for (int from = first; from <= last; from += kBatch) {
            const int to = from + kBatch - 1 < last ? from + kBatch - 1 : last;
            std::string pieces;
            for (int n = from; n <= to; ++n) {
                const std::string built = devsim_.Cmd("build nd " + NumberOf(n));
                ASSERT_EQ(built.rfind("OK ", 0), 0u) << built;
                pieces += (n > from ? "|" : "") + built.substr(3);
            }
            ASSERT_EQ(devsim_.Cmd("async sendsplit " + std::to_string(kPaceMs) + " " + pieces).rfind("OK", 0), 0u);

            const std::wstring wanted = Wide(NumberOf(to));
            std::wstring shown = tool.Text(idPaintBox1);
            int lastSeen = from - 1;
            const DWORD start = GetTickCount(), limit = static_cast<DWORD>(to - from + 1) * 500 + 30000;
            while (shown != wanted && GetTickCount() - start < limit) {
                Sleep(20);
                const std::wstring now = tool.Text(idPaintBox1);
                if (now == shown)
                    continue;
                shown = now;
                int n = -1;
                for (int k = lastSeen + 1; k <= to && n < 0; ++k)
                    if (now == Wide(NumberOf(k)))
                        n = k;
                ASSERT_GE(n, 0) << "call " << from << " to " << to << ": the box showed \""
                                << std::string(now.begin(), now.end()) << "\" out of order or garbled";
                lastSeen = n;
                ++*seenBetween;
            }
            ASSERT_EQ(shown, wanted) << "the last call of the batch " << from << " to " << to << " is shown";
        }
        // The line took every call (one ACK each), none twice.
        ASSERT_EQ(devsim_.Cmd("wait " + std::to_string(last) + " 20000"), "OK " + std::to_string(last));
        EXPECT_EQ(Acks(), static_cast<unsigned long>(last));
    }

    DevsimClient devsim_;
};

TEST_F(NotificationSoak, AThousandCallsShowEachAndLeaveNoGrowth)
{
    const int warmUp = 50, calls = LongSoak() ? 5000 : 1000;
    gui::Tool tool(kIpScript);
    ASSERT_TRUE(tool.Start());
    ToolProcess process(tool.Pid());
    ASSERT_TRUE(process.Opened()) << GetLastError();

    // First page: the NTT adapter on COM3, "次へ" with the mouse, Yes, OK.
    const int ntt = tool.ComboFind(idcbxnmlAdapter, kNtt30);
    ASSERT_GE(ntt, 0);
    tool.ComboChoose(idcbxnmlAdapter, ntt);
    tool.ComboChoose(idcbxPort, kCom3);
    ASSERT_TRUE(gui::Eventually([&] { return tool.ComboIndex(idcbxPort) == kCom3; }));
    ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnNext)));
    ASSERT_TRUE(tool.AnswerWithMouse(kConfirmSettingsText, IDYES));
    ASSERT_TRUE(tool.AnswerWithMouse(kSettingsDoneText, IDOK));
    ASSERT_TRUE(gui::Eventually([&] { return tool.Visible(idtabstRecvTel) && PortOpen(); }));
    EXPECT_EQ(tool.Text(idpnlRecvState), L"着信待機中");

    int seenBetween = 0;
    SendCalls(tool, 1, warmUp, &seenBetween);
    if (HasFatalFailure())
        return;
    const Figures before = process.Measure();
    ASSERT_GT(before.handleSlot, 0u) << "the handle probe works";
    ASSERT_EQ(before.libraryThreads, 1) << "one receive thread on the open line";

    // The handle probe sees handles the tool holds: 16 held ones take the lowest free
    // slots, the next one comes above them.
    {
        std::vector<HANDLE> held;
        for (int i = 0; i < 16; ++i)
            held.push_back(process.Hold());
        unsigned highest = 0;
        for (HANDLE h : held) {
            ASSERT_NE(h, nullptr);
            const unsigned slot = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(h) / 4);
            EXPECT_GE(slot, before.handleSlot) << "no free slot below the probe's";
            highest = slot > highest ? slot : highest;
        }
        EXPECT_GT(process.NextHandleSlot(), before.handleSlot) << "held handles move the probe";
        for (HANDLE h : held)
            EXPECT_TRUE(process.DropHeld(h));
        EXPECT_LE(process.NextHandleSlot(), before.handleSlot + kHandleMargin) << "and it comes back";
    }

    seenBetween = 0;
    SendCalls(tool, warmUp + 1, warmUp + calls, &seenBetween);
    if (HasFatalFailure())
        return;
    const Figures after = process.Measure();
    Report("calls through the wizard", before, after);
    std::printf("[counts] %d calls after %d of warm-up; the box showed %d of them on the way\n", calls, warmUp,
                seenBetween);
    EXPECT_EQ(tool.Text(idPaintBox1), Wide(NumberOf(warmUp + calls)));
    EXPECT_EQ(tool.Text(idpnlRecvState), L"電話番号取得成功");
    EXPECT_EQ(tool.PanelColour(idpnlRecvState), 0xF0CAA6u);
    EXPECT_GE(seenBetween, calls / kBatch) << "at least the last of every batch";
    tool.Shot("soak-last-number");

    EXPECT_EQ(after.libraryThreads, 1);
    EXPECT_LE(after.handleSlot, before.handleSlot + kHandleMargin);
    EXPECT_LE(after.threads, before.threads + kThreadMargin);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryMargin);

    // "戻る" with the mouse: the line closes and its thread ends.
    ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnPrior)));
    ASSERT_TRUE(tool.AnswerWithMouse(kReceiveStopsText, IDOK));
    ASSERT_TRUE(gui::Eventually([&] { return !PortOpen() && tool.Visible(idtabstEnv); }));
    const Figures back = process.Measure();
    Report("after stepping back", after, back);
    EXPECT_EQ(back.libraryThreads, 0) << "the receive thread ended";
    EXPECT_LE(back.handleSlot, before.handleSlot + kHandleMargin);

    // "閉じる" with the mouse, Yes: the tool ends normally.
    ASSERT_TRUE(wt::ClickWithMouse(tool.Control(idbtnClose)));
    ASSERT_TRUE(tool.AnswerWithMouse(kCloseQuestionText, IDYES, nullptr, "soak-close-question"));
    EXPECT_EQ(tool.WaitExit(30000), 0u);
}

} // namespace
