#include "loader/SetupArchive.h"

#include <cmath>
#include <cstring>

#include <windows.h>

#include <zlib.h>

namespace bw {

namespace {

// The archive format (archive/cmp_TFileHeaders.h): a 5-byte header block, the number of file
// headers and the Spanned byte, then each 172-byte file header followed by its file's zlib
// stream. Integers are little-endian, positions relative to the archive's start. The loader
// reads only these fields of a header:
constexpr int HeaderBlockSize = 5;
constexpr int HeaderSize = 172;
constexpr int FileDateAt = 4;       // f64: local time, days since 30 December 1899
constexpr int EndPositionAt = 16;   // i32: the data's last byte
constexpr int FileNameAt = 20;      // length byte, then up to MaxFileName Windows-1252 bytes
constexpr int NextHeaderAt = 124;   // i32
constexpr int UncompressedAt = 128; // i32
constexpr int DataStartAt = 132;    // i32: the data's first byte
constexpr int CompressedAt = 136;   // i32
constexpr int MaxFileName = 100;

constexpr DWORD BlockSize = 65536;
constexpr int WindowBits = 15; // zlib's largest window: 32 KB

// Windows-1252 characters 0x80..0x9F; 0 marks the five unassigned bytes.
const wchar_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The unpacking in progress, shared with zlib's callbacks: the archive, the file being written
// (closed before a failure is shown, so that the clean-up can delete it), and the counts.
const TArchiveLocation* Archive;
HANDLE Source;
HANDLE Dest = INVALID_HANDLE_VALUE;
const TText* DestPath;
std::int64_t CompressedLeft; // of the file being unpacked, not read yet
std::int64_t UnpackedLeft;   // the bytes its header still promises
uLong Check;                 // Adler-32 of the bytes written
std::int64_t Done, Total;    // compressed bytes of the whole archive
TProgress Progress;
// The block read from setup.1, and zlib's window, from which it writes.
std::uint8_t Input[BlockSize];
std::uint8_t Window[1 << WindowBits];

std::int32_t GetInt(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

HANDLE OpenToRead(const TText& path) {
    return CreateFileW(path.Chars(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::int64_t FileSize(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

bool SetPosition(HANDLE file, std::int64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// Reads Count bytes at Position; false when the file holds fewer.
bool ReadAt(HANDLE file, std::int64_t position, void* buffer, DWORD count) {
    DWORD n = 0;
    return SetPosition(file, position) && ReadFile(file, buffer, count, &n, nullptr) && n == count;
}

// Fails with Message, the file being unpacked closed first.
[[noreturn]] void Stop(const TText& message) {
    if (Dest != INVALID_HANDLE_VALUE)
        CloseHandle(Dest);
    Fail(message);
}

// Fails with Before, Path and After as the message.
[[noreturn]] void FailNaming(const wchar_t* before, const TText& path, const wchar_t* after) {
    TText message(before);
    message.Add(path).Add(after);
    Stop(message);
}

// Fails for a damaged archive: What says what was wrong.
[[noreturn]] void FailDamaged(const wchar_t* what) {
    TText message(L"The setup file ");
    message.Add(Archive->Path).Add(L" is damaged and cannot be unpacked (").Add(what).Add(L").");
    Stop(message);
}

// True when the path segment S of Length characters is a name Windows takes for a device, not a
// file (as the archive engine's DeviceSegment): CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0..COM9
// and LPT0..LPT9 (also with a superscript 1, 2 or 3), in any case, with or without an extension.
bool IsDevice(const wchar_t* s, int length) {
    int n = 0;
    while (n < length && s[n] != L'.')
        ++n;
    while (n > 0 && s[n - 1] == L' ')
        --n;
    wchar_t base[8];
    if (n < 3 || n > 7)
        return false;
    for (int i = 0; i < n; ++i)
        base[i] = s[i] >= L'a' && s[i] <= L'z' ? static_cast<wchar_t>(s[i] - 32) : s[i];
    base[n] = 0;
    static const wchar_t* const devices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : devices)
        if (lstrcmpW(base, device) == 0)
            return true;
    const bool port = n == 4 && ((base[0] == L'C' && base[1] == L'O' && base[2] == L'M') ||
                                 (base[0] == L'L' && base[1] == L'P' && base[2] == L'T'));
    const wchar_t digit = base[3];
    return port &&
           ((digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3);
}

// A file header of the archive, checked: its data lies inside the archive, and its name has a
// file-name part of its own.
struct THeader {
    std::uint8_t Record[HeaderSize];
    TText Name;                       // the stored name, which may hold a path
    int NameStart = 0;                // where its file-name part starts
    std::int64_t First = 0, Last = 0; // the compressed data, absolute and inclusive
    std::int32_t Size = 0;            // unpacked

    // Reads the header at Position and moves Position on to the header it names as the next.
    void Read(std::int64_t& position);
};

void THeader::Read(std::int64_t& position) {
    // Headers never overlap: each names a following one that lies further on in the archive.
    const bool read = ReadAt(Source, position, Record, HeaderSize);
    const std::int64_t next = Archive->First + GetInt(Record + NextHeaderAt);
    if (!read || next < position + HeaderSize || next > Archive->Last + 1)
        FailDamaged(L"its file headers are out of order or cut off");
    position = next;

    const int length = Record[FileNameAt] < MaxFileName ? Record[FileNameAt] : MaxFileName;
    Name.Cut(0);
    for (int i = 0; i < length; ++i) {
        const std::uint8_t b = Record[FileNameAt + 1 + i];
        const wchar_t c = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b;
        Name.Add(c != 0 ? &c : L"\xFFFD", 1);
    }
    NameStart = Name.FileNameStart();
    // Only the file-name part is used, so nothing is written outside the directory; it must
    // name a file there, not the directory itself or its parent (Windows drops blanks around
    // a name).
    int b = NameStart, e = Name.Length();
    while (b < e && Name.Chars()[b] <= L' ')
        ++b;
    while (e > b && Name.Chars()[e - 1] <= L' ')
        --e;
    const wchar_t* part = Name.Chars() + b;
    const bool noFile =
        e == b || (part[0] == L'.' && (e - b == 1 || (e - b == 2 && part[1] == L'.')));
    // A device's name in any segment: the file would be "unpacked" into the device.
    for (int from = 0, i = 0; i <= Name.Length(); ++i) {
        const wchar_t c = Name.Chars()[i];
        if (c != 0 && c != L'\\' && c != L'/' && c != L':')
            continue;
        if (IsDevice(Name.Chars() + from, i - from)) {
            TText message(L"The setup file ");
            Stop(message.Add(Archive->Path)
                     .Add(L" holds a file named after the device ")
                     .Add(Name.Chars() + from, i - from)
                     .Add(L" and cannot be unpacked."));
        }
        from = i + 1;
    }

    First = Archive->First + GetInt(Record + DataStartAt);
    Last = Archive->First + GetInt(Record + EndPositionAt);
    Size = GetInt(Record + UncompressedAt);
    const std::int32_t compressed = GetInt(Record + CompressedAt);
    if (noFile || compressed <= 0 || Size < 0 || First < Archive->First ||
        Last - First + 1 != compressed || Last > Archive->Last)
        FailDamaged(L"a file header is not valid");
}

// The header being read, static for its size.
THeader Header;

// Gives zlib the next block of the file's compressed data.
unsigned ReadBlock(void*, unsigned char** block) {
    DWORD n = 0;
    if (CompressedLeft == 0 ||
        !ReadFile(Source, Input, CompressedLeft < BlockSize ? DWORD(CompressedLeft) : BlockSize, &n,
                  nullptr) ||
        n == 0)
        FailDamaged(L"the compressed data of a file ends early");
    CompressedLeft -= n;
    Done += n;
    Progress(Done, Total);
    *block = Input;
    return n;
}

// Writes a block that zlib unpacked; the file never grows beyond its header's size.
int WriteBlock(void*, unsigned char* block, unsigned count) {
    if (count > UnpackedLeft)
        FailDamaged(L"the size of an unpacked file does not match its header");
    DWORD n = 0;
    if (!WriteFile(Dest, block, count, &n, nullptr) || n != count)
        FailNaming(L"Cannot write the file ", *DestPath, L". The disk may be full.");
    UnpackedLeft -= count;
    Check = adler32(Check, block, count);
    return 0;
}

// The next byte of the compressed data around the deflate stream.
unsigned NextByte(z_stream& zip) {
    if (zip.avail_in == 0)
        zip.avail_in = ReadBlock(nullptr, &zip.next_in);
    --zip.avail_in;
    return *zip.next_in++;
}

// Unpacks the header's file into Dest: one zlib stream, a 2-byte header, the deflate data and
// the Adler-32 check value of what it holds, which must be exactly the header's size.
void InflateFile(z_stream& zip) {
    SetPosition(Source, Header.First);
    CompressedLeft = Header.Last - Header.First + 1;
    UnpackedLeft = Header.Size;
    Check = adler32(0, nullptr, 0);
    zip.avail_in = 0;
    // Deflate with a window of up to 32 KB, the header's check bits right, and no preset
    // dictionary (which no file of an archive has).
    const unsigned method = NextByte(zip), flags = NextByte(zip);
    bool valid = (method & 0x0F) == Z_DEFLATED && method >> 4 <= WindowBits - 8 &&
                 (flags & 0x20) == 0 && (method << 8 | flags) % 31 == 0 &&
                 inflateBack(&zip, ReadBlock, nullptr, WriteBlock, nullptr) == Z_STREAM_END;
    if (valid) {
        uLong stored = 0;
        for (int i = 0; i < 4; ++i)
            stored = stored << 8 | NextByte(zip);
        valid = stored == Check;
    }
    if (!valid)
        FailDamaged(L"its compressed data is corrupt");
    if (UnpackedLeft != 0 || CompressedLeft != 0 || zip.avail_in != 0)
        FailDamaged(L"the size of an unpacked file does not match its header");
}

// Gives the file the header's date, as a local time; a date a file cannot have is left out.
void SetFileDate(HANDLE file) {
    double date;
    std::memcpy(&date, Header.Record + FileDateAt, sizeof date);
    // 1 January 1601, where file times begin, is day -109205.
    constexpr std::int64_t DaysBefore1900 = 109205;
    if (!(date > -DaysBefore1900 - 1 && date < 2958466)) // up to the year 9999; false for NaN
        return;
    const double day = std::floor(date);
    const std::int64_t seconds = (static_cast<std::int64_t>(day) + DaysBefore1900) * 86400 +
                                 std::lround((date - day) * 86400);
    if (seconds < 0)
        return;
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10000000; // 100 ns each
    const FILETIME local{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    FILETIME written;
    if (LocalFileTimeToFileTime(&local, &written))
        SetFileTime(file, nullptr, nullptr, &written);
}

} // namespace

void LocateSetupArchive(const TText& setupExe, TArchiveLocation& location) {
    const HANDLE exe = OpenToRead(setupExe);
    if (exe == INVALID_HANDLE_VALUE)
        FailNaming(L"Cannot open the file ", setupExe, L".");
    const std::int64_t size = FileSize(exe);
    std::uint8_t block[ExtractionInfoSize];
    const bool selfExtracting = size >= ExtractionInfoSize &&
                                ReadAt(exe, size - ExtractionInfoSize, block, ExtractionInfoSize) &&
                                block[0] == 14 && std::memcmp(block + 1, "SELFEXTRACTING", 14) == 0;
    CloseHandle(exe);
    if (selfExtracting) {
        location.First = GetInt(block + 16);
        location.Last = GetInt(block + 20);
        if (location.First <= 0 || location.Last < location.First ||
            location.Last >= size - ExtractionInfoSize)
            FailNaming(L"The setup program ", setupExe,
                       L" is damaged: its appended setup archive lies outside the file.");
        location.Path.Add(setupExe);
        location.SelfExtracting = true;
        return;
    }
    location.Path.Add(setupExe.Chars(), setupExe.FileNameStart()).Add(L"setup.1");
    const HANDLE archive = OpenToRead(location.Path);
    if (archive == INVALID_HANDLE_VALUE) {
        TText message(L"The setup file ");
        Fail(message.Add(location.Path)
                 .Add(L" is missing. It must stand in the same folder as ")
                 .Add(setupExe.Chars() + setupExe.FileNameStart())
                 .Add(L"."));
    }
    location.Last = FileSize(archive) - 1;
    CloseHandle(archive);
}

void UnpackSetupArchive(const TArchiveLocation& location, const TText& dir, TProgress progress,
                        TText& program) {
    Archive = &location;
    Progress = progress;
    Source = OpenToRead(location.Path);
    if (Source == INVALID_HANDLE_VALUE)
        FailNaming(L"Cannot open the file ", location.Path, L".");
    std::uint8_t block[HeaderBlockSize];
    const std::int64_t room = location.Last + 1 - location.First - HeaderBlockSize;
    if (room < 0 || !ReadAt(Source, location.First, block, HeaderBlockSize))
        FailDamaged(L"it is too short");
    // Headers never overlap, so a count the archive cannot hold is refused before any is read.
    const std::int32_t count = GetInt(block);
    if (count < 0 || count > room / HeaderSize)
        FailDamaged(L"it names more files than it holds");
    if (block[4] != 0 || count == 0)
        FailDamaged(L"it holds no files it could unpack");

    // Every header is checked before any file is made; their sizes give the progress total.
    std::int64_t position = location.First + HeaderBlockSize;
    for (int i = 0; i < count; ++i) {
        Header.Read(position);
        Total += Header.Last - Header.First + 1;
    }
    z_stream zip{};
    if (inflateBackInit(&zip, WindowBits, Window) != Z_OK)
        FailNaming(L"Not enough memory to unpack the setup file ", location.Path, L".");
    position = location.First + HeaderBlockSize;
    for (int i = 0; i < count; ++i) {
        Header.Read(position);
        TText path;
        path.Add(dir).Add(L"\\").Add(Header.Name.Chars() + Header.NameStart);
        Dest = CreateFileW(path.Chars(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (Dest == INVALID_HANDLE_VALUE)
            FailNaming(L"Cannot create the file ", path, L".");
        DestPath = &path;
        InflateFile(zip);
        SetFileDate(Dest);
        CloseHandle(Dest);
        Dest = INVALID_HANDLE_VALUE;
        if (i == 0)
            program.Add(path);
    }
    inflateBackEnd(&zip);
    CloseHandle(Source);
}

} // namespace bw
