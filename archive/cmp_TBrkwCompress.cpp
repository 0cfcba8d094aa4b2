#include "archive/cmp_TBrkwCompress.h"

#include "common/exceptions_Brackwen.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bw {

namespace {

// The status record and the format keep 32-bit counts; larger sums wrap as they would there.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

constexpr std::int64_t CompressBlock = 65536; // source reads and compressed output
constexpr std::int64_t InflateInput = 65536;
constexpr std::size_t InflateOutput = 4096;
constexpr std::size_t ExtractWriteBuffer = 65536; // blocks passed on to the system together
constexpr std::int64_t CopyBlock = 8192;          // spanning and plain copies
constexpr int MaxDisk = 255;                      // disk numbers are stored in one byte

[[noreturn]] void CannotCreate(const std::string& path) {
    throw EBrkwCompress(rtl::Format("Cannot create the file %s", path));
}

[[noreturn]] void CannotOpenArchive(const std::string& path) {
    throw EBrkwCompress(rtl::Format("Cannot open the compressed file %s", path));
}

[[noreturn]] void TooLittleSpace() {
    throw EBrkwCompress("There is too little space on this disk to operate");
}

[[noreturn]] void SizeMismatch(const TFileHeader& header) {
    throw EBrkwCompress(rtl::Format("The decompressed file's size does not match with the actual "
                                    "size of the file.  The file is %s",
                                    header.FileName()));
}

// Takes what is written and keeps only the count: checking an archive writes nothing.
class TDiscardStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override {
        FSize += count;
        return count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return FSize; }

private:
    std::int64_t FSize = 0;
};

TBrkwCompress* SharedEngine = nullptr;

} // namespace

// Made once for all the files of one extraction or check.
struct TBrkwCompress::TInflater {
    TDecompressor Zip;
    std::uint8_t Input[InflateInput];
    std::uint8_t Output[InflateOutput];
};

const rtl::TEnumInfo& EnumInfo(TlzhCommand) {
    static const rtl::TEnumInfo info{"TlzhCommand", {"lzcOverwrite", "lzcOnlyAdd"}};
    return info;
}

rtl::TClassInfo& TBrkwCompress::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TBrkwCompress>(
        "TBrkwCompress", rtl::TComponent::StaticClass(), [](rtl::TClassBuilder<TBrkwCompress>& b) {
            b.Property("Abort", &TBrkwCompress::Abort, &TBrkwCompress::SetAbort, false);
            b.PathProperty("CompressedFile", &TBrkwCompress::CompressedFile,
                           &TBrkwCompress::SetCompressedFile, "");
            b.Property("CompressionLevel", &TBrkwCompress::CompressionLevel,
                       &TBrkwCompress::SetCompressionLevel, TCompressionLevel::colMax);
            b.PathProperty("ExtractDirectory", &TBrkwCompress::ExtractDirectory,
                           &TBrkwCompress::SetExtractDirectory, "");
            b.Property("FilesToProcess", &TBrkwCompress::FilesToProcess,
                       &TBrkwCompress::SetFilesToProcess);
            b.Property("Offset", &TBrkwCompress::Offset, &TBrkwCompress::SetOffset, 0);
            b.Property("Overwrite", &TBrkwCompress::Overwrite, &TBrkwCompress::SetOverwrite,
                       TOverwriteType::owAlways);
        });
    return info;
}

TBrkwCompress::TBrkwCompress(rtl::TComponent* owner)
    : rtl::TComponent(owner), FFilesToProcess(std::make_unique<rtl::TStringList>()) {
    FIDs.fill(-1);
}

TBrkwCompress::~TBrkwCompress() = default;

void TBrkwCompress::SetCompressedFile(const std::string& v) {
    if (rtl::SameText(v, FCompressedFile))
        return;
    if (FLoaded && !rtl::SameText(ChangeFileExt(v, ".1"), ChangeFileExt(FCompressedFile, ".1")))
        FLoaded = false;
    FInflateAhead.reset();
    // An archive kept open by the last extraction is not held on to once another is named.
    if (FLastOperation == TLastOperation::loExtracting)
        CloseStreams();
    FAddedSize = -1;
    FCompressedFile = v;
}

void TBrkwCompress::SetFilesToProcess(const rtl::TStrings& v) {
    FFilesToProcess->Clear();
    for (int i = 0; i < v.Count(); ++i)
        if (!rtl::Trim(v[i]).empty())
            FFilesToProcess->Add(v[i]);
}

void TBrkwCompress::Idle() {
    if (!OnIdle)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastIdle < IdleInterval)
        return;
    FLastIdle = now;
    OnIdle();
}

void TBrkwCompress::CheckAbort() {
    if (FAbort)
        throw EbcAborted("Operation aborted by user");
}

void TBrkwCompress::Status() {
    if (OnStatus)
        OnStatus(*this, FStats);
}

