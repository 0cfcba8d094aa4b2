// The archive file format. An archive is a 5-byte header block (the number of file headers, then
// the Spanned byte) followed by 172-byte file headers and each file's compressed data:
//   single-file form (Spanned 0): header, data, header, data ..., each header naming the next;
//   spanned form (Spanned 1): all headers back to back at the start of disk 1, then the data of
//   every file in header order, running on from disk file to disk file.
// All integers are little-endian. Positions of the single-file form are relative to the archive
// start (the archive offset inside its file); the spanned form always starts at 0.
#pragma once

#include "archive/routines_FileStreams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rtl {
class TStrings;
}

namespace bw {

struct TlzhFileStats;

// One 172-byte file header. The record is kept as its bytes, so that a header read from an
// archive and written back keeps every byte, reserved ones included; a new header has zeros there.
//   0 i32 FileNumber         4 f64 FileDate           12 u8 LastDisk     13 reserved (3)
//  16 i32 EndPosition       20 FileName (1 + 100)     121 reserved (3)   124 i32 NextHeader
// 128 i32 UncompressedSize 132 i32 DataStart          136 i32 CompressedSize
// 140 u8 FirstDisk         141 reserved (3)           144 i32 FileID
// 148 FileVersion (1 + 20) 169 reserved (3)
class TFileHeader {
public:
    static constexpr int RecordSize = 172;
    static constexpr std::size_t MaxFileName = 100;
    static constexpr std::size_t MaxFileVersion = 20;
    using TRecord = std::array<std::uint8_t, RecordSize>;

    // Reads the record at the stream's position.
    void ReadFrom(TStream& stream);
    // Writes the record at the stream's position.
    void WriteTo(TStream& stream) const;
    // The FileName, trimmed of blanks, is not empty.
    bool IsValid() const;
    // Describes the file of Entry's first ";"-separated field: its stored name (StoredName), and
    // that file's date, size and version. A file of 2 GiB or more is refused.
    void FillFromFile(const std::string& entry);
    // Copies this header into a status record.
    void FillStats(TlzhFileStats& stats) const;
    // Set when the header was read from an archive (not part of the format).
    bool WasRead() const { return FRead; }
    // The path FillFromFile opened, in full, however long (not part of the format).
    const std::string& SourcePath() const { return FSourcePath; }

    // 1-based position in the add call that created the entry; stored, never read back.
    std::int32_t FileNumber() const { return GetInt(0); }
    void SetFileNumber(std::int32_t v) { SetInt(0, v); }
    // Last-write time of the source: local time in 2-second steps.
    rtl::TDateTime FileDate() const;
    void SetFileDate(rtl::TDateTime v);
    // Disk file of the last data byte (0 in the single-file form).
    std::uint8_t LastDisk() const { return FRecord[12]; }
    void SetLastDisk(std::uint8_t v) { FRecord[12] = v; }
    // Position of the last data byte, inclusive, on LastDisk.
    std::int32_t EndPosition() const { return GetInt(16); }
    void SetEndPosition(std::int32_t v) { SetInt(16, v); }
    // The source path as the add operation was given it, cut to fit (StoredName). Stored as
    // Windows-1252 ("ANSI") bytes; here UTF-8. A character outside that code page is stored as
    // "?", so two names can be stored alike: the FileID tells such files apart.
    std::string FileName() const { return GetString(20, MaxFileName, true); }
    void SetFileName(const std::string& v) { SetString(20, MaxFileName, v); }
    // The stored FileName bytes themselves: how entries are looked up.
    std::string AnsiFileName() const { return GetString(20, MaxFileName, false); }
    std::int32_t NextHeader() const { return GetInt(124); }
    void SetNextHeader(std::int32_t v) { SetInt(124, v); }
    std::int32_t UncompressedSize() const { return GetInt(128); }
    void SetUncompressedSize(std::int32_t v) { SetInt(128, v); }
    // Position of the first data byte on FirstDisk.
    std::int32_t DataStart() const { return GetInt(132); }
    void SetDataStart(std::int32_t v) { SetInt(132, v); }
    std::int32_t CompressedSize() const { return GetInt(136); }
    void SetCompressedSize(std::int32_t v) { SetInt(136, v); }
    std::uint8_t FirstDisk() const { return FRecord[140]; }
    void SetFirstDisk(std::uint8_t v) { FRecord[140] = v; }
    // The caller's identifier; 0..1999 makes the file findable by it.
    std::int32_t FileID() const { return GetInt(144); }
    void SetFileID(std::int32_t v) { SetInt(144, v); }
    // "major.minor.release.build" from the source's version resource; empty when it has none.
    std::string FileVersion() const { return GetString(148, MaxFileVersion, true); }
    void SetFileVersion(const std::string& v) { SetString(148, MaxFileVersion, v); }

