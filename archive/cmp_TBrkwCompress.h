// The archive engine: adds files to an archive, extracts them under an overwrite rule, copies an
// archive onto numbered disk files (spanning) and copies single files uncompressed, reporting
// every step through events. It runs on the user-interface thread: its long loops call OnIdle
// between blocks so that a Cancel button can set Abort, which stops the operation at its next
// block. The program keeps one shared engine (SharedBrkwCompress).
#pragma once

#include "archive/cmp_TFileHeaders.h"
#include "archive/cmp_TVersion.h"
#include "archive/routines_BareBonesCompression.h"
#include "archive/routines_CompressAhead.h"
#include "archive/routines_InflateAhead.h"
#include "rtl/ClassBuilder.h"

#include <array>
#include <chrono>
#include <functional>
#include <optional>

namespace bw {

// How an add treats an existing archive: start anew, or append to it.
enum class TlzhCommand { lzcOverwrite, lzcOnlyAdd };

class TBrkwCompress : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TBrkwCompress(rtl::TComponent* owner);
    ~TBrkwCompress() override;

    using TNotifyEvent = std::function<void(TBrkwCompress& sender)>;
    // FileStats is valid only during the call.
    using TlzhFileStatsEvent = std::function<void(TBrkwCompress& sender, const TlzhFileStats&)>;
    // Path: the directory in which the disk file is looked for or written; the handler may
    // change it.
    using TlzhNewDiskEvent =
        std::function<void(TBrkwCompress& sender, int diskNumber, std::string& path)>;

    // Published properties.
    // Cleared by every operation at its start; set to stop the running one.
    bool Abort() const { return FAbort; }
    void SetAbort(bool v) { FAbort = v; }
    // The archive; of a spanned archive, any of its disk files. Moving between the disk files of
    // one archive keeps the loaded headers; naming another archive drops them.
    const std::string& CompressedFile() const { return FCompressedFile; }
    void SetCompressedFile(const std::string& v);
    TCompressionLevel CompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(TCompressionLevel v) { FCompressionLevel = v; }
    const std::string& ExtractDirectory() const { return FExtractDirectory; }
    void SetExtractDirectory(const std::string& v) { FExtractDirectory = v; }
    // Entries to add or extract: the first ";"-separated field is the path; blank entries are
    // dropped when the list is set.
    rtl::TStrings* FilesToProcess() const { return FFilesToProcess.get(); }
    void SetFilesToProcess(const rtl::TStrings& v);
    // Position of the archive inside CompressedFile.
    std::int32_t Offset() const { return FOffset; }
    void SetOffset(std::int32_t v) {
        FOffset = v;
        FInflateAhead.reset();
    }
    TOverwriteType Overwrite() const { return FOverwrite; }
    void SetOverwrite(TOverwriteType v) { FOverwrite = v; }

    // Events.
    TNotifyEvent OnAborted;                // after an operation stopped by Abort
    TlzhFileStatsEvent OnAfterAdding;      // after each file was added
    TlzhFileStatsEvent OnBeforeAdding;     // before each file is compressed
    TlzhFileStatsEvent OnAfterExtracting;  // kept for the program; the engine does not raise it
    TlzhFileStatsEvent OnBeforeExtracting; // may set DestFileName or SkipFile
    TNotifyEvent OnFullDisk;               // a write fell short; without it: "The disk is full"
    TlzhFileStatsEvent OnListing;          // kept for the program; the engine does not raise it
    TlzhNewDiskEvent OnNewDisk;            // a disk file is missing, or the next disk is needed
    TlzhFileStatsEvent OnReplace;          // an existing file is about to be replaced
    TlzhFileStatsEvent OnStatus;           // progress
    // Lets pending user-interface messages run; called between the blocks of the long loops, at
    // most every IdleInterval: under Wine each look at the message queue is a round trip to the
    // server that costs more than inflating a block.
    std::function<void()> OnIdle;
    static constexpr std::chrono::milliseconds IdleInterval{25};

