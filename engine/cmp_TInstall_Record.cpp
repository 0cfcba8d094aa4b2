// The install record of the engine: the registry key under "\SOFTWARE\Brackwen\Install" that lets
// an installation survive a restart of Windows (its unfinished list, the language, the archives
// it downloaded), the RunOnce command that starts this program again with -r, the resumption
// itself, and the batch that removes the loading program's temporary copy of this program.
#include "engine/cmp_TInstall.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"

#include <cmath>

namespace bw {

using namespace rtl;

namespace {

const char kInstallRecords[] = "\\SOFTWARE\\Brackwen\\Install";
const char kBrackwen[] = "\\SOFTWARE\\Brackwen";

double ToDateTime(const FILETIME& utc) {
    FILETIME local;
    FileTimeToLocalFileTime(&utc, &local);
    const double ticks = static_cast<double>(
        (static_cast<std::uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime);
    // 100 ns ticks since 1 January 1601; the day count starts on 30 December 1899.
    return ticks / 864000000000.0 - 109205.0;
}

double Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ToDateTime(now);
}

const std::string& RecordKey() {
    const std::string& record = InstallProgram().InstallRecordKey;
    if (record.empty())
        throw IEInstall("The TInstall could not either write or read unfinished business from the "
                        "registry");
    return record;
}

std::string UnfinishedKey() {
    return IncludeTrailingBackslash(RecordKey()) + "Unfinished";
}

// The engine runs inside a library rather than in the program itself.
bool RunningInLibrary() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&RunningInLibrary), &self);
    return self != GetModuleHandleW(nullptr);
}

// Key has no subkeys left.
bool IsEmptyKey(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    return registry.OpenKeyReadOnly(key) && registry.GetKeyNames().empty();
}

// Path in its long form, so that two spellings of one folder compare equal.
std::string LongPath(const std::string& path) {
    const std::wstring wide = Widen(path);
    std::wstring full(GetLongPathNameW(wide.c_str(), nullptr, 0), L'\0');
    const DWORD n =
        full.empty() ? 0
                     : GetLongPathNameW(wide.c_str(), full.data(), static_cast<DWORD>(full.size()));
    return n == 0 || n >= full.size() ? path : Narrow(std::wstring_view(full.data(), n));
}

// Dir is a folder that the loading program made for its run: "BWS", eight hexadecimal digits and
// ".tmp", right inside the user's temporary folder. No other folder may be removed whole.
bool IsLoadersPrivateFolder(const std::string& dir) {
    const std::string folder = ExcludeTrailingBackslash(dir);
    const std::string name = UpperCase(ExtractFileName(folder));
    if (name.size() != 15 || name.compare(0, 3, "BWS") != 0 || name.compare(11, 4, ".TMP") != 0 ||
        name.find_first_not_of("0123456789ABCDEF", 3) != 11)
        return false;
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    return n > 0 && n <= MAX_PATH &&
           SameText(ExcludeTrailingBackslash(LongPath(ExtractFilePath(folder))),
                    ExcludeTrailingBackslash(LongPath(Narrow(std::wstring_view(temp, n)))));
}

} // namespace

std::string TCustomInstall::FindInstallRecord(bool create) {
    WIN32_FILE_ATTRIBUTE_DATA program{};
    const std::string programPath = ThisModuleFileName();
    if (!GetFileAttributesExW(Widen(programPath).c_str(), GetFileExInfoStandard, &program))
        return {};
    const double programTime = ToDateTime(program.ftLastWriteTime);
    const int programSize = static_cast<int>(program.nFileSizeLow);
    const double runStart = Now();

    TRegistry records;
    records.SetRootKey(HKEY_LOCAL_MACHINE);
    // Looking needs reading only; the list is made when a record is to be created.
    if (!(create ? records.OpenKey(kInstallRecords, true)
                 : records.OpenKeyReadOnly(kInstallRecords)))
        return {};
    const std::vector<std::string> names = records.GetKeyNames();
    // The program may have been moved: its size and time identify it, not its path.
    for (const std::string& name : names) {
        const std::string key = std::string(kInstallRecords) + "\\" + name;
        TRegistry record;
        record.SetRootKey(HKEY_LOCAL_MACHINE);
        std::string path;
        double created = 0;
        int size = 0;
        if (!record.OpenKeyReadOnly(key) || !record.ReadString("Path", path) ||
            !record.ReadBinary("CreationDate", &created, sizeof(created)) ||
            !record.ReadInteger("Size", size))
            continue;
        if (std::fabs(created - programTime) < 1e-7 && size == programSize) {
            // The record notes this run where it may be written.
            record.OpenKey(key, false);
            record.WriteBinary("LastRunDate", &runStart, sizeof(runStart));
            record.WriteString("Path", programPath);
            record.FlushKey();
            return key;
        }
    }
    if (!create)
        return {};
    int n = 0;
    auto taken = [&](int number) {
        for (const std::string& name : names)
            if (SameText(name, "Install" + std::to_string(number)))
                return true;
        return false;
    };
    while (taken(n))
        ++n;
    const std::string key = std::string(kInstallRecords) + "\\Install" + std::to_string(n);
    TRegistry record;
    record.SetRootKey(HKEY_LOCAL_MACHINE);
    bool written = record.OpenKey(key, true) && record.WriteString("Path", programPath) &&
                   record.WriteBinary("LastRunDate", &runStart, sizeof(runStart)) &&
                   record.WriteBinary("CreationDate", &programTime, sizeof(programTime)) &&
                   record.WriteInteger("Size", programSize);
    if (written && HasSwitch(TInstallSwitch::sE))
        written = record.WriteString("SelfExtract",
                                     IncludeTrailingBackslash(SwitchValue(TInstallSwitch::sS)) +
                                         SwitchValue(TInstallSwitch::sE));
    if (!written)
        return {};
    record.FlushKey();
    return key;
}

