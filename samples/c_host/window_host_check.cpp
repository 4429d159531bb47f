// Runs the C window host sample (window_host.exe, beside this program) as a user
// would and reads what its window shows:
//  - SerialLine: on COM3 of the virtual null-modem cable, with the device simulator
//    playing an "NTT ナンバーディスプレイアダプタ30" (run through serial_cable.sh);
//  - IpLineStandIn: in a folder where the IP-line library stand-in takes the name
//    Telport3.dll and its script sends a line error, line information and a call.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../tests/wine/devsim_client.h"
#include "sample_host.h"

namespace {

using sample_check::Narrow;
using sample_check::OwnFolder;
using sample_check::SampleHost;

TEST(SerialLine, CallsShowInTheWindowAndTheCloseReleasesThePort)
{
    DevsimClient devsim;
    ASSERT_TRUE(devsim.Connect(DevsimClient::PortFromEnvironment())) << "no device simulator (TP_DEVSIM_PORT)";
    ASSERT_EQ(devsim.Cmd("clear"), "OK");

    SampleHost host(OwnFolder() + L"window_host.exe", L"/port 3 /type 2");
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(devsim.Cmd("waitopen 20000"), "OK");
    ASSERT_TRUE(host.WaitForLog(L"waiting for calls", 20000)) << Narrow(host.Log());
    EXPECT_NE(host.Log().find(L"device: NTT ナンバーディスプレイアダプタ30"), std::wstring::npos)
        << Narrow(host.Log());
    EXPECT_EQ(DevsimClient::Field(devsim.Cmd("settings"), "baud"), "9600"); // the ND family's port settings

    ASSERT_EQ(devsim.Cmd("record nd 0312345678").rfind("OK", 0), 0u);
    EXPECT_TRUE(host.WaitForLog(L"call: 0312345678\r\n", 10000)) << Narrow(host.Log());
    ASSERT_EQ(devsim.Cmd("record nd 09012345678 pieces=3 pause=100").rfind("OK", 0), 0u);
    EXPECT_TRUE(host.WaitForLog(L"call: 09012345678\r\n", 10000)) << Narrow(host.Log());
    ASSERT_EQ(devsim.Cmd("record nd P").rfind("OK", 0), 0u);
    EXPECT_TRUE(host.WaitForLog(L"call, number withheld: P\r\n", 10000)) << Narrow(host.Log());
    // The library acknowledged each record to the device.
    EXPECT_EQ(devsim.Cmd("wait 3 5000").rfind("OK", 0), 0u);
    EXPECT_EQ(devsim.ReceivedBytes(), std::string(3, '\x06'));

    EXPECT_EQ(host.CloseAndWait(15000), 0);
    EXPECT_EQ(devsim.Cmd("waitclosed 5000"), "OK");
}

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    return ok && written == bytes.size();
}

TEST(IpLineStandIn, ScriptedLineErrorInfoAndCallShowInTheWindow)
{
    // A folder of its own: the sample, and the stand-in under the name Telport3.dll
    // with its script beside it (the texts are Shift-JIS, as the library's are).
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"telport3-ipline-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring own = OwnFolder();
    ASSERT_TRUE(CopyFileW((own + L"window_host.exe").c_str(), (dir + L"window_host.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((own + L"Telport3ip.dll").c_str(), (dir + L"Telport3.dll").c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(dir + L"Telport3ip",
                           "[Simulator]\r\nOpenResult=0\r\n[Script]\r\n"
                           "Step1=300,Error,7,I/Oエラーが発生しました。\r\n"
                           "Step2=200,Info,201,回線を確認中です\r\n"
                           "Step3=200,Caller,12,0451234567\r\n"));
    {
        SampleHost host(dir + L"window_host.exe", L"/port 1 /type 2");
        ASSERT_TRUE(host.Started());
        EXPECT_TRUE(host.WaitForLog(L"call: 0451234567\r\n", 20000)) << Narrow(host.Log());
        const std::wstring log = host.Log();
        const size_t error = log.find(L"line error 7: I/Oエラーが発生しました。\r\n");
        const size_t info = log.find(L"line info 201: 回線を確認中です\r\n");
        EXPECT_NE(error, std::wstring::npos) << Narrow(log);
        EXPECT_NE(info, std::wstring::npos) << Narrow(log);
        EXPECT_LT(error, info) << "in the script's order";
        EXPECT_EQ(host.CloseAndWait(15000), 0);
    }
    for (const wchar_t *name : {L"window_host.exe", L"Telport3.dll", L"Telport3ip"})
        DeleteFileW((dir + name).c_str());
    RemoveDirectoryW(dir.c_str());
}

} // namespace