    // Public, not stored.
    // The name for the next extracted or copied file (only its file-name part is used); empty:
    // the file-name part of the header's FileName.
    const std::string& DestFileName() const { return FDestFileName; }
    void SetDestFileName(const std::string& v) { FDestFileName = v; }
    // For the next ExtractFiles only: a destination that does not exist yet is written under its
    // own name, not under a temporary one that takes it when complete. Under Wine the rename is
    // a request to the server, a good part of a small file's time; a caller that sets this
    // removes a partial file a killed extraction leaves (the install's rollback journal does).
    bool NewFilesInPlace() const { return FNewFilesInPlace; }
    void SetNewFilesInPlace(bool v) { FNewFilesInPlace = v; }
    // Set by OnBeforeExtracting or OnReplace to leave the current file alone.
    bool SkipFile() const { return FSkipFile; }
    void SetSkipFile(bool v) { FSkipFile = v; }
    // The size of the media CopyToDisks writes: a disk file takes no more than this and the rest
    // goes on to the next disk. 0: as much as each medium holds.
    std::int64_t DiskSize() const { return FDiskSize; }
    void SetDiskSize(std::int64_t v) { FDiskSize = v; }

    // Operations.
    // Compresses every entry of FilesToProcess into CompressedFile; every file gets FileID.
    // Refused before anything is written: appending to a spanned archive, a file of 2 GiB or
    // more, and a file stored under the name and FileID of another in the archive. An archive
    // that would grow to 2 GiB is refused when the file that would pass the limit is compressed;
    // an add that fails puts an archive it appended to back as it was.
    void AddFiles(TlzhCommand command, int fileID);
    // Extracts every entry of FilesToProcess into ExtractDirectory. Two files can be stored under
    // one name (cut, or in the archive's code page), never under one name and FileID: with
    // FileID, an entry names only the file the add gave that FileID. A name that is a device's
    // (any segment) or a date no file can have is refused before anything is written.
    void ExtractFiles(std::optional<std::int32_t> fileID = std::nullopt);
    // Writes CompressedFile as a spanned archive named FileName in DestPath, disk after disk;
    // refuses to write a disk file over CompressedFile itself.
    void CopyToDisks(const std::string& destPath, const std::string& fileName);
    // Copies one file without compression, under the Overwrite rule.
    void CopyUncompressed(const std::string& source, const std::string& dest);
    int FileCount();
    void GetFileStats(int index, TlzhFileStats& stats);
    // The header index of FileID; -1 when no header carries it.
    int IndexOfFileID(int fileID);
    // Inflates file Index without writing it, checking what an extraction checks: its name and
    // date, its size and its check value.
    void CheckFile(int index);
    void LoadHeaders();
    // Opens the file of Disk, asking OnNewDisk for it when it is missing; FileName is updated to
    // the file opened. A disk file missing from FileName's folder is looked for in the folder the
    // last disk was opened from before the user is asked.
    void OpenDiskFile(std::unique_ptr<TFileStream>& stream, int disk, TFileMode mode,
                      std::string& fileName);
    // Compresses the files of Entries, in this order, on other threads ahead of the adds that
    // will ask for them (a build adds one file per call): an add whose file was compressed ahead
    // at the engine's level takes the result, byte for byte what it would have made itself.
    // Empty: stops compressing ahead.
    void CompressAhead(const std::vector<std::string>& entries);
    // The server CompressedFile was downloaded from, named by the messages about its damage;
    // empty for an archive that came on a disk.
    const std::string& Server() const { return FServer; }
    void SetServer(const std::string& v) { FServer = v; }

protected:
    // A write to File fell short: raises OnFullDisk when assigned, otherwise EbcDiskFull naming
    // the file.
    virtual void DiskFull(const std::string& file);

private:
    enum class TLastOperation { loNone, loAdding, loExtracting };
    static constexpr int MaxFileID = 1999;

