#include "archive/routines_CompressAhead.h"

#include <algorithm>
#include <thread>

namespace bw {

TCompressAhead::TCompressAhead(const std::vector<std::string>& paths, TCompressionLevel level)
    : FLevel(level),
      FWork(Files(paths), MemoryLimit, std::max(1u, std::thread::hardware_concurrency()), Open,
            [this](TJob& job) { return Compress(job); }) {}

std::vector<TCompressAhead::TFile> TCompressAhead::Files(const std::vector<std::string>& paths) {
    std::vector<TFile> files(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        files[i].Path = paths[i];
    return files;
}

std::int64_t TCompressAhead::Open(TJob& job) {
    job.In.Stream = TFileStream::Open(job.In.Path, TFileMode::fmOpenRead);
    const std::int64_t size = job.In.Stream ? job.In.Stream->Size() : -1;
    if (size >= 0 && size <= LargestFile)
        return size;
    job.In.Stream.reset();
    return -1;
}

bool TCompressAhead::Compress(TJob& job) const {
    const std::unique_ptr<TFileStream> file = std::move(job.In.Stream);
    if (!file->GetDate(job.Out.Date))
        return false;
    TMemoryStream zlib;
    {
        TCompressionStream zip(FLevel, zlib);
        CompressAll(*file, zip);
    }
    job.Out.Size = file->Position();
    job.Out.Zlib = zlib.Bytes();
    return true;
}

bool TCompressAhead::Take(const std::string& path, TCompressionLevel level, std::int64_t size,
                          rtl::TDateTime date, std::vector<std::uint8_t>& zlib,
                          const std::function<void()>& wait) {
    if (level != FLevel)
        return false;
    TCompressed compressed;
    if (!FWork.Take([&path](const TFile& file) { return file.Path == path; }, compressed, wait) ||
        compressed.Size != size || !(compressed.Date == date))
        return false;
    zlib = std::move(compressed.Zlib);
    return true;
}

} // namespace bw
