#include "uninstaller/Removal.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "uninstaller/FileRemoval.h"
#include "uninstaller/RegistryCleanup.h"

#include <windows.h>

#include <ole2.h>

namespace bw {

namespace {

const std::string SharedDllsKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const std::string HelpKey = "\\SOFTWARE\\Microsoft\\Windows\\Help";
constexpr DWORD ServerTimeout = 60000;

// The "SharedDLLs" value that counts Path: named by its short path or by the path itself, as
// the installation chose; empty when the file is not counted.
std::string SharedDllValue(const std::string& path) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(SharedDllsKey, false))
        return {};
    for (const std::string& name : {GetShortPath(path), path})
        if (registry.ValueExists(name))
            return name;
    return {};
}

// Runs Server's DllUnregisterServer, or Server with "/UNREGSERVER" for an EXE server, in the
// server's folder; the reason it failed, or empty.
std::string Unregister(const TLoggedFile& server) {
    const std::wstring path = Widen(server.Path);
    const std::wstring dir = Widen(ParentDirectory(server.Path));
    if (server.ExeServer) {
        std::wstring command = L"\"" + path + L"\" /UNREGSERVER";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            dir.c_str(), &startup, &process))
            return "it could not be started: " + SystemMessage(GetLastError());
        CloseHandle(process.hThread);
        const DWORD waited = WaitForSingleObject(process.hProcess, ServerTimeout);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        if (waited != WAIT_OBJECT_0)
            return "it did not end within a minute";
        return code == 0 ? "" : "it ended with the exit code " + std::to_string(code);
    }
    std::string error;
    OleInitialize(nullptr);
    wchar_t previous[MAX_PATH];
    const bool changed = GetCurrentDirectoryW(MAX_PATH, previous) != 0;
    SetCurrentDirectoryW(dir.c_str());
    if (const HMODULE module =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
        using TUnregister = HRESULT(STDAPICALLTYPE*)();
        const auto unregister =
            // Through void*: FARPROC's own signature differs from the export's.
            reinterpret_cast<TUnregister>(
                reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
        if (!unregister)
            error = "it has no DllUnregisterServer function";
        else if (const HRESULT result = unregister(); FAILED(result))
            error = "DllUnregisterServer returned the error " + std::to_string(result);
        FreeLibrary(module);
    } else {
        error = "it could not be loaded: " + SystemMessage(GetLastError());
    }
    if (changed)
        SetCurrentDirectoryW(previous);
    OleUninitialize();
    return error;
}

// Takes the help index's entry for a removed help file, when it names this file's folder.
void UnregisterHelp(const std::string& path) {
    const std::wstring wide = Widen(ExtractFileName(path));
    std::wstring upper = wide;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    const std::string name = Narrow(upper);
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (extension != ".HLP" && extension != ".CNT")
        return;
    const std::string dir = ReadRegString(TRootKeys::hkLocalMachine, HelpKey, name, "");
    if (!dir.empty() && SamePath(dir, ParentDirectory(path)))
        DeleteRegValue(HKEY_LOCAL_MACHINE, HelpKey, name);
}

class TRemoval {
public:
    TRemoval(const TUninstallLog& log, const TProgressEvent& progress)
        : FLog(log), FProgress(progress),
          FTotal(static_cast<int>(log.Files().size() + log.RegistryKeys().size())) {}