void TBrkwCompress::DiskFull(const std::string& file) {
    if (OnFullDisk) {
        OnFullDisk(*this);
        return;
    }
    throw EbcDiskFull(rtl::Format("The disk is full while writing %s", file));
}

std::string TBrkwCompress::ArchiveOrigin() const {
    if (FServer.empty())
        return FCompressedFile;
    return rtl::Format("%s, downloaded from the server %s", FCompressedFile, FServer);
}

void TBrkwCompress::CorruptHeaders() const {
    throw EBrkwCompress(rtl::Format("Could not read the file headers for the compressed file %s. "
                                    "The Archive file could possible be corrupt",
                                    ArchiveOrigin()));
}

void TBrkwCompress::InitTotals() {
    std::int64_t uncompressed = 0, compressed = 0;
    for (int i = 0; i < FHeaders.Count(); ++i) {
        uncompressed += FHeaders.FileHeaders(i).UncompressedSize();
        compressed += FHeaders.FileHeaders(i).CompressedSize();
    }
    FStats.TotalBytesDone = 0;
    FStats.TotalPercent = 0;
    FStats.FileDone = false;
    FStats.TotalUncompressed = Wrap(uncompressed);
    FStats.TotalCompressed = Wrap(compressed);
    FStats.TotalRatio = Percent(FStats.TotalCompressed, FStats.TotalUncompressed);
}

void TBrkwCompress::StartFile(const TFileHeader& header) {
    FStats.FilePercent = 0;
    FStats.FileBytesDone = 0;
    FStats.FileDone = false;
    header.FillStats(FStats);
}

void TBrkwCompress::CloseStreams() {
    FSource.reset();
    FDest.reset();
    FInflater.reset();
    FInflateAhead.reset();
    FLastExtracted = -1;
}

template <class Body> void TBrkwCompress::RunGuarded(Body body) {
    try {
        body();
    } catch (const EbcAborted&) {
        if (OnAborted)
            OnAborted(*this);
    } catch (const rtl::EAbort&) {
    } catch (...) {
        FAbort = true;
        throw;
    }
}

// Adding.

void TBrkwCompress::CompressAhead(const std::vector<std::string>& entries) {
    FAhead.reset();
    if (entries.empty())
        return;
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const std::string& entry : entries)
        paths.push_back(EntryPath(entry));
    FAhead = std::make_unique<TCompressAhead>(paths, FCompressionLevel);
}

