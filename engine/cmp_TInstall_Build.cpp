// Building the distribution and copying it onto floppies: the author's side of the engine. A build
// (-b) compresses the project's files into files.1, puts this program and its pre-setup files
// into setup.1, copies the loading program as setup.exe and appends both archives to it with the
// extraction info block, so that setup.exe alone carries the whole distribution. A transfer (-f),
// run from that self-extracting setup.exe, copies it onto floppy disks, spanning files.1 over as
// many disks as it needs. Both run before the message loop; their errors end in a message box, or
// in the report file that the author tool names on BUILD.INF's second line.
#include "engine/cmp_TInstall.h"

#include "archive/routines_FileStreams.h"
#include "common/routines_API.h"
#include "common/routines_Finally.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"

#include <cstring>
#include <vector>

namespace bw {

using namespace rtl;

namespace {

constexpr int kBlockSize = 56;
constexpr char kSelfExtracting[] = "SELFEXTRACTING";

void ProcessMessages() {
    if (forms::Application)
        forms::Application->ProcessMessages();
}

// A build or transfer reports its outcome and ends: a failure goes into Report when one is named
// (the author tool reads it and nothing waits for a click), otherwise into a plain message box.
void ShowAndTerminate(const std::string& message, int exitCode, const std::string& report = {}) {
    if (!forms::Application)
        return;
    const auto file = message.empty() || report.empty()
                          ? nullptr
                          : TFileStream::Open(report, TFileMode::fmCreate);
    const std::int64_t size = static_cast<std::int64_t>(message.size());
    const bool reported = file && file->Write(message.data(), size) == size && file->Flush();
    if (!message.empty() && !reported)
        forms::Application->MessageBox(message, forms::Application->Title(), MB_OK);
    forms::Application->ExitCode = exitCode;
    forms::Application->Terminate();
}

// Removes Dir with everything in it; what cannot be removed stays.
void RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Widen(dir + "\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        const std::string name = Narrow(found.cFileName);
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(path);
        else
            DeleteFileW(Widen(path).c_str());
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    RemoveDirectoryW(Widen(dir).c_str());
}

// Moves everything in From into To, replacing files of the same name and merging folders; From
// is removed. With CheckOnly nothing moves: a file whose place a folder takes (or the other way
// round) is refused, so that a distribution is not left half replaced.
void MoveInto(const std::string& from, const std::string& to, bool checkOnly) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Widen(from + "\\*").c_str(), &found);
    struct TSearch {
        HANDLE Handle;
        ~TSearch() {
            if (Handle != INVALID_HANDLE_VALUE)
                FindClose(Handle);
        }
    } closer{search};
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        const std::string name = Narrow(found.cFileName);
        if (name == "." || name == "..")
            continue;
        const std::string source = from + "\\" + name, target = to + "\\" + name;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const DWORD existing = GetFileAttributesW(Widen(target).c_str());
        if (checkOnly) {
            if (existing != INVALID_FILE_ATTRIBUTES &&
                ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder)
                throw IEInstall("Cannot put the built %s into place: %s is in the way", source,
                                target);
            if (folder && existing != INVALID_FILE_ATTRIBUTES)
                MoveInto(source, target, true);
        } else if (folder) {
            ForceDirectories(target);
            MoveInto(source, target, false);
        } else if (!MoveFileExW(Widen(source).c_str(), Widen(target).c_str(),
                                MOVEFILE_REPLACE_EXISTING)) {
            throw IEInstall("Cannot move the built file %s into place as %s (error %d)", source,
                            target, static_cast<int>(GetLastError()));
        }
    }
    if (!checkOnly)
        RemoveDirectoryW(Widen(from).c_str());
}

