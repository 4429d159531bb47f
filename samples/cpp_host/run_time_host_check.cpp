// Runs the C++ run-time binding sample (run_time_host.exe, beside this program and
// Telport3.dll) as a user would and reads what its window shows:
//  - SerialLine: on COM3 of the virtual null-modem cable, with the device simulator
//    playing an "NTT ナンバーディスプレイアダプタ30" (run through serial_cable.sh): the
//    library is found beside the program, bound, and a call arrives in the window;
//  - FullPath: the program in a folder without Telport3.dll, started in a folder that
//    has one: it must not load that one (a bare-name load would);
//  - OtherLibrary: beside the IP-line library stand-in under the name Telport3.dll, the
//    binding finds its seven exports and counts the four it lacks.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../../tests/wine/devsim_client.h"
#include "../c_host/sample_host.h"

namespace {

using sample_check::Narrow;
using sample_check::OwnFolder;
using sample_check::SampleHost;

const wchar_t kWindowClass[] = L"Telport3RunTimeHost";

TEST(SerialLine, BoundAtRunTimeACallShowsInTheWindowAndTheCloseReleasesThePort)
{
    DevsimClient devsim;
    ASSERT_TRUE(devsim.Connect(DevsimClient::PortFromEnvironment())) << "no device simulator (TP_DEVSIM_PORT)";
    ASSERT_EQ(devsim.Cmd("clear"), "OK");

    const std::wstring own = OwnFolder();
    SampleHost host(own + L"run_time_host.exe", L"/port 3 /type 2", kWindowClass);
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(devsim.Cmd("waitopen 20000"), "OK");
    ASSERT_TRUE(host.WaitForLog(L"waiting for calls", 20000)) << Narrow(host.Log());
    const std::wstring log = host.Log();
    // The library beside the program, by its full path, every export bound.
    EXPECT_NE(log.find(L"Telport3.dll 2.0.0.9 loaded from " + own + L"Telport3.dll\r\n"), std::wstring::npos)
        << Narrow(log);
    EXPECT_EQ(log.find(L"lacks"), std::wstring::npos) << Narrow(log);
    EXPECT_NE(log.find(L"device: NTT ナンバーディスプレイアダプタ30\r\n"), std::wstring::npos) << Narrow(log);
    EXPECT_NE(log.find(L"OpenCommLineEx(0, COM3, type 2) = 0: The line is open.\r\n"), std::wstring::npos) << Narrow(log);
    EXPECT_EQ(DevsimClient::Field(devsim.Cmd("settings"), "baud"), "9600"); // the ND family's port settings

    ASSERT_EQ(devsim.Cmd("record nd 0312345678").rfind("OK", 0), 0u);
    EXPECT_TRUE(host.WaitForLog(L"call: 0312345678\r\n", 10000)) << Narrow(host.Log());
    ASSERT_EQ(devsim.Cmd("record nd P").rfind("OK", 0), 0u);
    EXPECT_TRUE(host.WaitForLog(L"call, number withheld: P\r\n", 10000)) << Narrow(host.Log());
    EXPECT_EQ(devsim.Cmd("wait 2 5000").rfind("OK", 0), 0u);
    EXPECT_EQ(devsim.ReceivedBytes(), std::string(2, '\x06')); // each record acknowledged

    EXPECT_EQ(host.CloseAndWait(15000), 0);
    EXPECT_EQ(devsim.Cmd("waitclosed 5000"), "OK");
}

TEST(FullPath, ALibraryInTheCurrentFolderIsNotLoaded)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring base = std::wstring(temp) + L"telport3-runtime-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring program = base + L"-program\\";
    const std::wstring current = base + L"-current\\";
    ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring own = OwnFolder();
    ASSERT_TRUE(CopyFileW((own + L"run_time_host.exe").c_str(), (program + L"run_time_host.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((own + L"Telport3.dll").c_str(), (current + L"Telport3.dll").c_str(), FALSE));
    {
        SampleHost host(program + L"run_time_host.exe", L"/port 3 /type 2", kWindowClass, current);
        ASSERT_TRUE(host.Started());
        EXPECT_TRUE(host.WaitForLog(L"Telport3.dll did not load from " + program + L"Telport3.dll\r\n", 20000))
            << Narrow(host.Log());
        EXPECT_EQ(host.Log().find(L"OpenCommLineEx"), std::wstring::npos) << Narrow(host.Log());
        EXPECT_EQ(host.CloseAndWait(15000), 0);
    }
    DeleteFileW((program + L"run_time_host.exe").c_str());
    DeleteFileW((current + L"Telport3.dll").c_str());
    RemoveDirectoryW(program.c_str());
    RemoveDirectoryW(current.c_str());
}

TEST(OtherLibrary, TheBindingCountsTheExportsTheModuleLacks)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"telport3-runtime-other-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring own = OwnFolder();
    ASSERT_TRUE(CopyFileW((own + L"run_time_host.exe").c_str(), (dir + L"run_time_host.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((own + L"Telport3ip.dll").c_str(), (dir + L"Telport3.dll").c_str(), FALSE));
    {
        SampleHost host(dir + L"run_time_host.exe", L"/port 3 /type 2", kWindowClass);
        ASSERT_TRUE(host.Started());
        // CloseCommLineEx, GetHistoryEx, TelportDialEx and _DialForm: the sample opens
        // no line it could not close.
        EXPECT_TRUE(host.WaitForLog(L"Telport3.dll lacks 4 of its exports\r\n", 20000)) << Narrow(host.Log());
        EXPECT_TRUE(host.WaitForLog(L"loaded from " + dir + L"Telport3.dll\r\n", 5000)) << Narrow(host.Log());
        EXPECT_EQ(host.Log().find(L"OpenCommLineEx"), std::wstring::npos) << Narrow(host.Log());
        EXPECT_EQ(host.CloseAndWait(15000), 0);
    }
    DeleteFileW((dir + L"run_time_host.exe").c_str());
    DeleteFileW((dir + L"Telport3.dll").c_str());
    RemoveDirectoryW(dir.c_str());
}

} // namespace