void TBrkwCompress::AddFiles(TlzhCommand command, int fileID) {
    FAbort = false;
    FLastOperation = TLastOperation::loAdding;
    FHeaders.SetSpanned(false);
    FOffset = 0;
    CloseStreams();
    const std::int64_t addedSize = FAddedSize;
    FAddedSize = -1;
    std::unique_ptr<TFileStream> archive;
    std::string temp;
    const auto cleanUp = [&] {
        CloseStreams();
        if (!temp.empty())
            RemoveFile(temp);
        FLoaded = false;
        archive.reset();
        FFilesToProcess->Clear();
    };
    try {
        RunGuarded([&] {
            if (!ExtractFilePath(FCompressedFile).empty())
                ForceDirectories(ExtractFilePath(FCompressedFile));
            const bool append = command == TlzhCommand::lzcOnlyAdd && FileExists(FCompressedFile);
            archive = TFileStream::Open(FCompressedFile,
                                        append ? TFileMode::fmOpenReadWrite : TFileMode::fmCreate);
            if (!archive)
                CannotCreate(FCompressedFile);
            // A build appends file after file to one archive: instead of reading every header
            // again each time, the headers of the last add serve while the archive is as that
            // add left it.
            if (append && addedSize >= 0 && archive->Size() == addedSize)
                FHeaders.MarkRead();
            else if (append)
                FHeaders.ReadFrom(*archive, 0);
            // The headers of a spanned archive stand before its data: new ones would overwrite it.
            if (FHeaders.Spanned())
                throw EBrkwCompress(rtl::Format("Cannot add files to the spanned archive %s: only "
                                                "a single-file archive can take more files",
                                                FCompressedFile));
            const int kept = append ? FHeaders.Count() : 0;
            const std::int64_t keptSize = append ? archive->Size() : 0;
            bool written = false;
            try {
                FHeaders.AddFromList(*FFilesToProcess, append);
                RefuseClashes(kept, fileID);
                written = true;
                FHeaders.WriteTo(*archive);
                archive->Seek(0, TSeekOrigin::soEnd);
                AddHeaders(*archive, fileID, temp);
            } catch (...) {
                // The list keeps only what the archive holds, and an archive appended to is
                // put back as it was.
                FHeaders.Truncate(kept);
                if (append && written && archive->SetPosition(keptSize) && archive->Truncate())
                    FHeaders.WriteTo(*archive);
                throw;
            }
            if (!FAbort)
                FAddedSize = archive->Size();
        });
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TBrkwCompress::RefuseClashes(int from, int fileID) {
    for (int i = from; i < FHeaders.Count(); ++i) {
        TFileHeader& header = FHeaders.FileHeaders(i);
        header.SetFileID(fileID);
        if (FHeaders.IndexOfName(header.SourcePath(), fileID) != i)
            throw EBrkwCompress(rtl::Format(
                "Cannot add the file %s to the archive %s: another file there is stored under the "
                "same name (%s) and FileID (%d), so the two could not be told apart",
                header.SourcePath(), FCompressedFile, header.FileName(), fileID));
    }
}

// Compresses the files of the headers not read from Archive and writes them at its end.
void TBrkwCompress::AddHeaders(TFileStream& archive, int fileID, std::string& temp) {
    InitTotals();
    FStats.TotalCompressed = 0;
    for (int i = 0; i < FHeaders.Count(); ++i) {
        TFileHeader& header = FHeaders.FileHeaders(i);
        if (header.WasRead())
            continue;
        StartFile(header);
        FStats.CompressedSize = 0;
        if (OnBeforeAdding)
            OnBeforeAdding(*this, FStats);
        // The file's zlib stream: made ahead by another thread, or made now into the
        // temporary file.
        std::vector<std::uint8_t> ahead;
        const bool madeAhead = FAhead && FAhead->Take(header.SourcePath(), FCompressionLevel,
                                                      header.UncompressedSize(), header.FileDate(),
                                                      ahead, [this] { AddStatus(0, 0); });
        if (!madeAhead) {
            FSource = TFileStream::Open(header.SourcePath(), TFileMode::fmOpenRead);
            if (!FSource)
                RaiseCannotOpenFile(header.SourcePath());
            // One temporary file serves every file of the call: making and deleting a
            // file costs milliseconds under Wine, emptying one costs microseconds.
            if (!FDest) {
                temp = TempFileName("bat");
                FDest = temp.empty() ? nullptr : TFileStream::Open(temp, TFileMode::fmCreate);
                if (!FDest)
                    CannotCreate(temp);
            } else if (!FDest->SetPosition(0) || !FDest->Truncate()) {
                CannotCreate(temp);
            }
            CompressOne();
            FDest->SetPosition(0);
        }
        const auto compressedSize =
            madeAhead ? static_cast<std::int64_t>(ahead.size()) : FDest->Size();
        FStats.CompressionRatio = Percent(compressedSize, FStats.UncompressedSize);
        FStats.FileDone = true;
        AddStatus(FStats.UncompressedSize, compressedSize);
        FStats.FileDone = false;

        // The header goes first with its data still unknown, then the data, then the
        // header again in place.
        const std::int64_t at = archive.Position();
        if (at + TFileHeader::RecordSize + compressedSize > MaxArchiveSize)
            throw EBrkwCompress(
                rtl::Format("Cannot add the file %s: the archive %s would grow to 2 GiB or more, "
                            "and an archive holds only files and positions below 2 GiB "
                            "(2147483648 bytes)",
                            header.SourcePath(), FCompressedFile));
        header.WriteTo(archive);
        header.SetDataStart(Wrap(archive.Position()));
        if (!madeAhead)
            CopyIntoArchive(archive, *FDest);
        else if (archive.Write(ahead.data(), compressedSize) != compressedSize)
            DiskFull(FCompressedFile);
        FStats.TotalCompressed = Wrap(FStats.TotalCompressed + compressedSize);
        const std::int64_t end = archive.Position();
        header.SetEndPosition(Wrap(end - 1));
        header.SetNextHeader(Wrap(end));
        header.SetCompressedSize(FStats.CompressedSize);
        if (fileID >= 0 && fileID <= MaxFileID)
            FIDs[static_cast<std::size_t>(fileID)] = i;
        archive.SetPosition(at);
        header.WriteTo(archive);
        archive.SetPosition(end);
        if (OnAfterAdding)
            OnAfterAdding(*this, FStats);
        FSource.reset();
    }
}

void TBrkwCompress::CompressOne() {
    TCompressionStream zip(FCompressionLevel, *FDest);
    zip.OnProgress = [this](TCustomZlibStream&) {
        AddStatus(FSource->Position(), FDest ? FDest->Size() : -1);
    };
    CompressAll(*FSource, zip);
}

void TBrkwCompress::CopyIntoArchive(TStream& archive, TStream& temp) {
    std::vector<std::uint8_t> buffer(CompressBlock);
    for (std::int64_t n; (n = temp.Read(buffer.data(), CompressBlock)) > 0;)
        if (archive.Write(buffer.data(), n) != n) {
            DiskFull(FCompressedFile);
            return;
        }
}

void TBrkwCompress::AddStatus(std::int64_t read, std::int64_t compressed) {
    CheckAbort();
    Idle();
    if (compressed < 0)
        throw EBrkwCompress("AddStatus has Nil DestFile");
    FStats.TotalBytesDone = Wrap(FStats.TotalBytesDone + read - FStats.FileBytesDone);
    FStats.FileBytesDone = Wrap(read);
    FStats.CompressedSize = Wrap(compressed);
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.UncompressedSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalUncompressed);
    Status();
}

// Extracting.

// ExtractDirectory + the file-name part of DestFileName. Only the name part of a stored path is
// ever used, so that no archive can write outside the directory; "." and ".." name no file, and
// a device's name no file either.
std::string TBrkwCompress::Destination() {
    FDestFileName = ExtractFileName(FDestFileName);
    const std::string dest = IncludeTrailingPathDelimiter(FExtractDirectory) + FDestFileName;
    if (rtl::Trim(FDestFileName).empty() || FDestFileName == "." || FDestFileName == ".." ||
        !DeviceSegment(FDestFileName).empty())
        CannotCreate(dest);
    return dest;
}

void TBrkwCompress::ExtractFiles(std::optional<std::int32_t> fileID) {
    FAbort = false;
    FLastOperation = TLastOperation::loExtracting;
    // An install extracts its files one call at a time, and opening the archive costs a good part
    // of a small file's time under Wine: after a call that went well the archive stays open for
    // the next one (ExtractOne reopens it when another file is asked for). A spanned archive is
    // closed, since its disk may be changed before the next call.
    FDest.reset();
    const auto cleanUp = [&](bool keepArchive) {
        if (keepArchive && !FHeaders.Spanned())
            FDest.reset();
        else
            CloseStreams();
        FFilesToProcess->Clear();
        FDestFileName.clear();
        FNewFilesInPlace = false;
    };
    try {
        RunGuarded([&] {
            if (!FLoaded)
                LoadHeaders();
            FCurrentDisk = 0;
            InitTotals();
            for (int e = 0; e < FFilesToProcess->Count(); ++e) {
                const std::string entry = (*FFilesToProcess)[e];
                FSkipFile = false;
                const int index = FHeaders.IndexOfName(entry, fileID);
                if (index < 0)
                    throw EBrkwCompress(rtl::Format(
                        "The file <%s> was not found in the archive <%s>", entry, FCompressedFile));
                const TFileHeader& header = FHeaders.FileHeaders(index);
                RefuseUnextractable(header);
                StartFile(header);
                if (rtl::Trim(FDestFileName).empty())
                    FDestFileName = ExtractFileName(header.FileName());
                if (OnBeforeExtracting)
                    OnBeforeExtracting(*this, FStats);
                std::string dest = Destination();
                bool extract = true;
                // Under Wine, asking for a file that is not there costs as much as creating it
                // (the folder is searched): asked only when the answer can matter.
                if ((FOverwrite != TOverwriteType::owAlways || OnReplace) && FileExists(dest)) {
                    const TNewerResult newer = TVersionResource::IsFileNewer(
                        header.FileVersion(), dest, FOverwrite, header.FileDate());
                    if (newer == TNewerResult::nrError)
                        throw EBrkwCompress("Error comparing file versions in TBrkwCompress");
                    extract = newer == TNewerResult::nrNewer;
                    if (extract && OnReplace) {
                        OnReplace(*this, FStats);
                        dest = Destination();
                    }
                }
                if (!extract || FSkipFile) {
                    FStats.FileDone = true;
                    Status();
                } else {
                    // Written under a temporary name beside the destination, which it takes
                    // (replacing a file there) only when complete: a failed, cancelled or killed
                    // extraction never leaves a partial file under the destination's name, and
                    // an existing file as it was. The rename goes by the open handle: one
                    // request more per file. A new file in place when the caller asked, and a
                    // failed or cancelled one is removed all the same.
                    if (FNewFilesInPlace)
                        FDest = TFileStream::Open(dest, TFileMode::fmCreateNew);
                    if (!FDest)
                        FDest = CreateBeside(dest);
                    try {
                        FDest->SetWriteBuffer(ExtractWriteBuffer);
                        ExtractOne(header, *FDest, dest, index);
                        if (!FDest->SetDate(header.FileDate()))
                            throw EBrkwCompress(rtl::Format(
                                "Cannot set the date of the file just extracted: %s", dest));
                        if (FDest->FileName() != dest && !FDest->Rename(dest))
                            CannotCreate(dest);
                    } catch (...) {
                        const std::string written = FDest->FileName();
                        FDest.reset();
                        RemoveFile(written);
                        throw;
                    }
                    FDest.reset();
                }
                FDestFileName.clear();
            }
        });
    } catch (...) {
        cleanUp(false);
        throw;
    }
    cleanUp(true);
}

void TBrkwCompress::RefuseUnextractable(const TFileHeader& header) {
    const std::string device = DeviceSegment(header.FileName());
    if (!device.empty())
        throw EBrkwCompress(rtl::Format("Cannot extract %s from the archive %s: %s is the name of "
                                        "a device, not of a file",
                                        header.FileName(), FCompressedFile, device));
    if (!IsFileDate(header.FileDate()))
        throw EBrkwCompress(rtl::Format("Cannot extract %s from the archive %s: its stored date "
                                        "is not one a file can have",
                                        header.FileName(), FCompressedFile));
}

// A new file in the folder of Dest under a name no file has. The folder is made when the file
// cannot be created without it, not looked for with every file.
std::unique_ptr<TFileStream> TBrkwCompress::CreateBeside(const std::string& dest) {
    const std::string dir = ExtractFilePath(dest);
    bool folderMade = dir.empty();
    for (int tries = 0; tries < 1000;) {
        char name[20];
        std::snprintf(name, sizeof name, "~bw%08x.tmp", ++FTempNumber);
        const std::string temp = dir + name;
        if (auto file = TFileStream::Open(temp, TFileMode::fmCreateNew))
            return file;
        if (FileExists(temp)) {
            ++tries; // left by an extraction that was cut short
        } else if (!folderMade) {
            ForceDirectories(dir);
            folderMade = true;
            --FTempNumber;
        } else {
            break;
        }
    }
    CannotCreate(dest);
}

// Inflates the data of Header into Dest, closes the file's progress and checks its size. Damaged
// data is named with the file and the archive (zlib itself says only "error").
void TBrkwCompress::ExtractOne(const TFileHeader& header, TStream& dest,
                               const std::string& destName, int index) {
    try {
        ExtractData(header, dest, destName, index);
    } catch (const EZlibError& e) {
        throw EBrkwCompress(
            rtl::Format("%s: the compressed data of %s in the archive %s is damaged", e.Message(),
                        header.FileName(), ArchiveOrigin()));
    }
}

void TBrkwCompress::ExtractData(const TFileHeader& header, TStream& dest,
                                const std::string& destName, int index) {
    bool whole = true;
    std::vector<std::uint8_t> inflated;
    if (InflatedAhead(index, inflated)) {
        for (std::size_t at = 0; at < inflated.size(); at += InflateOutput) {
            const std::size_t n = std::min(InflateOutput, inflated.size() - at);
            WriteBlock(header, dest, destName, inflated.data() + at, n, whole);
        }
        FlushDest(dest, destName, whole);
    } else {
        const int disk = std::max<int>(1, header.FirstDisk());
        // The files of one call mostly lie in one disk file: it stays open from file to file,
        // as opening costs a good part of a small file's time under Wine.
        if (!FSource ||
            FSource->FileName() !=
                (FHeaders.Spanned() ? DiskFileName(FCompressedFile, disk) : FCompressedFile))
            OpenDiskFile(FSource, disk, TFileMode::fmOpenRead, FCompressedFile);
        FCurrentDisk = header.FirstDisk();
        FSourcePosition = std::int64_t{FOffset} + header.DataStart();
        if (!FSource->SetPosition(FSourcePosition))
            ZlibError();
        whole = InflateOne(header, dest, destName);
    }
    FStats.FileDone = true;
    Status();
    // The file's own size too: a disk-full handler that let the extraction go on leaves it
    // short. Only a short write can have, so only then is the size asked.
    if (FStats.FileBytesDone != header.UncompressedSize() ||
        (!whole && dest.Size() != header.UncompressedSize()))
        SizeMismatch(header);
}

// The file's data must be exactly one zlib stream: data that ends before the stream does, or
// bytes after its end, are refused, and no input can keep the loop from ending.
bool TBrkwCompress::InflateOne(const TFileHeader& header, TStream& dest,
                               const std::string& destName) {
    if (header.LastDisk() < FCurrentDisk)
        ZlibError();
    if (FInflater)
        FInflater->Zip.Reset();
    else
        FInflater = std::make_unique<TInflater>();
    TDecompressor& zip = FInflater->Zip;
    std::uint8_t* const input = FInflater->Input;
    std::uint8_t* const output = FInflater->Output;
    bool ended = false, whole = true;
    for (;;) {
        std::size_t produced = 0;
        bool diskDone = false;
        while (produced < InflateOutput && !ended) {
            if (zip.InputLeft() == 0) {
                const std::int64_t n = ReadPiece(header, input, InflateInput);
                if (n == 0) {
                    diskDone = true;
                    break;
                }
                zip.SetInput(input, static_cast<std::size_t>(n));
            }
            ended = zip.Inflate(output, InflateOutput, produced);
        }
        WriteBlock(header, dest, destName, output, produced, whole);
        if (ended) {
            FlushDest(dest, destName, whole);
            if (zip.InputLeft() > 0 || ReadPiece(header, input, 1) > 0 ||
                FCurrentDisk < header.LastDisk())
                ZlibError();
            return whole;
        }
        if (diskDone) {
            if (FCurrentDisk >= header.LastDisk())
                ZlibError();
            ++FCurrentDisk;
            OpenDiskFile(FSource, FCurrentDisk, TFileMode::fmOpenRead, FCompressedFile);
            FSourcePosition = 0;
        }
    }
}

// Writes N inflated bytes of Header's file to Dest and reports them; the user's cancel and the
// user interface come first. A short write sets Whole to false.
void TBrkwCompress::WriteBlock(const TFileHeader& header, TStream& dest,
                               const std::string& destName, const std::uint8_t* data,
                               std::size_t size, bool& whole) {
    CheckAbort();
    Idle();
    if (size == 0)
        return;
    const auto n = static_cast<std::int64_t>(size);
    if (dest.Write(data, n) != n) {
        whole = false;
        DiskFull(destName);
    }
    // Output beyond the stored size is refused at once, not after it filled the disk.
    if (std::int64_t{FStats.FileBytesDone} + n > header.UncompressedSize())
        SizeMismatch(header);
    FStats.FileBytesDone = Wrap(FStats.FileBytesDone + n);
    FStats.TotalBytesDone = Wrap(FStats.TotalBytesDone + n);
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.UncompressedSize);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalUncompressed);
    Status();
}