// A new folder of this build's own inside Dir, on the same disk, so that the finished files can
// be moved into place.
std::string CreateStagingFolder(const std::string& dir) {
    ForceDirectories(dir);
    for (DWORD n = GetTickCount(), attempt = 0; attempt < 1000; ++n, ++attempt) {
        const std::string folder =
            IncludeTrailingBackslash(dir) + "~build" + std::to_string(n % 100000) + ".tmp";
        if (CreateDirectoryW(Widen(folder).c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw IEInstall("Cannot create a folder for the build in %s", dir);
}

void PutInt(std::uint8_t* p, std::int32_t v) {
    std::memcpy(p, &v, 4);
}

std::int32_t GetInt(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Copies Count bytes from Source to Dest in blocks of BlockSize bytes, letting the user interface
// run after each; the number of bytes that arrived. Floppy disks take blocks of 8192 bytes; the
// archives appended to a self-extracting setup.exe go in blocks of a megabyte, since under Wine
// every look at the message queue is a round trip to the server.
constexpr std::int64_t kDiskBlock = 8192, kAppendBlock = 1 << 20;
std::int64_t CopyBytes(TStream& source, TStream& dest, std::int64_t count, std::int64_t blockSize) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(blockSize));
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t want = std::min(blockSize, count - done);
        const std::int64_t read = source.Read(buffer.data(), want);
        const std::int64_t written = read > 0 ? dest.Write(buffer.data(), read) : 0;
        done += written;
        ProcessMessages();
        if (read != want || written != read)
            break;
    }
    return dest.Flush() ? done : -1;
}

// Appends the whole file Path to Exe; the positions of its first and last byte in Exe.
std::pair<std::int32_t, std::int32_t> AppendFile(TStream& exe, const std::string& path,
                                                 const std::string& exePath) {
    const auto source = TFileStream::Open(path, TFileMode::fmOpenRead);
    const std::int64_t first = exe.Position();
    const std::int64_t size = source ? source->Size() : -1;
    if (!source || size < 0 || CopyBytes(*source, exe, size, kAppendBlock) != size)
        throw IEInstall("Cannot create the self-extracting exe because %s could not be loaded "
                        "onto %s",
                        path, exePath);
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(first + size - 1)};
}