void TCustomInstall::RemoveInstallRecord() {
    std::string& record = InstallProgram().InstallRecordKey;
    if (record.empty())
        return;
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (registry.OpenKeyReadOnly(record)) {
        // The archives this run downloaded go with their record; a file that stays is no error.
        for (const std::string& name : registry.GetKeyNames()) {
            const std::string sub = IncludeTrailingBackslash(record) + name;
            const std::string local =
                ReadRegString(TRootKeys::hkLocalMachine, sub, "LocalFile", "");
            if (!Trim(local).empty())
                DeleteFileW(Widen(local).c_str());
        }
        registry.CloseKey();
    }
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, record);
    record.clear();
    if (IsEmptyKey(kInstallRecords)) {
        DeleteRegKeyTree(TRootKeys::hkLocalMachine, kInstallRecords);
        if (IsEmptyKey(kBrackwen))
            DeleteRegKeyTree(TRootKeys::hkLocalMachine, kBrackwen);
    }
}

// ---- The unfinished list

void TCustomInstall::ClearUnfinishedList() {
    DeleteRegKeyTree(TRootKeys::hkLocalMachine, UnfinishedKey());
}

void TCustomInstall::AddUnfinishedEntry(const std::string& name, int kind) {
    const std::string key = UnfinishedKey();
    ++FUnfinishedCount;
    WriteRegString(TRootKeys::hkLocalMachine, key, name, std::to_string(kind));
}

void TCustomInstall::ReadUnfinishedList(TStrings& list) {
    list.Clear();
    const std::string key = UnfinishedKey();
    HKEY unfinished = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Widen(key.substr(1)).c_str(), 0,
                      KEY_READ | KEY_WOW64_32KEY, &unfinished) != ERROR_SUCCESS)
        return;
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384]; // the longest value name the registry allows
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumValueW(unfinished, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.push_back(Narrow(std::wstring_view(name, length)));
    }
    RegCloseKey(unfinished);
    for (const std::string& name : names)
        list.Add(name + ";" + ReadRegString(TRootKeys::hkLocalMachine, key, name, ""));
}

// ---- Restart and resumption

std::string TCustomInstall::LoadingProgramPath() const {
    if (RunningInLibrary())
        return ThisModuleFileName();
    if (HasSwitch(TInstallSwitch::sE))
        return IncludeTrailingBackslash(FInstallSourceDir) + SwitchValue(TInstallSwitch::sE);
    // The loading program is the distribution's setup.exe, beside the distribution's files.
    if (FUseLoadingProgram)
        return IncludeTrailingBackslash(FInstallSourceDir) + "setup.exe";
    return ThisModuleFileName();
}

void TCustomInstall::RegisterRunOnce() {
    const std::string loader = LoadingProgramPath();
    const std::string dir = ExcludeTrailingBackslash(ExtractFilePath(loader));
    std::string command = "\"" + ThisModuleFileName() + "\" -r ";
    if (HasSwitch(TInstallSwitch::sE))
        command += "\"-e" + ExtractFileName(loader) + "\" ";
    command += "\"-s" + dir + "\"";
    if (HasSwitch(TInstallSwitch::sC))
        command += " -c";
    if (!AddRunOnceValue("BrackwenUnfinished", command, true))
        throw IEInstall(
            "Cannot register the install to be run on reboot in the RunOnce key in the registry");
}