void TBrkwCompress::FlushDest(TStream& dest, const std::string& destName, bool& whole) {
    if (!dest.Flush()) {
        whole = false;
        DiskFull(destName);
    }
}

// Extractions one call at a time in the archive's order (an install's files) from an archive that
// is not spanned: from the second in a row on, the files after the current one are inflated
// ahead on another thread. The bytes of the file Index when they were.
bool TBrkwCompress::InflatedAhead(int index, std::vector<std::uint8_t>& data) {
    if (index < 0 || FHeaders.Spanned())
        return false;
    const bool sequential = FLastExtracted >= 0 && index == FLastExtracted + 1;
    FLastExtracted = index;
    if (FInflateAhead && FInflateAhead->Take(index, data, [this] {
            CheckAbort();
            Idle();
        }))
        return true;
    if (sequential && index + 1 < FHeaders.Count() &&
        (!FInflateAhead || !FInflateAhead->Covers(index + 1))) {
        std::vector<TInflateAhead::TPiece> pieces;
        for (int i = index + 1; i < FHeaders.Count(); ++i) {
            const TFileHeader& next = FHeaders.FileHeaders(i);
            pieces.push_back({i, std::int64_t{FOffset} + next.DataStart(),
                              std::int64_t{next.EndPosition()} - next.DataStart() + 1,
                              next.UncompressedSize()});
        }
        FInflateAhead = std::make_unique<TInflateAhead>(FCompressedFile, std::move(pieces));
    }
    return false;
}

