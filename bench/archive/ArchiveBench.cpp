// The archive engine against plain zlib loops over the same files, in one run:
//   adding at colMax against a level-9 deflate loop, extracting against an inflate loop,
//   and the peak memory that extracting one large file adds.
// Prints throughput ratios (engine / plain loop; the goal is at least 0.9) and the memory rise
// (goal: under 4 MB). Not a test: the numbers depend on the machine.
// Extraction is timed over ROUNDS samples per side of PASSES extractions of the corpus each.
//   usage: bench_archive [--corpus-mb N] [--big-mb N] [--rounds N] [--passes N] [--dir DIR]
#include "archive/cmp_TBrkwCompress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

using namespace bw;
using TBytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Peak memory of this process so far, in bytes.
std::int64_t PeakMemory() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<std::int64_t>(counters.PeakWorkingSetSize);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
#endif
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_archive: %s\n", what.c_str());
    std::exit(1);
}

// Contents of the kinds a distribution holds.
void Fill(TBytes& out, int kind, std::mt19937& rng) {
    static const char* const words[] = {"install ", "the ",     "setup ",   "file ", "of ",
                                        "archive ", "Windows ", "version ", "disk ", "program\r\n"};
    std::size_t i = 0;
    switch (kind) {
    case 0: // text
        while (i < out.size()) {
            const char* w = words[rng() % 10];
            for (; *w && i < out.size(); ++w)
                out[i++] = static_cast<std::uint8_t>(*w);
        }
        break;
    case 1: // binary-like: records of small numbers with repeated runs
        for (; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>((i % 64 < 16) ? (rng() % 8) : (i / 64) & 0xFF);
        break;
    default: // incompressible
        for (; i < out.size(); ++i)
            out[i] = static_cast<std::uint8_t>(rng());
    }
}

void WriteWhole(const std::string& path, std::int64_t size, int kind, unsigned seed) {
    auto f = TFileStream::Open(path, TFileMode::fmCreate);
    if (!f)
        Fail("cannot create " + path);
    std::mt19937 rng(seed);
    TBytes block(1 << 20);
    for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(block.size())) {
        block.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 20)));
        Fill(block, kind, rng);
        f->Write(block.data(), static_cast<std::int64_t>(block.size()));
    }
}

// The plain loops: what a program using zlib directly would write.
std::int64_t DeflateFile(const std::string& from, TStream& to) {
    auto in = TFileStream::Open(from, TFileMode::fmOpenRead);
    z_stream z{};
    deflateInit(&z, 9);
    TBytes input(65536), output(65536);
    std::int64_t n;
    int flush = Z_NO_FLUSH;
    do {
        n = in->Read(input.data(), 65536);
        flush = n < 65536 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = output.data();
            z.avail_out = 65536;
            deflate(&z, flush);
            to.Write(output.data(), 65536 - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    const std::int64_t total = static_cast<std::int64_t>(z.total_out);
    deflateEnd(&z);
    return total;
}

void InflateRange(TStream& from, std::int64_t start, std::int64_t length, const std::string& to) {
    auto out = TFileStream::Open(to, TFileMode::fmCreate);
    from.SetPosition(start);
    z_stream z{};
    inflateInit(&z);
    TBytes input(65536), output(65536);
    int result = Z_OK;
    while (length > 0 && result != Z_STREAM_END) {
        const std::int64_t n = from.Read(input.data(), std::min<std::int64_t>(65536, length));
        length -= n;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = output.data();
            z.avail_out = 65536;
            result = inflate(&z, Z_NO_FLUSH);
            out->Write(output.data(), 65536 - z.avail_out);
        } while (z.avail_out == 0 && result == Z_OK);
    }
    inflateEnd(&z);
}

std::string Join(const std::string& dir, const std::string& name) {
    return IncludeTrailingPathDelimiter(dir) + name;
}

} // namespace

