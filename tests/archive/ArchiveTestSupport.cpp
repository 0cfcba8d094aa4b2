#include "tests/archive/ArchiveTestSupport.h"

#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <zlib.h>

namespace test {

namespace fs = std::filesystem;

TScratchDir::TScratchDir() : FPath(bw::TempFileName("arc")) {
    if (FPath.empty())
        throw std::runtime_error("no temporary directory");
    bw::ForceDirectories(FPath);
}

TScratchDir::~TScratchDir() {
    std::error_code ec;
    fs::remove_all(fs::u8path(FPath), ec);
}

std::string TScratchDir::operator/(const std::string& name) const {
    return bw::IncludeTrailingPathDelimiter(FPath) + name;
}

void WriteFile(const std::string& path, const TBytes& bytes) {
    auto f = bw::TFileStream::Open(path, bw::TFileMode::fmCreate);
    if (!f || f->Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
                  static_cast<std::int64_t>(bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, TBytes(text.begin(), text.end()));
}

TBytes ReadFile(const std::string& path) {
    auto f = bw::TFileStream::Open(path, bw::TFileMode::fmOpenRead);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    TBytes bytes(static_cast<std::size_t>(f->Size()));
    f->Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return bytes;
}

TBytes TextBytes(std::size_t size, unsigned seed) {
    static const char* const words[] = {"setup ",      "archive ", "disk ", "file ",     "version ",
                                        "install\r\n", "the ",     "of ",   "Brackwen ", "0123 "};
    std::mt19937 rng(seed);
    TBytes out;
    while (out.size() < size) {
        const char* w = words[rng() % 10];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(size);
    return out;
}

TBytes NoiseBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    TBytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

TBytes ZlibCompress(const TBytes& data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    TBytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

void PutI32(TBytes& out, std::int32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
}

void PutF64(TBytes& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int k = 0; k < 8; ++k)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
}

void PutString(TBytes& out, const std::string& ansi, std::size_t max) {
    out.push_back(static_cast<std::uint8_t>(ansi.size()));
    out.insert(out.end(), ansi.begin(), ansi.end());
    PutZeros(out, max - ansi.size());
}

void PutZeros(TBytes& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

void THandHeader::AppendTo(TBytes& out) const {
    const std::size_t start = out.size();
    PutI32(out, FileNumber);         // 0
    PutF64(out, FileDate);           // 4
    out.push_back(LastDisk);         // 12
    PutZeros(out, 3);                // 13
    PutI32(out, EndPosition);        // 16
    PutString(out, FileName, 100);   // 20
    PutZeros(out, 3);                // 121
    PutI32(out, NextHeader);         // 124
    PutI32(out, UncompressedSize);   // 128
    PutI32(out, DataStart);          // 132
    PutI32(out, CompressedSize);     // 136
    out.push_back(FirstDisk);        // 140
    PutZeros(out, 3);                // 141
    PutI32(out, FileID);             // 144
    PutString(out, FileVersion, 20); // 148
    PutZeros(out, 3);                // 169
    if (out.size() - start != 172)
        throw std::logic_error("hand-made header is not 172 bytes");
}

} // namespace test