// The next piece of the file's data on the current disk: to the end of the disk file, or on the
// last disk up to and including the byte at EndPosition.
std::int64_t TBrkwCompress::ReadPiece(const TFileHeader& header, std::uint8_t* buffer,
                                      std::int64_t size) {
    if (FCurrentDisk == header.LastDisk()) {
        const std::int64_t end = std::int64_t{FOffset} + header.EndPosition();
        if (FSourcePosition > end)
            return 0;
        size = std::min(size, end - FSourcePosition + 1);
    }
    const std::int64_t n = FSource->Read(buffer, size);
    FSourcePosition += n;
    return n;
}

void TBrkwCompress::CheckFile(int index) {
    FAbort = false;
    CloseStreams();
    try {
        if (!FLoaded)
            LoadHeaders();
        const TFileHeader& header = FHeaders.FileHeaders(index);
        RefuseUnextractable(header);
        // The name an extraction under the stored name would write.
        FDestFileName = header.FileName();
        Destination();
        FDestFileName.clear();
        InitTotals();
        StartFile(header);
        TDiscardStream discard;
        ExtractOne(header, discard, header.FileName());
    } catch (...) {
        CloseStreams();
        FDestFileName.clear();
        throw;
    }
    CloseStreams();
}

void TBrkwCompress::OpenDiskFile(std::unique_ptr<TFileStream>& stream, int disk, TFileMode mode,
                                 std::string& fileName) {
    stream.reset();
    // Only disks that are read: a disk written while spanning is never taken from elsewhere.
    const bool reading = mode == TFileMode::fmOpenRead;
    if (FHeaders.Spanned()) {
        fileName = DiskFileName(fileName, disk);
        // Each file of an installation names the archive's first disk again; the disks the
        // user pointed at for the file before are not asked for once more.
        const std::string there = FDiskFolder + ExtractFileName(fileName);
        if (reading && !FDiskFolder.empty() && !FileExists(fileName) && FileExists(there))
            fileName = there;
    }
    for (int asked = 0;; ++asked) {
        if (FileExists(fileName)) {
            stream = TFileStream::Open(fileName, mode);
            if (!stream)
                CannotOpenArchive(fileName);
            if (reading)
                FDiskFolder = ExtractFilePath(fileName);
            return;
        }
        if (!OnNewDisk)
            throw EBrkwCompress(rtl::Format("Could not open the correct disk file %d", disk));
        if (asked == 4)
            CannotOpenArchive(fileName);
        std::string path = ExcludeTrailingPathDelimiter(ExtractFilePath(fileName));
        OnNewDisk(*this, disk, path);
        fileName = IncludeTrailingPathDelimiter(path) + ExtractFileName(fileName);
    }
}

