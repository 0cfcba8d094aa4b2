// bwarc: the archive tool. Lists, checks, adds to, extracts from and spans archives of the setup
// toolkit. Exit codes: 0 done, 1 failed (the message names the file), 2 wrong usage.
#include "archive/cmp_TBrkwCompress.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace {

using namespace bw;

const char* const Usage =
    "usage: bwarc COMMAND ARCHIVE [options] [files]\n"
    "\n"
    "commands:\n"
    "  list ARCHIVE                 one line a file: name, FileID, sizes, ratio, date, version, "
    "disks\n"
    "  check ARCHIVE                inflate every file and verify its size and check value\n"
    "  add ARCHIVE FILE...          compress files into the archive (a new archive unless "
    "--append)\n"
    "      --id N                   the FileID of the added files (default 0)\n"
    "      --level none|fastest|default|max   compression level (default max)\n"
    "      --append                 append to an existing archive\n"
    "  extract ARCHIVE [NAME...]    extract the named files (default: all)\n"
    "      --dir DIR                the directory to extract into (default: the current one)\n"
    "      --overwrite always|never|version|date|versiondate   rule for existing files (always)\n"
    "  span ARCHIVE DIR             copy the archive onto numbered disk files in DIR\n"
    "      --name NAME              the name of the first disk file (default files.1)\n"
    "      --disk-size BYTES        the size of each disk (default: unlimited)\n"
    "\n"
    "  --offset N                   position of the archive inside its file (list, check, "
    "extract)\n"
    "  --help                       this text\n";

struct TUsageError {
    std::string Message;
};

struct TArgs {
    std::string Command, Archive;
    std::vector<std::string> Files;
    std::map<std::string, std::string> Options;

    bool Has(const std::string& o) const { return Options.count(o) != 0; }
    std::string Get(const std::string& o, const std::string& def) const {
        const auto it = Options.find(o);
        return it == Options.end() ? def : it->second;
    }
    std::int64_t Number(const std::string& o, std::int64_t def) const {
        std::int64_t v = def;
        if (Has(o) && (!rtl::TryStrToInt64(Get(o, ""), v) || v < 0))
            throw TUsageError{"--" + o + " takes a number that is not negative"};
        return v;
    }
};

TArgs Parse(const std::vector<std::string>& argv) {
    static const std::map<std::string, bool> known = {
        {"id", true},   {"level", true},     {"append", false}, {"dir", true},  {"overwrite", true},
        {"name", true}, {"disk-size", true}, {"offset", true},  {"help", false}};
    TArgs args;
    std::vector<std::string> plain;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (a.rfind("--", 0) != 0) {
            plain.push_back(a);
            continue;
        }
        const std::string name = a.substr(2);
        const auto it = known.find(name);
        if (it == known.end())
            throw TUsageError{"unknown option " + a};
        if (it->second && i + 1 >= argv.size())
            throw TUsageError{a + " needs a value"};
        args.Options[name] = it->second ? argv[++i] : "";
    }
    if (args.Has("help"))
        return args;
    if (plain.size() < 2)
        throw TUsageError{"a command and an archive are needed"};
    args.Command = plain[0];
    args.Archive = plain[1];
    args.Files.assign(plain.begin() + 2, plain.end());
    return args;
}

template <class E>
E EnumValue(const std::string& text, const std::string& prefix, const char* option) {
    const int i = EnumInfo(E{}).IndexOf(prefix + text);
    if (i < 0)
        throw TUsageError{std::string("unknown value for --") + option + ": " + text};
    return static_cast<E>(i);
}

// Text from an archive, with its control characters escaped as \xNN: a name must not move the
// terminal's cursor or hide what follows.
std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DateText(rtl::TDateTime date) {
    int y, mo, d, h, mi, s;
    if (!DecodeDateTime(date, y, mo, d, h, mi, s))
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return buf;
}

void Open(TBrkwCompress& engine, const TArgs& args) {
    engine.SetCompressedFile(args.Archive);
    engine.SetOffset(static_cast<std::int32_t>(args.Number("offset", 0)));
    engine.LoadHeaders();
}

int List(TBrkwCompress& engine, const TArgs& args) {
    Open(engine, args);
    std::printf("%-40s %6s %10s %10s %5s %-19s %-15s %s\n", "name", "id", "size", "packed", "ratio",
                "date", "version", "disks");
    for (int i = 0; i < engine.FileCount(); ++i) {
        TlzhFileStats s;
        engine.GetFileStats(i, s);
        const TFileHeader& h = s.Header;
        std::printf("%-40s %6d %10d %10d %4d%% %-19s %-15s %d-%d\n",
                    Printable(h.FileName()).c_str(), h.FileID(), h.UncompressedSize(),
                    h.CompressedSize(), s.CompressionRatio, DateText(h.FileDate()).c_str(),
                    Printable(h.FileVersion()).c_str(), h.FirstDisk(), h.LastDisk());
    }
    return 0;
}