    TRemovalReport Run() {
        // A shared file goes only with its last user; the decision is taken before any server
        // is unregistered, so that a server still counted elsewhere stays registered.
        std::vector<std::pair<const TLoggedFile*, std::string>> removing;
        for (const TLoggedFile& file : FLog.Files())
            if (const std::string refused = RefusedEntry(file.Path); !refused.empty()) {
                ++FDone;
                FReport.Warnings.push_back("The entry " + file.Path +
                                           " of the uninstall log was "
                                           "left alone: " +
                                           refused + ".");
            } else if (std::string shared; TakeShare(file, shared))
                removing.emplace_back(&file, shared);
        for (const auto& [file, shared] : removing)
            if (file->ActiveX && FileExists(file->Path)) {
                Step("Unregistering " + file->Path);
                if (const std::string error = Unregister(*file); !error.empty())
                    FReport.Warnings.push_back("The ActiveX server " + file->Path +
                                               " could not be unregistered: " + error + ".");
            }
        for (const auto& [file, shared] : removing)
            RemoveListedFile(*file, shared);
        for (const TLoggedRegistryKey& key : FLog.RegistryKeys())
            RemoveRegistryKey(key);
        FProgress("Removing empty folders", FTotal, FTotal);
        RemoveEmptyDirectories(FDirs, FReport.FilesAtRestart);
        return FReport;
    }

private:
    void Step(const std::string& what) { FProgress(what, FDone, FTotal); }

    // Lowers File's "SharedDLLs" count; true when the file is to be removed (not counted, or
    // this was its last user), with Value the count's name to remove with it. The name is taken
    // now: the short path it may be is gone with the file.
    bool TakeShare(const TLoggedFile& file, std::string& value) {
        value = SharedDllValue(file.Path);
        if (value.empty())
            return true;
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        int count = 0;
        if (!registry.OpenKey(SharedDllsKey, false) || !registry.ReadInteger(value, count)) {
            FReport.Failures.push_back("The shared file " + file.Path +
                                       " has a usage count that cannot be read; it was kept.");
            return false;
        }
        if (count <= 1)
            return true;
        if (!registry.WriteInteger(value, count - 1)) {
            FReport.Failures.push_back("The usage count of the shared file " + file.Path +
                                       " could not be lowered.");
            return false;
        }
        ++FDone;
        FLog.Forget(file);
        return false;
    }

    void RemoveListedFile(const TLoggedFile& file, const std::string& shared) {
        Step("Removing " + file.Path);
        ++FDone;
        std::string error;
        switch (RemoveFile(file.Path, error)) {
        case TRemoveResult::rrFailed:
            FReport.Failures.push_back("The file " + file.Path + " could not be removed: " + error +
                                       ".");
            return;
        case TRemoveResult::rrAtRestart:
            FReport.FilesAtRestart.push_back(file.Path);
            break;
        case TRemoveResult::rrRemoved:
        case TRemoveResult::rrMissing:
            break;
        }
        if (!shared.empty())
            DeleteRegValue(HKEY_LOCAL_MACHINE, SharedDllsKey, shared);
        UnregisterHelp(file.Path);
        FDirs.push_back(ParentDirectory(file.Path));
        FLog.Forget(file);
    }

    void RemoveRegistryKey(const TLoggedRegistryKey& key) {
        Step("Removing the registry key " + key.Key);
        ++FDone;
        if (!key.Root) {
            FReport.Failures.push_back("The registry key " + key.Key +
                                       " is logged under an unknown root key.");
            return;
        }
        bool removed = true;
        for (const std::string& ident : key.Idents)
            if (const LONG rc = DeleteRegValue(key.Root, key.Key, ident); rc != ERROR_SUCCESS) {
                FReport.Failures.push_back("The value \"" + ident + "\" of the registry key " +
                                           key.Key + " could not be removed: " +
                                           SystemMessage(static_cast<unsigned long>(rc)) + ".");
                removed = false;
            }
        if (!removed)
            return;
        DeleteEmptyKeys(key.Root, key.Key);
        FLog.Forget(key);
    }

    const TUninstallLog& FLog;
    const TProgressEvent& FProgress;
    const int FTotal;
    int FDone = 0;
    TRemovalReport FReport;
    std::vector<std::string> FDirs;
};

} // namespace

TRemovalReport RemoveProduct(const TUninstallLog& log, const TProgressEvent& progress) {
    return TRemoval(log, progress).Run();
}

} // namespace bw