void TCustomInstall::WriteLanguage() {
    if (!Translator.Language || InstallProgram().InstallRecordKey.empty())
        return;
    WriteRegInteger(TRootKeys::hkLocalMachine, InstallProgram().InstallRecordKey, "Language",
                    static_cast<int>(Translator.Language()));
}

void TCustomInstall::RestoreLanguage() {
    if (!Translator.Language || !Translator.SetLanguage)
        return;
    const int current = static_cast<int>(Translator.Language());
    const std::string& record = InstallProgram().InstallRecordKey;
    Translator.SetLanguage(static_cast<TBrkwLanguage>(
        record.empty() ? current
                       : ReadRegInteger(TRootKeys::hkLocalMachine, record, "Language", current)));
}

void TCustomInstall::ResumeAfterReboot() {
    // Errors of the resumption end like those of a run: in the exception handler.
    try {
        FInstallationRunning = true;
        InstallProgram().InstallRecordKey = FindInstallRecord(false);
        RestoreLanguage();
        TStringList entries;
        ReadUnfinishedList(entries);
        ClearUnfinishedList();
        for (int i = 0; i < entries.Count(); ++i) {
            const std::string name = GetField(entries[i], 1);
            std::int64_t kind = 0;
            if (!TryStrToInt64(Trim(GetField(entries[i], 2)), kind))
                throw IEInstall("There is an invalid entry for the unfinished install list %s",
                                entries[i]);
            if (kind == 1) {
                DeleteFileW(Widen(name).c_str());
            } else if (kind == 0) {
                const TInstallContainerList& containers = InstallProgram().Containers;
                for (int c = 0; c < containers.Count(); ++c)
                    if (containers.Items(c) != this && SameText(containers.Items(c)->Name(), name))
                        containers.Items(c)->ResumeAfterReboot();
            }
        }
        FinishInstallation();
    } catch (const std::exception& e) {
        HandleException(this, e);
    }
}

// ---- Clean-up of the loading program's files

void TCustomInstall::WriteCleanupBatch() {
    if (!FUseLoadingProgram || HasSwitch(TInstallSwitch::sD) || !HasSwitch(TInstallSwitch::sC))
        return;
    // -c from anywhere else (a user's own folder) removes nothing.
    const std::string program = ThisModuleFileName();
    const std::string dir = ExtractFilePath(program);
    if (!IsLoadersPrivateFolder(dir))
        return;
    bool proceed = true;
    if (OnBeforeCleanup)
        OnBeforeCleanup(this, proceed);
    if (!proceed)
        return;
    for (int i = 0; i < FPresetupFiles->Count(); ++i)
        DeleteFileW(Widen(dir + ExtractFileName((*FPresetupFiles)[i])).c_str());
    if (RunningInLibrary())
        return;

    const std::string batch = ChangeFileExt(CreateTempBatchName(false), ".bat");
    // Short names are plain ASCII: the command processor reads them in any code page.
    const std::string exe = GetShortPath(program);
    const std::string folder = ExcludeTrailingBackslash(GetShortPath(dir));
    const std::string batchDir = IncludeTrailingBackslash(GetShortPath(ExtractFilePath(batch)));
    const std::string self = batchDir + ExtractFileName(batch);
    std::string lines;
    if (GetWindowsVersion() == TWindowsVersion::wvWin95) {
        lines = "ERASE " + exe + "\r\nDELTREE /Y " + folder + "\r\n";
    } else {
        // DELTREE exists only on the Windows 95 family. The batch starts while this program is
        // still ending: it waits (a minute at most) until the program file can be erased.
        lines = "SET /A BWTRIES=0\r\n:WAIT\r\nERASE " + exe + "\r\nIF NOT EXIST " + exe +
                " GOTO GONE\r\nSET /A BWTRIES+=1\r\nIF %BWTRIES% GEQ 60 GOTO GONE\r\nPING -n 2 "
                "127.0.0.1 >NUL\r\nGOTO WAIT\r\n:GONE\r\nRMDIR /S /Q " +
                folder + "\r\n";
    }
    lines += "ERASE " + ChangeFileExt(self, ".PIF") + "\r\nERASE " + self + "\r\n";
    const auto out = TFileStream::Open(batch, TFileMode::fmCreate);
    if (!out || out->Write(lines.data(), static_cast<std::int64_t>(lines.size())) !=
                    static_cast<std::int64_t>(lines.size()))
        throw IEInstall("Cannot write the clean-up batch file %s", batch);
    FCleanupBatch = batch;
    FCleanupBatchPending = true;
}

} // namespace bw
