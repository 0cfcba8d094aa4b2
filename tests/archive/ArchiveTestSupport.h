// Helpers of the archive tests: a scratch directory per test, files written and read whole, and
// little-endian layout of hand-made archives.
#pragma once

#include "archive/routines_FileStreams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

using TBytes = std::vector<std::uint8_t>;

// A new, empty directory in the system's temporary directory, removed with its files.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;
    // Path of Name inside the directory.
    std::string operator/(const std::string& name) const;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

void WriteFile(const std::string& path, const TBytes& bytes);
void WriteFile(const std::string& path, const std::string& text);
TBytes ReadFile(const std::string& path);

// Deterministic contents: text-like (compresses well) or noise (does not).
TBytes TextBytes(std::size_t size, unsigned seed = 1);
TBytes NoiseBytes(std::size_t size, unsigned seed = 1);

// One zlib stream at level 9 made by zlib directly, as an independent reference.
TBytes ZlibCompress(const TBytes& data, int level = 9);

// Appends little-endian values to a hand-made archive.
void PutI32(TBytes& out, std::int32_t v);
void PutF64(TBytes& out, double v);
void PutString(TBytes& out, const std::string& ansi, std::size_t max);
void PutZeros(TBytes& out, std::size_t count);

// The 172 bytes of a file header laid out field by field.
struct THandHeader {
    std::int32_t FileNumber = 1;
    double FileDate = 0;
    std::uint8_t LastDisk = 0;
    std::int32_t EndPosition = 0;
    std::string FileName;
    std::int32_t NextHeader = 0;
    std::int32_t UncompressedSize = 0;
    std::int32_t DataStart = 0;
    std::int32_t CompressedSize = 0;
    std::uint8_t FirstDisk = 0;
    std::int32_t FileID = 0;
    std::string FileVersion;
    void AppendTo(TBytes& out) const;
};

} // namespace test
