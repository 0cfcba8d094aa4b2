#include "uninstaller/SelfRemoval.h"

#include "common/routines_API.h"
#include "uninstaller/FileRemoval.h"

#include <windows.h>

namespace bw {

namespace {

// How long the clean-up waits for the uninstaller to end, and then for Windows to release its
// file.
constexpr DWORD ProcessTimeout = 5 * 60 * 1000;
constexpr int ReleaseTries = 50;
constexpr DWORD ReleasePause = 100;

} // namespace

bool StartSelfRemoval(const std::string& self) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return false;
    const std::wstring copy = std::wstring(temp) + L"bwun" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount()) + L".exe";
    if (!CopyFileW(Widen(self).c_str(), copy.c_str(), TRUE))
        return false;

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // The copy's process inherits this handle; Windows deletes the copy when it ends.
    const HANDLE copyFile =
        CreateFileW(copy.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    &inherit, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (copyFile == INVALID_HANDLE_VALUE)
        MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    HANDLE me = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me, SYNCHRONIZE,
                    TRUE, 0);

    std::wstring command = L"\"" + copy + L"\" /CLEANUP:" +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(me)) + L" \"" +
                           Widen(self) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    wchar_t tempDir[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, tempDir);
    const bool started = CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, tempDir, &startup, &process);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    if (me)
        CloseHandle(me);
    if (copyFile != INVALID_HANDLE_VALUE)
        CloseHandle(copyFile);
    return started;
}

void RunCleanup(std::uintptr_t process, const std::string& original) {
    const HANDLE handle = reinterpret_cast<HANDLE>(process);
    WaitForSingleObject(handle, ProcessTimeout);
    CloseHandle(handle);
    // Windows may release the image of an ended program a moment after its end.
    const std::wstring wide = Widen(original);
    for (int i = 0; i < ReleaseTries && !DeleteFileW(wide.c_str()) &&
                    GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
         ++i)
        Sleep(ReleasePause);
    std::string error;
    const TRemoveResult result = RemoveFile(original, error);
    std::vector<std::string> atRestart;
    if (result == TRemoveResult::rrAtRestart)
        atRestart.push_back(original);
    RemoveEmptyDirectories({ParentDirectory(original)}, atRestart);
}

} // namespace bw