// The hourglass while a transfer runs, the normal cursor for questions and at its end.
void SetWaitCursor(bool wait) {
    SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

// Writes the archive that starts at Offset in Source onto the disks in Disk, asking for each
// further disk.
void CopyFilesToDisks(TBrkwCompress& engine, const std::string& source, std::int32_t offset,
                      const std::string& disk) {
    struct TUnhook {
        TBrkwCompress& Engine;
        ~TUnhook() {
            Engine.OnNewDisk = nullptr;
            Engine.OnStatus = nullptr;
        }
    } unhook{engine};
    engine.OnNewDisk = [](TBrkwCompress&, int diskNumber, std::string&) {
        SetWaitCursor(false);
        const std::string question =
            Format(TranslateMessage("Please insert disk %d"), std::int64_t{diskNumber});
        if (forms::Application->MessageBox(question, forms::Application->Title(),
                                           MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            throw IEInstall("Aborted by user");
        SetWaitCursor(true);
    };
    engine.OnStatus = [](TBrkwCompress&, const TlzhFileStats&) { ProcessMessages(); };
    engine.SetOffset(offset);
    engine.SetCompressedFile(source);
    engine.CopyToDisks(disk, "files.1");
}

} // namespace

// ---- The extraction info block

TExtractionInfo ReadExtractionInfo(const std::string& path) {
    const auto exe = TFileStream::Open(path, TFileMode::fmOpenRead);
    std::uint8_t block[kBlockSize];
    // A block without its mark is no extraction info either.
    if (!exe || exe->Size() < kBlockSize || !exe->SetPosition(exe->Size() - kBlockSize) ||
        exe->Read(block, kBlockSize) != kBlockSize || block[0] != sizeof kSelfExtracting - 1 ||
        std::memcmp(block + 1, kSelfExtracting, sizeof kSelfExtracting - 1) != 0)
        throw IEInstall("Could not read the extraction info from the archive file %s when trying "
                        "to find the correct offset into the self extracting file",
                        path);
    return {GetInt(block + 16), GetInt(block + 20), GetInt(block + 24), GetInt(block + 28)};
}

// ---- Building (-b)

void TCustomInstall::BuildFromBuildInf() {
    std::string report;
    try {
        const std::string inf =
            IncludeTrailingBackslash(ExtractFilePath(ThisModuleFileName())) + "BUILD.INF";
        const auto file = TFileStream::Open(inf, TFileMode::fmOpenRead);
        if (!file)
            throw IEInstall("Need to have a BUILD.INF file in this directory with the first line "
                            "specifying the build directory");
        std::string text(static_cast<std::size_t>(std::max<std::int64_t>(file->Size(), 0)), '\0');
        text.resize(static_cast<std::size_t>(std::max<std::int64_t>(
            file->Read(text.data(), static_cast<std::int64_t>(text.size())), 0)));
        TStringList lines;
        lines.SetText(text);
        if (lines.Count() == 0)
            throw IEInstall(
                "Must be 1 line in BUILD.INF. This line should specify the build directory");
        // A second line names the file that receives a failure instead of a message box.
        if (lines.Count() > 1)
            report = Trim(lines[1]);
        // A blank first line builds into the current directory.
        std::string target = ExcludeTrailingBackslash(Trim(lines[0]));
        if (target.empty())
            target = GetCurrentDir();
        // The distribution is built beside its place and moved there only when complete: a
        // failed build leaves nothing that looks like a distribution.
        const std::string staging = CreateStagingFolder(target);
        try {
            BuildDistribution(ThisModuleFileName(), staging, true);
            MoveInto(staging, target, true);
            MoveInto(staging, target, false);
        } catch (...) {
            RemoveTree(staging);
            throw;
        }
        ShowAndTerminate("", 0);
    } catch (const std::exception& e) {
        ShowAndTerminate(e.what(), 1, report);
    }
}

void TCustomInstall::BuildDistribution(const std::string& installProgram,
                                       const std::string& buildDir, bool standAlone) {
    if (standAlone && !FUseLoadingProgram)
        throw IEInstall("Cannot build a stand alone executable if the UseLoadingProgram property "
                        "of the TInstall is set to False");
    if (InstallProgram().InstallFiles.Count() == 0)
        throw IEInstall("The project has no files to install: its distribution would install "
                        "nothing. Add a TInstallFile to the project");
    const std::string dir = buildDir.empty() ? std::string() : IncludeTrailingBackslash(buildDir);
    const std::string setupExe = dir + "setup.exe", setup1 = dir + "setup.1",
                      files1 = dir + "files.1";
    // The files of the build are compressed on every processor ahead of the adds, which come in
    // this order and take the results.
    TBrkwCompress* const shared = SharedBrkwCompress();
    const TFinally ahead([shared] {
        if (shared)
            shared->CompressAhead({});
    });
    if (shared) {
        std::vector<std::string> entries;
        if (FUseLoadingProgram) {
            entries.push_back(installProgram);
            for (int i = 0; i < FPresetupFiles->Count(); ++i)
                entries.push_back((*FPresetupFiles)[i]);
        }
        const TCustomInstallFileList& files = InstallProgram().InstallFiles;
        for (int i = 0; i < files.Count(); ++i)
            entries.push_back(files.Items(i)->SourcePath());
        shared->CompressAhead(entries);
    }
    CopySetupProgram(buildDir, installProgram);

    // files.1 is the engine's archive for the length of the build.
    TCustomPathSpecifier* const savedType = ArchiveFileType();
    const std::string savedFile = ArchiveFile();
    const TFinally restore([this, savedType, savedFile] {
        SetArchiveFileType(savedType);
        SetArchiveFile(savedFile);
    });
    SetArchiveFileType(nullptr);
    SetArchiveFile(files1);

    using O = TCompressOption;
    switch (FDistributeType) {
    case TDistributeType::dtTraditional:
        Compress(
            {O::coGatherArchives, O::coReserved, O::coForceNetFilesLocal, O::coIncludeExcluded});
        break;
    case TDistributeType::dtWeb:
        Compress({O::coGatherArchives, O::coReserved, O::coForceFilesNet, O::coIncludeExcluded});
        WriteRemoteFileList();
        break;
    case TDistributeType::dtTraditionalNet:
        Compress({O::coGatherArchives, O::coReserved, O::coIncludeExcluded});
        WriteRemoteFileList();
        break;
    }
    if (standAlone)
        CreateSelfExtractingExe(setupExe, setup1, files1);
}

void TCustomInstall::CopySetupProgram(const std::string& buildDir,
                                      const std::string& installProgram) {
    if (!FUseLoadingProgram) {
        ForceDirectories(buildDir);
        const std::string target =
            IncludeTrailingBackslash(buildDir) + ExtractFileName(installProgram);
        if (!CopyFileW(Widen(installProgram).c_str(), Widen(target).c_str(), FALSE))
            throw IEInstall("Cannot copy the installation application from %s to %s",
                            installProgram, target);
        return;
    }
    try {
        BuildSetupArchive(buildDir, installProgram);
    } catch (const EbcDiskFull&) {
        throw IEInstall(
            "The disk that you have specified has been determined to be either too full or is "
            "corrupt while trying to copy the SETUP.1 archive file. You should probably clear "
            "all files off of the drive. Minimally, you should leave enough space on the drive "
            "for the SETUP.1 archive file.");
    }
    const std::string toolkit = FindToolkitDirectory(false);
    if (toolkit.empty())
        throw IEInstall("The HKEY_LOCAL_MACHINE | %s key in the registry is either missing or "
                        "points to an invalid Brackwen directory",
                        std::string("\\Software\\Quillmore\\B32V35"));
    const std::string loader = IncludeTrailingBackslash(toolkit) + "BrackwenLoadProgram.exe";
    if (!FileExists(loader))
        throw IEInstall("The loader program %s was not found", loader);
    const std::string setupExe =
        (buildDir.empty() ? std::string() : IncludeTrailingBackslash(buildDir)) + "setup.exe";
    if (!CopyFileW(Widen(loader).c_str(), Widen(setupExe).c_str(), FALSE))
        throw IEInstall("Cannot copy the loading program from %s to %s", loader, setupExe);
}

void TCustomInstall::BuildSetupArchive(const std::string& buildDir,
                                       const std::string& installProgram) {
    if (Trim(installProgram).empty())
        throw IEInstall("Cannot create setup file. Executable is blank");
    if (!FileExists(installProgram))
        throw IEInstall("TInstall: Cannot find the executable file %s", installProgram);
    const std::string setup1 =
        (buildDir.empty() ? std::string() : IncludeTrailingBackslash(buildDir)) + "setup.1";
    // The install program comes first: the loading program starts the first file of setup.1.
    // A fresh archive for it, then each pre-setup file added.
    const auto compress = [&](const std::string& path, TlzhCommand command) {
        TCustomInstallFile file(nullptr); // Net False: its data travel in setup.1
        file.SetFileName(ExtractFileName(path));
        file.SetIncludeFromDir(ExcludeTrailingBackslash(ExtractFilePath(path)));
        file.SetAddToArchive(command);
        file.SetArchiveFileType(nullptr);
        file.SetArchiveFile(setup1);
        file.Compress();
    };
    compress(installProgram, TlzhCommand::lzcOverwrite);
    for (int i = 0; i < FPresetupFiles->Count(); ++i)
        compress((*FPresetupFiles)[i], TlzhCommand::lzcOnlyAdd);
}

// Every install file starts the build as not yet compressed: the remote file list names those
// that this build compressed.
void TCustomInstall::Compress(TCompressOptions options) {
    const TCustomInstallFileList& files = InstallProgram().InstallFiles;
    for (int i = 0; i < files.Count(); ++i)
        files.Items(i)->SetCompressedInThisBuild(false);
    TFileContainer::Compress(options);
}

void TCustomInstall::CreateSelfExtractingExe(const std::string& setupExe, const std::string& setup1,
                                             const std::string& files1) {
    std::uint8_t block[kBlockSize] = {};
    block[0] = sizeof kSelfExtracting - 1;
    std::memcpy(block + 1, kSelfExtracting, sizeof kSelfExtracting - 1);
    const auto exe = TFileStream::Open(setupExe, TFileMode::fmOpenReadWrite);
    if (!exe || exe->Seek(0, TSeekOrigin::soEnd) < 0)
        throw IEInstall("Cannot create the self-extracting exe because %s could not be loaded "
                        "onto %s",
                        setup1, setupExe);
    const auto [setupFirst, setupLast] = AppendFile(*exe, setup1, setupExe);
    PutInt(block + 16, setupFirst);
    PutInt(block + 20, setupLast);
    if (FileExists(files1)) {
        const auto [filesFirst, filesLast] = AppendFile(*exe, files1, setupExe);
        PutInt(block + 24, filesFirst);
        PutInt(block + 28, filesLast);
    }
    if (exe->Write(block, kBlockSize) != kBlockSize || !exe->Flush())
        throw IEInstall("Cannot write the extraction info block onto %s", setupExe);
}

void TCustomInstall::WriteRemoteFileList() {
    const std::string dir =
        IncludeTrailingBackslash(ExtractFilePath(ArchiveFile())) + GetNetDirectory();
    ForceDirectories(dir);
    const std::string path = IncludeTrailingBackslash(dir) + "filelist.lst";
    TMemoryStream list;
    const TCustomInstallFileList& files = InstallProgram().InstallFiles;
    std::int32_t count = 0;
    for (int i = 0; i < files.Count(); ++i)
        count += files.Items(i)->CompressedInThisBuild() ? 1 : 0;
    list.Write(&count, 4);
    for (int i = 0; i < files.Count(); ++i)
        if (files.Items(i)->CompressedInThisBuild())
            files.Items(i)->WriteFileListRecord(list);
    const auto file = TFileStream::Open(path, TFileMode::fmCreate);
    const std::int64_t size = static_cast<std::int64_t>(list.Bytes().size());
    if (!file || file->Write(list.Bytes().data(), size) != size || !file->Flush())
        throw IEInstall("Cannot write the remote file list %s", path);
}

// ---- The floppy transfer (-f)

void TCustomInstall::TransferToFloppies(const std::string& drive) {
    try {
        SetWaitCursor(true);
        ProcessMessages();
        if (!HasSwitch(TInstallSwitch::sE))
            throw IEInstall("Sorry... You can only transfer this installation to floppies through "
                            "the self-extracting file. Usage example: setup.exe *TODISK");
        const std::string source = GetArchivePath();
        const TExtractionInfo info = ReadExtractionInfo(source);
        const std::string disk = IncludeTrailingBackslash(drive);
        {
            ShowStatusMessage("Transferring this installation to floppies. Please wait...");
            const TFinally clearStatus([this] { ClearStatusMessage(); });
            const auto exe = TFileStream::Open(source, TFileMode::fmOpenRead);
            const auto loader = TFileStream::Open(disk + "setup.exe", TFileMode::fmCreate);
            if (!exe || !loader ||
                CopyBytes(*exe, *loader, info.Setup1First, kDiskBlock) != info.Setup1First)
                throw IEInstall("Cannot create setup.exe on the A drive. Probably not enough room");
            const std::int64_t setupSize = std::int64_t{info.Setup1Last} - info.Setup1First + 1;
            const auto setup1 = TFileStream::Open(disk + "setup.1", TFileMode::fmCreate);
            if (!setup1 || !exe->SetPosition(info.Setup1First) ||
                CopyBytes(*exe, *setup1, setupSize, kDiskBlock) != setupSize)
                throw IEInstall("Cannot create setup.1 on the A drive. Probably not enough room");
        }
        // A distribution without project files has no files.1 to span.
        if (info.Files1First != 0)
            CopyFilesToDisks(*SharedBrkwCompress(), source, info.Files1First, disk);
        SetWaitCursor(false);
        ProcessMessages();
        ShowAndTerminate("", 0);
    } catch (const std::exception& e) {
        SetWaitCursor(false);
        ShowAndTerminate(e.what(), 1);
        ProcessMessages();
    }
    // The loading program's copy of this program is no longer needed, whatever the outcome.
    try {
        WriteCleanupBatch();
    } catch (const std::exception& e) {
        if (forms::Application)
            forms::Application->ShowException(e);
    }
}

} // namespace bw