int main(int argc, char** argv) {
    double corpusMB = 50, bigMB = 300;
    int rounds = 5, passes = 3;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--corpus-mb"))
            corpusMB = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--big-mb"))
            bigMB = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--passes"))
            passes = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
    }
    if (dir.empty())
        dir = TempFileName("bench");
    ForceDirectories(Join(dir, "src"));
    ForceDirectories(Join(dir, "out"));
    CreateSharedVersionResource();

    // Memory first, while the process's peak is still low.
    {
        const std::string big = Join(dir, "big.bin");
        WriteWhole(big, static_cast<std::int64_t>(bigMB * 1048576), 1, 7);
        TBrkwCompress engine(nullptr);
        engine.SetCompressedFile(Join(dir, "big.1"));
        engine.SetCompressionLevel(TCompressionLevel::colFastest);
        rtl::TStringList list{big};
        engine.SetFilesToProcess(list);
        engine.AddFiles(TlzhCommand::lzcOverwrite, 0);
        engine.SetExtractDirectory(Join(dir, "out"));
        engine.SetFilesToProcess(list);
        const std::int64_t before = PeakMemory();
        engine.ExtractFiles();
        const double rise = static_cast<double>(PeakMemory() - before) / 1048576.0;
        std::printf("extract %.0f MB file: peak memory rise %.2f MB (goal < 4)\n", bigMB, rise);
        RemoveFile(big);
        RemoveFile(Join(dir, "big.1"));
        RemoveFile(Join(Join(dir, "out"), "big.bin"));
    }

    // The corpus: text, binaries, incompressible data, and hundreds of small files.
    rtl::TStringList files;
    const double unit = corpusMB / 50.0 * 1048576;
    unsigned seed = 1;
    const auto make = [&](const std::string& name, double size, int kind) {
        const std::string path = Join(Join(dir, "src"), name);
        WriteWhole(path, static_cast<std::int64_t>(size), kind, seed++);
        files.Add(path);
    };
    for (int i = 0; i < 8; ++i)
        make("text" + std::to_string(i) + ".txt", 2 * unit, 0);
    for (int i = 0; i < 8; ++i)
        make("prog" + std::to_string(i) + ".dll", 2 * unit, 1);
    for (int i = 0; i < 4; ++i)
        make("media" + std::to_string(i) + ".cab", 2.5 * unit, 2);
    for (int i = 0; i < 400; ++i)
        make("small" + std::to_string(i) + ".ini", unit * 8 / 400, i % 3);

    // Adding: each side runs twice, alternating, and its faster run counts: the machine is
    // shared, and a neighbour's burst should not decide the ratio.
    double plainAdd = 1e9, engineAdd = 1e9;
    TBrkwCompress engine(nullptr);
    for (int round = 0; round < 2; ++round) {
        auto t = Clock::now();
        {
            auto out = TFileStream::Open(Join(dir, "plain.z"), TFileMode::fmCreate);
            for (int i = 0; i < files.Count(); ++i)
                DeflateFile(files[i], *out);
        }
        plainAdd = std::min(plainAdd, Seconds(t));
        engine.SetCompressedFile(Join(dir, "corpus.1"));
        engine.SetFilesToProcess(files);
        t = Clock::now();
        engine.AddFiles(TlzhCommand::lzcOverwrite, 0);
        engineAdd = std::min(engineAdd, Seconds(t));
    }

    // Extracting takes a fraction of adding's time: each sample extracts the corpus several
    // times, each time into an empty folder of its own as an installation does, and the two
    // sides alternate, taking turns to go first.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (int i = 0; i < engine.FileCount(); ++i) {
        TlzhFileStats s;
        engine.GetFileStats(i, s);
        ranges.emplace_back(s.Header.DataStart(), s.Header.CompressedSize());
    }
    const auto folder = [&](const char* side, int pass) {
        return Join(dir, side + std::to_string(pass));
    };
    const auto emptyFolders = [&](const char* side) {
        for (int pass = 0; pass < passes; ++pass) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::u8path(folder(side, pass)), ec);
            ForceDirectories(folder(side, pass));
        }
    };
    const auto plainSample = [&] {
        emptyFolders("plain");
        const auto t = Clock::now();
        for (int pass = 0; pass < passes; ++pass) {
            auto archive = TFileStream::Open(Join(dir, "corpus.1"), TFileMode::fmOpenRead);
            for (std::size_t i = 0; i < ranges.size(); ++i)
                InflateRange(
                    *archive, ranges[i].first, ranges[i].second,
                    Join(folder("plain", pass), ExtractFileName(files[static_cast<int>(i)])));
        }
        return Seconds(t);
    };
    const auto engineSample = [&] {
        emptyFolders("out");
        const auto t = Clock::now();
        for (int pass = 0; pass < passes; ++pass) {
            engine.SetExtractDirectory(folder("out", pass));
            engine.SetFilesToProcess(files);
            engine.ExtractFiles();
        }
        return Seconds(t);
    };
    std::vector<double> plainExtract, engineExtract;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            plainExtract.push_back(plainSample());
            engineExtract.push_back(engineSample());
        } else {
            engineExtract.push_back(engineSample());
            plainExtract.push_back(plainSample());
        }
    }
    std::vector<double> pairRatios;
    for (int round = 0; round < rounds; ++round)
        pairRatios.push_back(plainExtract[round] / engineExtract[round]);
    const auto lowest = [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    };
    const auto highest = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };

    std::printf("corpus %d files, %.0f MB\n", files.Count(), corpusMB);
    std::printf("add:     plain deflate %.2f s, AddFiles colMax %.2f s, ratio %.2f (goal >= 0.9)\n",
                plainAdd, engineAdd, plainAdd / engineAdd);
    std::printf("extract: %d rounds of %d passes; plain inflate %.2f-%.2f s, ExtractFiles "
                "%.2f-%.2f s\n",
                rounds, passes, lowest(plainExtract), highest(plainExtract), lowest(engineExtract),
                highest(engineExtract));
    std::printf("extract: ratio of best times %.2f (goal >= 0.9); ratios of the rounds %.2f-%.2f\n",
                lowest(plainExtract) / lowest(engineExtract), lowest(pairRatios),
                highest(pairRatios));
    FreeSharedVersionResource();
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::u8path(dir), ec);
    return 0;
}
