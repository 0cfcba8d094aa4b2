#include "tests/system/SystemFixture.h"

#include "common/routines_Strings.h"
#include "paths/cmp_TPathSpecifier.h"

#include <fstream>
#include <sstream>

namespace test {

using namespace bw;

void SystemTest::SetUpTestSuite() {
    RegisterTestInstallClasses();
    RegisterSystemClasses();
}

void SystemTest::SetUp() {
    Engine = Make<TTestInstall>("Install1");
    Engine->Information()->SetProductName(kProduct);
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, kUninstallKey);
}

std::string ProgmanStandIn::LogPath;
PROCESS_INFORMATION ProgmanStandIn::Server;

void ProgmanStandIn::Start() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    LogPath = Narrow(dir) + "bw-progman-" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileW(Widen(LogPath).c_str());
    const std::string exe = ExtractFilePath(ThisModuleFileName()) + "progman_server.exe";
    std::wstring command = L"\"" + Widen(exe) + L"\" \"" + Widen(LogPath) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcessW(Widen(exe).c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &si, &Server))
        << "cannot start " << exe;
    // Ready once it has registered its service.
    for (int i = 0; i < 200 && Log().find("ready") == std::string::npos; ++i)
        Sleep(50);
    ASSERT_NE(Log().find("ready"), std::string::npos);
}

void ProgmanStandIn::Stop() {
    TerminateProcess(Server.hProcess, 0);
    WaitForSingleObject(Server.hProcess, 5000);
    CloseHandle(Server.hProcess);
    CloseHandle(Server.hThread);
    DeleteFileW(Widen(LogPath).c_str());
}

std::string ProgmanStandIn::Log() {
    std::ifstream in(Widen(LogPath).c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Ansi(const std::string& utf8) {
    const std::wstring wide = Widen(utf8);
    std::string out(wide.size() * 2, '\0');
    out.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

bool RunAsWindowsVersion(const std::string& version, const std::string& filter) {
    const std::string name = "bwsystem-" + version + ".exe";
    const std::string exe = ExtractFilePath(ThisModuleFileName()) + name;
    const std::string appDefaults = "\\Software\\Wine\\AppDefaults\\" + name;
    if (!CopyFileW(Widen(ThisModuleFileName()).c_str(), Widen(exe).c_str(), FALSE))
        return false;
    WriteRegString(TRootKeys::hkCurrentUser, appDefaults, "Version", version);
    SetEnvironmentVariableW(L"BW_CHILD_VERSION", Widen(version).c_str());
    std::wstring command =
        L"\"" + Widen(exe) + L"\" --gtest_brief=1 --gtest_filter=" + Widen(filter);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    DWORD exitCode = 99;
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableW(L"BW_CHILD_VERSION", nullptr);
    DeleteRegKeyTree(TRootKeys::hkCurrentUser, appDefaults);
    DeleteFileW(Widen(exe).c_str());
    return started && exitCode == 0;
}

} // namespace test