// Spanning.

void TBrkwCompress::CopyToDisks(const std::string& destPath, const std::string& fileName) {
    FAbort = false;
    try {
        try {
            if (!FLoaded)
                LoadHeaders();
            FCurrentDisk = 1;
            FAddedSize = -1;
            FHeaders.SetSpanned(true);
            InitTotals();
            // Only read: the archive may lie on a read-only medium.
            FSource = TFileStream::Open(FCompressedFile, TFileMode::fmOpenRead);
            if (!FSource)
                CannotOpenArchive(FCompressedFile);
            std::string path = destPath;
            std::string diskName = IncludeTrailingPathDelimiter(path) + ExtractFileName(fileName);
            FDest = CreateDisk(diskName);
            FHeaders.WriteTo(*FDest);
            for (int i = 0; i < FHeaders.Count(); ++i) {
                TFileHeader& header = FHeaders.FileHeaders(i);
                StartFile(header);
                if (!FSource->SetPosition(std::int64_t{header.DataStart()} + FOffset))
                    CorruptHeaders();
                header.SetDataStart(Wrap(FDest->Position()));
                header.SetFirstDisk(static_cast<std::uint8_t>(FCurrentDisk));
                while (CopyChunk(header, path, fileName) > 0) {
                }
                header.SetEndPosition(Wrap(FDest->Position() - 1));
                header.SetLastDisk(static_cast<std::uint8_t>(FCurrentDisk));
            }
            // Disk 1 again (the user may have to insert it), for the final positions.
            diskName = FDest->FileName();
            OpenDiskFile(FDest, 1, TFileMode::fmOpenReadWrite, diskName);
            FHeaders.WriteTo(*FDest);
        } catch (const EbcAborted&) {
            if (OnAborted)
                OnAborted(*this);
        } catch (...) {
            FAbort = true;
            throw;
        }
    } catch (...) {
        CloseStreams();
        FLoaded = false;
        throw;
    }
    CloseStreams();
    // The list in memory now describes the disks, not CompressedFile.
    FLoaded = false;
}

