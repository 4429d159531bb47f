// A USB or ITMUX line as the Wine tests open it: the real Telport3.dll beside the test
// program, the ITUSB.DLL simulator installed in the prefix's system directory and
// steered through the very module the library's receive thread loads, and a real host
// window for the notifications.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../../telport3/win/module_files.h"
#include "host_window.h"
#include "itusb_sim_control.h"
#include "telport3.h"

struct UsbLibrary {
    HMODULE module = nullptr;
    PFN_OpenCommLineEx openEx = nullptr;
    PFN_CloseCommLineEx closeEx = nullptr;
    PFN_GetHistoryEx historyEx = nullptr;
    PFN_TelportDialEx dialEx = nullptr;
};

class UsbLineFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dll_.module = LoadLibraryA((TestExeFolder() + "Telport3.dll").c_str());
        ASSERT_NE(dll_.module, nullptr);
        dll_.openEx = EntryOf<PFN_OpenCommLineEx>(dll_.module, "OpenCommLineEx");
        dll_.closeEx = EntryOf<PFN_CloseCommLineEx>(dll_.module, "CloseCommLineEx");
        dll_.historyEx = EntryOf<PFN_GetHistoryEx>(dll_.module, "GetHistoryEx");
        dll_.dialEx = EntryOf<PFN_TelportDialEx>(dll_.module, "TelportDialEx");
        ASSERT_TRUE(dll_.openEx && dll_.closeEx && dll_.historyEx && dll_.dialEx);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(dll_.module);
        dll_ = UsbLibrary{};
        ItusbSim::Remove();
    }
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleA(SystemDriverPath().c_str()), nullptr) << "driver still loaded from before";
        ASSERT_TRUE(ItusbSim::Install()) << GetLastError();
        ASSERT_TRUE(sim_.Load());
    }
    void TearDown() override
    {
        if (open_)
            dll_.closeEx(0);
        open_ = false;
        sim_.Unload();
    }

    // Puts another simulator build in place as ITUSB.DLL and steers that one.
    bool UseDriver(const char *build)
    {
        sim_.Unload();
        return GetModuleHandleA(SystemDriverPath().c_str()) == nullptr && ItusbSim::Install(build) && sim_.Load();
    }
    int32_t Open(int32_t type, int32_t port = 0)
    {
        const int32_t result = dll_.openEx(0, host_.hwnd(), port, type, 1);
        open_ = result == 0;
        return result;
    }
    DWORD Close()
    {
        const DWORD start = GetTickCount();
        EXPECT_EQ(dll_.closeEx(0), 1);
        open_ = false;
        return GetTickCount() - start;
    }
    bool NotesReach(size_t count, DWORD ms)
    {
        return host_.PumpUntil([&] { return host_.notes.size() >= count; }, ms);
    }
    void SetStatus(const std::vector<BYTE> &block) { sim_.setCallStatus(block.data()); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Notification &n : host_.notes)
            out.push_back(std::to_string(n.code) + ":" + n.text);
        return out;
    }

    static inline UsbLibrary dll_;
    ItusbSim sim_;
    HostWindow host_;
    bool open_ = false;
};
