#include "archive/cmp_TFileHeaders.h"

#include "archive/cmp_TVersion.h"
#include "common/exceptions_Brackwen.h"
#include "rtl/Classes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace bw {

namespace {

// Windows-1252 characters 0x80..0x9F; 0 marks the five unassigned bytes.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next code point of UTF-8 text; a malformed sequence yields one U+FFFD for its first byte.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    const int length = b < 0x80         ? 1
                       : (b >> 5) == 6  ? 2
                       : (b >> 4) == 14 ? 3
                       : (b >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return c;
}

char ToAnsi(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int k = 0; k < 32; ++k)
        if (Cp1252High[k] != 0 && Cp1252High[k] == c)
            return static_cast<char>(0x80 + k);
    return '?';
}

// The first Max characters of UTF-8 text: one character is one byte once stored.
std::string CutCharacters(const std::string& s, std::size_t max) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < max && i < s.size(); ++n)
        NextCodePoint(s, i);
    return s.substr(0, i);
}

std::size_t CharacterCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        NextCodePoint(s, i);
    return n;
}

const char* const CannotWriteHeaders = "Could not write the file headers for the compressed file";

} // namespace

std::string Utf8ToAnsi(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();)
        out += ToAnsi(NextCodePoint(utf8, i));
    return out;
}

std::string AnsiToUtf8(const std::string& ansi) {
    std::string out;
    for (const char ch : ansi) {
        const auto b = static_cast<unsigned char>(ch);
        const char32_t c = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b;
        AppendUtf8(out, c != 0 ? c : 0xFFFD);
    }
    return out;
}

void RaiseCorruptArchive() {
    throw EBrkwCompress("Could not read the file headers for the compressed file. The Archive file "
                        "could possible be corrupt");
}

void RaiseCannotOpenFile(const std::string& path) {
    throw EBrkwCompress(rtl::Format("Cannot open the file %s", path));
}

std::string EntryPath(const std::string& entry) {
    return entry.substr(0, entry.find(';'));
}

std::string DeviceSegment(const std::string& path) {
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    const auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("\\/:", begin), path.size());
        const std::string segment = path.substr(begin, end - begin);
        // Windows drops what follows the first dot, and blanks before it.
        std::string base = upper(segment.substr(0, segment.find('.')));
        base.erase(base.find_last_not_of(' ') + 1);
        bool device = std::find(std::begin(devices), std::end(devices), base) != std::end(devices);
        // COM0..COM9 and LPT0..LPT9, and with the superscript digits 1, 2 and 3.
        if (base.size() >= 4 &&
            (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
            const std::string digit = base.substr(3);
            device = (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') ||
                     digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
        }
        if (device)
            return segment;
        begin = end + 1;
    }
    return {};
}

std::string DiskFileName(const std::string& archive, int disk) {
    return ChangeFileExt(archive, "." + std::to_string(disk));
}

std::uint8_t Percent(double x, double y) {
    const double p = x / y * 100.0;
    if (y == 0 || !std::isfinite(p))
        return 0;
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(std::nearbyint(p)) & 0xFF);
}