std::unique_ptr<TFileStream> TBrkwCompress::CreateDisk(const std::string& path) {
    // Created anew, the archive itself would be emptied before it was copied.
    if (SameFile(path, FCompressedFile))
        throw EBrkwCompress(rtl::Format("Cannot write the disk file %s: it is the archive %s "
                                        "itself, which must be spanned onto other files",
                                        path, FCompressedFile));
    auto disk = TFileStream::Open(path, TFileMode::fmCreate);
    if (!disk)
        CannotCreate(path);
    disk->SetCapacity(FDiskSize);
    return disk;
}

std::int64_t TBrkwCompress::CopyChunk(const TFileHeader& header, std::string& destPath,
                                      const std::string& fileName) {
    CheckAbort();
    const std::int64_t end = std::int64_t{header.EndPosition()} + FOffset;
    const std::int64_t position = FSource->Position();
    if (position > end)
        return 0;
    std::uint8_t buffer[CopyBlock];
    const std::int64_t want = std::min(CopyBlock, end - position + 1);
    const std::int64_t got = FSource->Read(buffer, want);
    // The header promised these bytes: a source that ends early is a damaged archive.
    if (got != want)
        CorruptHeaders();
    Idle();
    const std::int64_t written = FDest->Write(buffer, got);
    if (written < got) {
        FDest.reset();
        ++FCurrentDisk;
        if (!OnNewDisk)
            throw EBrkwCompress("There was no event handler for the OnNewDisk event, therefore no "
                                "new disk could be inserted");
        if (FCurrentDisk > MaxDisk)
            TooLittleSpace();
        OnNewDisk(*this, FCurrentDisk, destPath);
        const std::string diskName = IncludeTrailingPathDelimiter(destPath) +
                                     DiskFileName(ExtractFileName(fileName), FCurrentDisk);
        FDest = CreateDisk(diskName);
        if (FDest->Write(buffer + written, got - written) < got - written)
            TooLittleSpace();
    }
    FStats.FileBytesDone = Wrap(FStats.FileBytesDone + got);
    FStats.FilePercent = Percent(FStats.FileBytesDone, FStats.CompressedSize);
    FStats.TotalBytesDone = Wrap(FStats.TotalBytesDone + got);
    FStats.TotalPercent = Percent(FStats.TotalBytesDone, FStats.TotalCompressed);
    Status();
    return got;
}