int Check(TBrkwCompress& engine, const TArgs& args) {
    Open(engine, args);
    const int count = engine.FileCount();
    for (int i = 0; i < count; ++i) {
        TlzhFileStats s;
        engine.GetFileStats(i, s);
        try {
            engine.CheckFile(i);
        } catch (const rtl::Exception& e) {
            std::fprintf(stderr, "bwarc: %s: %s: %s\n", args.Archive.c_str(),
                         Printable(s.FileName).c_str(), Printable(e.what()).c_str());
            return 1;
        }
    }
    std::printf("%s: %d files ok\n", args.Archive.c_str(), count);
    return 0;
}

int Add(TBrkwCompress& engine, const TArgs& args) {
    if (args.Files.empty())
        throw TUsageError{"add needs the files to add"};
    engine.SetCompressedFile(args.Archive);
    engine.SetCompressionLevel(
        EnumValue<TCompressionLevel>(args.Get("level", "max"), "col", "level"));
    rtl::TStringList files;
    for (const auto& f : args.Files)
        files.Add(f);
    engine.SetFilesToProcess(files);
    engine.AddFiles(args.Has("append") ? TlzhCommand::lzcOnlyAdd : TlzhCommand::lzcOverwrite,
                    static_cast<int>(args.Number("id", 0)));
    return 0;
}

int Extract(TBrkwCompress& engine, const TArgs& args) {
    Open(engine, args);
    engine.SetExtractDirectory(args.Get("dir", "."));
    engine.SetOverwrite(
        EnumValue<TOverwriteType>(args.Get("overwrite", "always"), "ow", "overwrite"));
    const auto extract = [&](const std::string& name, std::optional<std::int32_t> fileID) {
        rtl::TStringList names;
        names.Add(name);
        engine.SetFilesToProcess(names);
        engine.ExtractFiles(fileID);
    };
    for (const auto& f : args.Files)
        extract(f, std::nullopt);
    // Every file, each by its name and FileID: two files can be stored under one name.
    if (args.Files.empty())
        for (int i = 0; i < engine.FileCount(); ++i) {
            TlzhFileStats s;
            engine.GetFileStats(i, s);
            extract(s.FileName, s.Header.FileID());
        }
    return 0;
}

int Span(TBrkwCompress& engine, const TArgs& args) {
    if (args.Files.size() != 1)
        throw TUsageError{"span needs the directory to write the disks to"};
    Open(engine, args);
    engine.SetDiskSize(args.Number("disk-size", 0));
    engine.OnNewDisk = [](TBrkwCompress&, int disk, std::string& path) {
        std::printf("disk %d in %s\n", disk, path.c_str());
    };
    ForceDirectories(args.Files[0]);
    engine.CopyToDisks(args.Files[0], args.Get("name", "files.1"));
    return 0;
}

int Run(const std::vector<std::string>& argv) {
    TArgs args;
    try {
        args = Parse(argv);
        if (args.Has("help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        static const std::map<std::string, std::function<int(TBrkwCompress&, const TArgs&)>>
            commands = {{"list", List},
                        {"check", Check},
                        {"add", Add},
                        {"extract", Extract},
                        {"span", Span}};
        const auto command = commands.find(args.Command);
        if (command == commands.end())
            throw TUsageError{"unknown command " + args.Command};
        CreateSharedVersionResource();
        TBrkwCompress engine(nullptr);
        const int rc = command->second(engine, args);
        FreeSharedVersionResource();
        return rc;
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "bwarc: %s\n%s", e.Message.c_str(), Usage);
        return 2;
    } catch (const std::exception& e) {
        // Engine messages name the file; the archive is named here for those that do not.
        std::fprintf(stderr, "bwarc: %s: %s\n", args.Archive.c_str(), Printable(e.what()).c_str());
        FreeSharedVersionResource();
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The wide command line, so that file names outside the ANSI code page arrive intact.
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i < count; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, s.data(), n, nullptr, nullptr);
        args.push_back(s);
    }
    LocalFree(wide);
    (void)argc;
#else
    args.assign(argv + 1, argv + argc);
#endif
    return Run(args);
}