std::int32_t TFileHeader::GetInt(std::size_t at) const {
    const std::uint32_t v = FRecord[at] | FRecord[at + 1] << 8 | FRecord[at + 2] << 16 |
                            static_cast<std::uint32_t>(FRecord[at + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

void TFileHeader::SetInt(std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k)
        FRecord[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

rtl::TDateTime TFileHeader::FileDate() const {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = bits << 8 | FRecord[4 + k];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return rtl::TDateTime{v};
}

void TFileHeader::SetFileDate(rtl::TDateTime v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v.Value, sizeof bits);
    for (int k = 0; k < 8; ++k)
        FRecord[4 + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

std::string TFileHeader::GetString(std::size_t at, std::size_t max, bool asUtf8) const {
    const std::size_t length = std::min<std::size_t>(FRecord[at], max);
    std::string ansi(reinterpret_cast<const char*>(&FRecord[at + 1]), length);
    return asUtf8 ? AnsiToUtf8(ansi) : ansi;
}

void TFileHeader::SetString(std::size_t at, std::size_t max, const std::string& utf8) {
    const std::string ansi = Utf8ToAnsi(utf8).substr(0, max);
    FRecord[at] = static_cast<std::uint8_t>(ansi.size());
    std::memset(&FRecord[at + 1], 0, max);
    std::memcpy(&FRecord[at + 1], ansi.data(), ansi.size());
}

void TFileHeader::ReadFrom(TStream& stream) {
    if (stream.Read(FRecord.data(), RecordSize) != RecordSize)
        RaiseCorruptArchive();
    FRead = true;
}

void TFileHeader::WriteTo(TStream& stream) const {
    if (stream.Write(FRecord.data(), RecordSize) != RecordSize)
        throw EBrkwCompress(CannotWriteHeaders);
}

bool TFileHeader::IsValid() const {
    return !rtl::Trim(AnsiFileName()).empty();
}

std::string StoredName(const std::string& path) {
    const std::size_t max = TFileHeader::MaxFileName;
    const std::string name = ExtractFileName(path);
    if (CharacterCount(path) <= max || name.empty() || name.size() == path.size())
        return CutCharacters(path, max);
    // "..." and the separator before the name, which stays whole.
    const std::string tail = "..." + path.substr(path.size() - name.size() - 1);
    const std::size_t tailLength = CharacterCount(tail);
    if (tailLength >= max)
        return CutCharacters(name, max);
    return CutCharacters(path, max - tailLength) + tail;
}

void TFileHeader::FillFromFile(const std::string& entry) {
    const std::string path = EntryPath(entry);
    SetFileName(StoredName(path));
    FSourcePath = path;
    const auto file = TFileStream::Open(path, TFileMode::fmOpenRead);
    if (!file)
        RaiseCannotOpenFile(path);
    // Sizes and positions are stored in 32 bits.
    if (file->Size() > MaxArchiveSize)
        throw EBrkwCompress(rtl::Format("Cannot add the file %s: it is 2 GiB or larger, and an "
                                        "archive holds only files and positions below 2 GiB "
                                        "(2147483648 bytes)",
                                        path));
    rtl::TDateTime date;
    SetFileDate(file->GetDate(date) ? date : rtl::TDateTime{});
    SetUncompressedSize(static_cast<std::int32_t>(file->Size()));
    TVersionResource& versions = SharedVersionResource();
    versions.SetFileName(path);
    SetFileVersion(CutCharacters(versions.VersionInfo()->FileVersion(), MaxFileVersion));
}

void TFileHeader::FillStats(TlzhFileStats& stats) const {
    stats.FileName = FileName();
    stats.UncompressedSize = UncompressedSize();
    stats.CompressedSize = CompressedSize();
    stats.CompressionRatio = Percent(CompressedSize(), UncompressedSize());
    stats.Header = *this;
}

TFileHeader& TFileHeaders::FileHeaders(int index) const {
    if (index < 0 || index >= Count())
        throw EBrkwCompress(rtl::Format(
            "%d is an invalid TFileHeader index in TFileHeaders.GetFileHeaders", index));
    return *FHeaders[static_cast<std::size_t>(index)];
}

void TFileHeaders::Add(std::unique_ptr<TFileHeader> header) {
    if (!header->IsValid())
        throw EBrkwCompress("Tried to add an invalid file header");
    FHeaders.push_back(std::move(header));
}

void TFileHeaders::AddFromList(const rtl::TStrings& entries, bool keep) {
    if (!keep)
        Clear();
    for (int i = 0; i < entries.Count(); ++i) {
        auto header = std::make_unique<TFileHeader>();
        header->FillFromFile(entries[i]);
        header->SetFileNumber(i + 1);
        Add(std::move(header));
    }
}

int TFileHeaders::IndexOfName(const std::string& entry, std::optional<std::int32_t> fileID) const {
    const std::string name = Utf8ToAnsi(StoredName(EntryPath(entry)));
    // Compared in place, as SameText does (ASCII letters fold): extracting N entries makes N
    // passes over the list, which copying every name turned into the cost of small files.
    // From the end: stored paths mostly share their folder and differ in the file name.
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (int i = 0; i < Count(); ++i) {
        const auto& record = FHeaders[static_cast<std::size_t>(i)]->Record();
        const std::size_t length = std::min<std::size_t>(record[20], TFileHeader::MaxFileName);
        const auto* stored = reinterpret_cast<const char*>(&record[21]);
        if (length == name.size() &&
            (!fileID || FHeaders[static_cast<std::size_t>(i)]->FileID() == *fileID) &&
            std::equal(name.rbegin(), name.rend(), std::make_reverse_iterator(stored + length),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return i;
    }
    return -1;
}

void TFileHeaders::ReadFrom(TStream& stream, std::int64_t archiveOffset) {
    Clear();
    std::uint8_t block[BlockSize];
    if (!stream.SetPosition(archiveOffset) || stream.Read(block, BlockSize) != BlockSize)
        throw EBrkwCompress("Could not read the file header count for the compressed file");
    const std::int32_t count = static_cast<std::int32_t>(
        block[0] | block[1] << 8 | block[2] << 16 | static_cast<std::uint32_t>(block[3]) << 24);
    FSpanned = block[4] != 0;
    // Headers never overlap, so a count the file cannot hold is refused before anything is
    // read, and every header must name a following one that lies further on inside the file.
    const std::int64_t size = stream.Size();
    if (count < 0 || count > (size - archiveOffset - BlockSize) / TFileHeader::RecordSize)
        RaiseCorruptArchive();
    std::int64_t p = archiveOffset + BlockSize;
    for (std::int32_t i = 0; i < count; ++i) {
        auto header = std::make_unique<TFileHeader>();
        if (!stream.SetPosition(p))
            RaiseCorruptArchive();
        header->ReadFrom(stream);
        const std::int64_t next = archiveOffset + header->NextHeader();
        if (next < p + TFileHeader::RecordSize || next > size)
            RaiseCorruptArchive();
        p = next;
        Add(std::move(header));
    }
}

void TFileHeaders::Truncate(int count) {
    FHeaders.resize(static_cast<std::size_t>(std::min(count, Count())));
}

void TFileHeaders::MarkRead() {
    for (const auto& header : FHeaders)
        header->FRead = true;
}

void TFileHeaders::WriteTo(TStream& stream) {
    const auto count = static_cast<std::uint32_t>(Count());
    const std::uint8_t block[BlockSize] = {
        static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
        static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24),
        static_cast<std::uint8_t>(FSpanned ? 1 : 0)};
    if (!stream.SetPosition(0) || stream.Write(block, BlockSize) != BlockSize)
        throw EBrkwCompress(CannotWriteHeaders);
    if (!FSpanned)
        return;
    for (const auto& header : FHeaders) {
        header->SetNextHeader(
            static_cast<std::int32_t>(stream.Position() + TFileHeader::RecordSize));
        header->WriteTo(stream);
    }
}

} // namespace bw
