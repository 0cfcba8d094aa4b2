// Arbitrary bytes as an archive: the header reader, then the engine's checking and extraction
// of every file it lists. Nothing may crash, hang, or write outside the extraction directory.
#include "archive/cmp_TBrkwCompress.h"
#include "common/exceptions_Brackwen.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

struct TPlace {
    std::string Dir = bw::TempFileName("fuzz");
    std::string Archive, Out;
    TPlace() {
        bw::ForceDirectories(Dir);
        Archive = Dir + "/files.1";
        Out = Dir + "/out";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TPlace place;

    bw::TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    bw::TFileHeaders headers;
    try {
        headers.ReadFrom(stream, 0);
    } catch (const bw::EBrkwCompress&) {
    }

    if (auto file = bw::TFileStream::Open(place.Archive, bw::TFileMode::fmCreate))
        file->Write(data, static_cast<std::int64_t>(size));
    bw::TBrkwCompress engine(nullptr);
    engine.SetCompressedFile(place.Archive);
    engine.SetExtractDirectory(place.Out);
    try {
        engine.LoadHeaders();
    } catch (const rtl::Exception&) {
        return 0;
    }
    rtl::TStringList names;
    for (int i = 0; i < engine.FileCount(); ++i) {
        try {
            engine.CheckFile(i);
        } catch (const rtl::Exception&) {
        }
        bw::TlzhFileStats stats;
        engine.GetFileStats(i, stats);
        names.Add(stats.FileName);
    }
    engine.SetFilesToProcess(names);
    try {
        engine.ExtractFiles();
    } catch (const rtl::Exception&) {
    }
    // Whatever the names said, every file written lies directly in the extraction directory.
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(place.Dir))
        if (e.path().filename() != "files.1" && e.path().filename() != "out")
            __builtin_trap();
    if (fs::exists(place.Out))
        for (const auto& e : fs::recursive_directory_iterator(place.Out)) {
            if (e.path().parent_path() != fs::path(place.Out))
                __builtin_trap();
            fs::remove(e.path());
        }
    return 0;
}