    void Idle();
    void Status();
    void InitTotals();
    void StartFile(const TFileHeader& header);
    void CloseStreams();
    // Runs an operation body under the abort rules of AddFiles and ExtractFiles.
    template <class Body> void RunGuarded(Body body);
    // Refuses the headers from From on (all of one add, carrying FileID) when one is stored
    // under the name and FileID of an earlier header: extraction could not tell them apart.
    void RefuseClashes(int from, int fileID);
    // Compresses the files of the headers not read from Archive and writes them at its end;
    // Temp: the temporary file, once one is made.
    void AddHeaders(TFileStream& archive, int fileID, std::string& temp);
    // Compresses FSource into FDest, reporting each block written.
    void CompressOne();
    // Progress of an add: Read bytes of the current file taken in, Compressed bytes out (-1:
    // no destination).
    void AddStatus(std::int64_t read, std::int64_t compressed);
    void CopyIntoArchive(TStream& archive, TStream& temp);
    std::string Destination();
    // Refuses a header whose file no extraction may write: a device's name, a date no file has.
    void RefuseUnextractable(const TFileHeader& header);
    std::unique_ptr<TFileStream> CreateBeside(const std::string& dest);
    // DestName: the file the user knows Dest as, for the messages; Index: the header's place,
    // when the extraction may take the file inflated ahead.
    void ExtractOne(const TFileHeader& header, TStream& dest, const std::string& destName,
                    int index = -1);
    void ExtractData(const TFileHeader& header, TStream& dest, const std::string& destName,
                     int index);
    bool InflatedAhead(int index, std::vector<std::uint8_t>& data);
    void WriteBlock(const TFileHeader& header, TStream& dest, const std::string& destName,
                    const std::uint8_t* data, std::size_t size, bool& whole);
    void FlushDest(TStream& dest, const std::string& destName, bool& whole);
    // Raises the user's cancel.
    void CheckAbort();
    // Answers false when a write fell short.
    bool InflateOne(const TFileHeader& header, TStream& dest, const std::string& destName);
    // The archive as the messages name it: its path, and the server it came from.
    std::string ArchiveOrigin() const;
    [[noreturn]] void CorruptHeaders() const;
    std::int64_t ReadPiece(const TFileHeader& header, std::uint8_t* buffer, std::int64_t size);
    // Creates the disk file Path for CopyToDisks; it must not be the archive being spanned.
    std::unique_ptr<TFileStream> CreateDisk(const std::string& path);
    std::int64_t CopyChunk(const TFileHeader& header, std::string& destPath,
                           const std::string& fileName);

    bool FAbort = false;
    std::string FCompressedFile;
    std::string FServer;
    TCompressionLevel FCompressionLevel = TCompressionLevel::colMax;
    std::string FExtractDirectory;
    std::unique_ptr<rtl::TStringList> FFilesToProcess;
    std::int32_t FOffset = 0;
    TOverwriteType FOverwrite = TOverwriteType::owAlways;
    std::string FDestFileName;
    bool FSkipFile = false;
    bool FNewFilesInPlace = false;
    std::int64_t FDiskSize = 0;

    TFileHeaders FHeaders;
    bool FLoaded = false;
    TLastOperation FLastOperation = TLastOperation::loNone;
    int FCurrentDisk = 0;
    // Where the last disk file was opened: a folder the user pointed at may hold the next disks.
    std::string FDiskFolder;
    TlzhFileStats FStats;
    std::unique_ptr<TFileStream> FSource, FDest;
    // FSource's position while extracting, kept here instead of asked of the system.
    std::int64_t FSourcePosition = 0;
    struct TInflater;
    std::unique_ptr<TInflater> FInflater;
    std::unique_ptr<TCompressAhead> FAhead;
    std::unique_ptr<TInflateAhead> FInflateAhead;
    // The header index of the last file extracted, while the archive stays open.
    int FLastExtracted = -1;
    std::chrono::steady_clock::time_point FLastIdle;
    // The archive's size when the last add ended, while FHeaders are its headers; -1 otherwise.
    std::int64_t FAddedSize = -1;
    // The number of the last temporary name tried in an extraction; it starts from the clock, so
    // that files a run cut short may have left are seldom met.
    std::uint32_t FTempNumber =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::array<int, MaxFileID + 1> FIDs;
};

// Registers the archive subsystem's component classes.
void RegisterArchiveClasses();

// The program-wide engine: made by the program's start-up, freed at its end; nullptr between.
void CreateSharedBrkwCompress();
void FreeSharedBrkwCompress();
TBrkwCompress* SharedBrkwCompress();

} // namespace bw
