// The archive subsystem's view of files: byte streams over files and memory, and the few file
// system services the codec, the format and the engine need. Paths are UTF-8; the Windows build
// hands them to the wide API, other systems to POSIX. Nothing here includes <windows.h>.
#pragma once

#include "rtl/TypInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Read and Write move as many bytes as they can and return
// that count: a short count is how a stream reports the end of its data or a full medium.
class TStream {
public:
    virtual ~TStream() = default;
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Returns the new position; a position that cannot be reached leaves the stream where it was
    // and returns -1.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size();
    // Passes on writes a stream holds back; false when they did not all fit.
    virtual bool Flush() { return true; }

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    bool SetPosition(std::int64_t position) {
        return Seek(position, TSeekOrigin::soBeginning) == position;
    }
};

// Bytes held in memory: fixtures, fuzzing and the header tests.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<std::uint8_t> FBytes;
    std::size_t FPosition = 0;
};

enum class TFileMode {
    fmOpenRead,      // an existing file, read only; others may read and write it
    fmOpenReadWrite, // an existing file, read and write; others may read and write it
    fmCreate,        // a new or truncated file, read and write; others may read it
    fmCreateNew,     // as fmCreate, but fails when the file exists
};

// An open file. Open answers nullptr when the file cannot be opened, so that each caller raises
// its own message naming the file.
class TFileStream : public TStream {
public:
    static std::unique_ptr<TFileStream> Open(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    bool Flush() override;

    // Gathers writes into blocks of Size bytes before they reach the system, which under Wine
    // costs as much per call as for 16 times the bytes. A block that falls short makes the
    // Write that filled it return a short count; Flush reports the last block. Seeking, reading
    // and closing pass held-back bytes on without telling. 0: every Write goes through.
    void SetWriteBuffer(std::size_t size);

    // Makes the file behave as if it lay on a medium that holds Capacity bytes: a write that
    // would pass that size falls short there. 0: as large as the medium allows.
    void SetCapacity(std::int64_t capacity) { FCapacity = capacity; }
    // Cuts the file off at the current position.
    bool Truncate();

    // The file's last-write time as a local date-time in whole 2-second steps (its DOS date and
    // time); false when the system cannot tell.
    bool GetDate(rtl::TDateTime& date) const;
    bool SetDate(rtl::TDateTime date);

    // Gives the file the name Path, replacing a file of that name, without closing it; false
    // when the system refuses (the file keeps its name then). Only for created files.
    bool Rename(const std::string& path);

    const std::string& FileName() const { return FPath; }

private:
    struct THandle;
    TFileStream(std::string path, std::unique_ptr<THandle> handle);
    std::int64_t RawWrite(const void* buffer, std::int64_t count);
    std::int64_t WriteThrough(const void* buffer, std::int64_t count);
    // Writes the held-back bytes; answers how many of them did not fit.
    std::int64_t FlushBuffer();

    std::string FPath;
    std::unique_ptr<THandle> FHandle;
    std::int64_t FCapacity = 0;
    std::size_t FBufferSize = 0;
    std::vector<std::uint8_t> FBuffer;
};

// File system services.
bool FileExists(const std::string& path); // an existing file, not a directory
bool RemoveFile(const std::string& path);
// A and B are names of one existing file (the same path, a link, another spelling).
bool SameFile(const std::string& a, const std::string& b);
// Creates Dir and every missing parent. A directory that cannot be made is not reported here:
// the file operation that follows fails and names its file.
void ForceDirectories(const std::string& dir);
// A new unique name in the temporary directory beginning with Prefix; the empty file the system
// creates to reserve it is removed again. Empty when there is no temporary directory.
std::string TempFileName(const std::string& prefix);
// The full path of the running program.
std::string ProgramFileName();

// Path text. Both "\" and "/" separate directories wherever a name is taken apart, so that
// names written on Windows are understood everywhere; PathDelim is the one this system joins with.
#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif
std::string ExtractFileName(const std::string& path); // after the last separator or drive colon
std::string ExtractFilePath(const std::string& path); // up to and including that separator
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path); // an empty path stays empty
// Path with the extension of its file-name part replaced by Ext (which includes the dot); a name
// without extension gets Ext appended.
std::string ChangeFileExt(const std::string& path, const std::string& ext);

// DOS date and time fields, as file systems of this program's world keep them, and date-times.
rtl::TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// False, with every field 0, for a value no calendar date stands for (stored dates are outside
// input).
bool DecodeDateTime(rtl::TDateTime date, int& year, int& month, int& day, int& hour, int& minute,
                    int& second);
// A date a file can be given: years 1601 to 9999 (NaN, infinities and other dates are not).
bool IsFileDate(rtl::TDateTime date);

} // namespace bw