    const TRecord& Record() const { return FRecord; }

private:
    std::int32_t GetInt(std::size_t at) const;
    void SetInt(std::size_t at, std::int32_t v);
    std::string GetString(std::size_t at, std::size_t max, bool asUtf8) const;
    void SetString(std::size_t at, std::size_t max, const std::string& utf8);

    TRecord FRecord{};
    bool FRead = false;
    std::string FSourcePath;

    friend class TFileHeaders; // MarkRead
};

// The engine's status record, passed by reference to every file event. Percentages are whole
// numbers, rounded half to even, kept as their low 8 bits; a division by 0 gives 0.
struct TlzhFileStats {
    std::uint8_t FilePercent = 0;
    std::int32_t FileBytesDone = 0; // source bytes read, bytes written or bytes copied
    std::string FileName;           // the header's FileName (a plain copy: the source path)
    std::int32_t CompressedSize = 0;
    std::uint8_t CompressionRatio = 0; // CompressedSize as percent of UncompressedSize
    std::int32_t UncompressedSize = 0;
    TFileHeader Header;
    bool FileDone = false; // true only in the report that closes a file
    std::uint8_t TotalPercent = 0;
    std::int32_t TotalBytesDone = 0;
    std::int32_t TotalCompressed = 0;
    std::uint8_t TotalRatio = 0;
    std::int32_t TotalUncompressed = 0;
};

// X as percent of Y, as the status record keeps it.
std::uint8_t Percent(double x, double y);

// The ordered headers of one archive, owned, and the form of the archive.
class TFileHeaders {
public:
    static constexpr int BlockSize = 5; // header count and Spanned byte

    int Count() const { return static_cast<int>(FHeaders.size()); }
    TFileHeader& FileHeaders(int index) const;
    // Appends a valid header.
    void Add(std::unique_ptr<TFileHeader> header);
    void Clear() { FHeaders.clear(); }
    // Builds a header for each entry (FillFromFile), numbering them 1, 2, 3 ... in the list's
    // order; without Keep the list is cleared first.
    void AddFromList(const rtl::TStrings& entries, bool keep);
    // The first header stored under the name of the entry's first field (as an add stores it),
    // without regard to case, and carrying FileID when one is given; -1.
    int IndexOfName(const std::string& entry,
                    std::optional<std::int32_t> fileID = std::nullopt) const;
    // Keeps the first Count headers.
    void Truncate(int count);

    // Reads the header block of the archive that starts at ArchiveOffset, following each
    // header's NextHeader.
    void ReadFrom(TStream& stream, std::int64_t archiveOffset);
    // Writes the header count and the Spanned byte at position 0; in the spanned form also every
    // header, back to back, each naming the next.
    void WriteTo(TStream& stream);
    // Every header counts as read from the archive, as ReadFrom would have left it after the
    // headers were written: an add that appends leaves them as they are.
    void MarkRead();

    bool Spanned() const { return FSpanned; }
    void SetSpanned(bool v) { FSpanned = v; }

private:
    std::vector<std::unique_ptr<TFileHeader>> FHeaders;
    bool FSpanned = false;
};

// The first ";"-separated field of an archive entry: the path an add reads the file from.
std::string EntryPath(const std::string& entry);
// The FileName an add stores for Path: Path itself when it has at most 100 characters;
// otherwise as many of its first characters as fit before "...", the separator and the
// file-name part, which stays whole: extraction names a file after its stored name's file-name
// part. Two long paths can thus be stored alike.
std::string StoredName(const std::string& path);

// Sizes and positions are 32-bit: every file and archive stays below 2 GiB.
constexpr std::int64_t MaxArchiveSize = 0x7FFFFFFF;

// The first segment of Path (between "\", "/" and ":") that Windows takes for a device rather
// than a file: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0..COM9, LPT0..LPT9 (and
// with a superscript 1, 2 or 3), in any case, with or
// without an extension; empty when there is none.
std::string DeviceSegment(const std::string& path);

// The file of disk Disk of a spanned archive: the archive's name with the extension ".<Disk>".
std::string DiskFileName(const std::string& archive, int disk);

// The failures the engine shares with the format, each raised as EBrkwCompress.
[[noreturn]] void RaiseCorruptArchive(); // the headers or the data cannot be read
[[noreturn]] void RaiseCannotOpenFile(const std::string& path); // a source file

// UTF-8 to Windows-1252 and back: the code page of the archive's strings.
std::string Utf8ToAnsi(const std::string& utf8);
std::string AnsiToUtf8(const std::string& ansi);

} // namespace bw