// Plain copies.

void TBrkwCompress::CopyUncompressed(const std::string& source, const std::string& dest) {
    FAbort = false;
    FOffset = 0;
    FExtractDirectory = ExtractFilePath(dest);
    FDestFileName = ExtractFileName(dest);
    TlzhFileStats stats;
    std::string target = dest;
    bool copy = true;
    if (FileExists(target)) {
        const TNewerResult newer = TVersionResource::IsFileNewerByName(source, target, FOverwrite);
        if (newer == TNewerResult::nrError)
            throw EBrkwCompress("Error comparing file versions in TBrkwCompress");
        copy = newer == TNewerResult::nrNewer;
        if (copy && OnReplace) {
            OnReplace(*this, stats);
            target = Destination();
        }
    }
    if (FSkipFile || !copy)
        return;
    stats = TlzhFileStats{};
    stats.FileName = source;
    const auto in = TFileStream::Open(source, TFileMode::fmOpenRead);
    if (!in)
        RaiseCannotOpenFile(source);
    rtl::TDateTime date;
    const bool dated = in->GetDate(date);
    stats.UncompressedSize = Wrap(in->Size());
    const auto out = TFileStream::Open(target, TFileMode::fmCreate);
    if (!out)
        CannotCreate(target);
    const auto report = [&] {
        if (OnStatus)
            OnStatus(*this, stats);
    };
    std::uint8_t buffer[CopyBlock];
    for (;;) {
        if (FAbort)
            return;
        const std::int64_t n = in->Read(buffer, CopyBlock);
        if (out->Write(buffer, n) != n)
            DiskFull(target);
        stats.FileBytesDone = Wrap(stats.FileBytesDone + n);
        stats.TotalBytesDone = Wrap(stats.TotalBytesDone + n);
        stats.FilePercent = stats.TotalPercent =
            Percent(stats.FileBytesDone, stats.UncompressedSize);
        report();
        Idle();
        if (n < CopyBlock) {
            if (dated)
                out->SetDate(date);
            stats.FileDone = true;
            report();
            return;
        }
    }
}

// Listing.

void TBrkwCompress::LoadHeaders() {
    FInflateAhead.reset();
    const auto file = FileExists(FCompressedFile)
                          ? TFileStream::Open(FCompressedFile, TFileMode::fmOpenRead)
                          : nullptr;
    if (!file)
        CannotOpenArchive(FCompressedFile);
    FLoaded = false;
    FAddedSize = -1;
    FIDs.fill(-1);
    try {
        FHeaders.ReadFrom(*file, FOffset);
    } catch (const rtl::Exception&) {
        FHeaders.Clear();
        CorruptHeaders();
    }
    for (int i = 0; i < FHeaders.Count(); ++i) {
        const std::int32_t id = FHeaders.FileHeaders(i).FileID();
        if (id >= 0 && id <= MaxFileID)
            FIDs[static_cast<std::size_t>(id)] = i;
    }
    FLoaded = true;
}

int TBrkwCompress::FileCount() {
    if (!FLoaded && FLastOperation != TLastOperation::loAdding)
        LoadHeaders();
    return FHeaders.Count();
}

void TBrkwCompress::GetFileStats(int index, TlzhFileStats& stats) {
    if (index < 0 || index >= FileCount())
        throw EBrkwCompress(
            rtl::Format("Tried to access the %dth file. This file is not defined", index));
    InitTotals();
    StartFile(FHeaders.FileHeaders(index));
    stats = FStats;
}

int TBrkwCompress::IndexOfFileID(int fileID) {
    if (!FLoaded)
        LoadHeaders();
    return fileID >= 0 && fileID <= MaxFileID ? FIDs[static_cast<std::size_t>(fileID)] : -1;
}

void RegisterArchiveClasses() {
    rtl::RegisterClassInfo(TBrkwCompress::StaticClass());
    rtl::RegisterClassInfo(TVersionResource::StaticClass());
}

void CreateSharedBrkwCompress() {
    if (!SharedEngine)
        SharedEngine = new TBrkwCompress(nullptr);
}

void FreeSharedBrkwCompress() {
    delete SharedEngine;
    SharedEngine = nullptr;
}

TBrkwCompress* SharedBrkwCompress() {
    return SharedEngine;
}

} // namespace bw
