// bwproject: the author's tool for installation projects.
//
//   bwproject check PROJECT                   report what would fail or surprise later
//   bwproject stamp PROJECT SETUP_EXE OUT_EXE  expand the project into a copy of a setup program
//   bwproject show FILE                        print the project a program, a distribution or a
//                                              project text (expanded) stands for
//   bwproject build PROJECT BUILD_DIR          stamp, then build the distribution into BUILD_DIR
//   bwproject language TABLE                   print a language table as a project's lines
//
// Exit codes: 0 done (check: no errors), 1 the project or executable is at fault (check: an
// error), 2 wrong usage.
#include "app/MainForm.h"
#include "app/ProjectResource.h"
#include "archive/cmp_TBrkwCompress.h"
#include "components/cmp_TInstallContainer.h"
#include "components/cmp_TInstallFile.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "system/SystemProgram.h"
#include "translate/cmp_TTranslator.h"
#include "common/routines_API.h"
#include "common/routines_Strings.h"
#include "tools/bwproject/Project.h"
#include "ui/dlgcmp_TBaseDlg.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using bw::Narrow;
using bw::Widen;

const char kUsage[] =
    "Usage:\n"
    "  bwproject check PROJECT\n"
    "      Reads PROJECT as the setup program will and reports what would fail or\n"
    "      surprise later, each as FILE:LINE:COLUMN: error|warning: OBJECT: text.\n"
    "      Warnings alone end with 0, errors with 1.\n"
    "  bwproject stamp PROJECT SETUP_EXE OUT_EXE\n"
    "      Reads PROJECT, resolves its relative source paths against the project's\n"
    "      folder, expands its folder includes, fills in its defaults, and writes\n"
    "      it into OUT_EXE, a copy of SETUP_EXE.\n"
    "  bwproject show FILE\n"
    "      Prints the project that FILE carries (a stamped setup program or a\n"
    "      distribution's setup.exe), or the project text FILE as stamping makes it.\n"
    "  bwproject build PROJECT BUILD_DIR\n"
    "      Stamps PROJECT into the setup program beside this tool and runs it with\n"
    "      -b: the distribution (setup.exe, setup.1, files.1) goes to BUILD_DIR.\n"
    "      Prints the files, their sizes, the archive's ratio and the time taken.\n"
    "      A failed build says why on standard error and leaves BUILD_DIR as it was.\n"
    "  bwproject language TABLE\n"
    "      Reads the language table TABLE (brki<Language>.txt, in UTF-8 with a\n"
    "      byte-order mark or in the language's code page), checks it, and prints\n"
    "      it as the translator's lgLanguage.Strings lines of a project text.\n"
    "  bwproject classes\n"
    "      Prints the reference of every class a project may name (Markdown).\n"
    "  bwproject --help\n"
    "Exit codes: 0 done, 1 the project or executable is at fault (check: an\n"
    "error), 2 wrong usage.\n";

struct TUsageError {
    std::string Message;
};

// Console output in UTF-8, whatever the console's code page.
void Print(FILE* stream, const std::string& text) {
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

bool HasEngine(const app::TForm1& form) {
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (dynamic_cast<bw::TCustomInstall*>(form.Components(i)))
            return true;
    return false;
}

// Each finding as FILE:LINE:COLUMN: error|warning: OBJECT: text, then a summary line; exit code
// 1 when there is an error, 0 otherwise (warnings alone pass).
int Check(const std::string& path) {
    bwproject::TProject project = bwproject::ReadProjectFile(path);
    const std::vector<bwproject::TFinding> findings = bwproject::CheckProject(project);
    int errors = 0;
    for (const bwproject::TFinding& f : findings) {
        errors += f.Error ? 1 : 0;
        Print(stdout, rtl::Format("%s:%d:%d: %s: %s: %s\n", path, f.Pos.Line, f.Pos.Column,
                                  f.Error ? "error" : "warning", f.Object, f.Text));
    }
    const int components = project.Form->ComponentCount();
    if (findings.empty())
        Print(stdout, rtl::Format("%s: no errors (%d components)\n", path, components));
    else
        Print(stdout, rtl::Format("%s: %d error(s), %d warning(s) (%d components)\n", path, errors,
                                  static_cast<int>(findings.size()) - errors, components));
    return errors ? 1 : 0;
}

// Writes the expanded Project into OutExe, a copy of SetupExe.
void StampInto(const bwproject::TProject& project, const std::string& setupExe,
               const std::string& outExe) {
    app::TForm1* form = project.Form.get();
    // A licence named by its file travels inside the program.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* manager = dynamic_cast<bw::TDialogManager*>(form->Components(i)))
            manager->StoreLicenseFile();
    if (!CopyFileW(Widen(setupExe).c_str(), Widen(outExe).c_str(), FALSE))
        throw rtl::Exception(rtl::Format("Cannot copy %s to %s (error %d)", setupExe, outExe,
                                         static_cast<int>(GetLastError())));
    app::WriteProjectResources(outExe, rtl::WriteProjectText(*form), form->ApplicationTitle());
}

int Stamp(const std::string& path, const std::string& setupExe, const std::string& outExe) {
    bwproject::TProject project = bwproject::ReadProjectFile(path);
    bwproject::Expand(project);
    StampInto(project, setupExe, outExe);
    Print(stdout, rtl::Format("%s: stamped into %s\n", path, outExe));
    return 0;
}

std::int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<std::int64_t>(data.nFileSizeLow) |
           (static_cast<std::int64_t>(data.nFileSizeHigh) << 32);
}

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// The full path of a file or folder.
std::string FullPath(const std::string& path) {
    std::wstring full(MAX_PATH * 4, L'\0');
    const DWORD n = GetFullPathNameW(Widen(path).c_str(), static_cast<DWORD>(full.size()),
                                     full.data(), nullptr);
    if (n == 0 || n >= full.size())
        throw rtl::Exception(rtl::Format("Cannot find the full path of %s", path));
    full.resize(n);
    return Narrow(full);
}

FILETIME LastWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data))
        throw rtl::Exception(rtl::Format("Cannot read the time of %s", path));
    return data.ftLastWriteTime;
}

void CopyInto(const std::string& source, const std::string& target) {
    if (!CopyFileW(Widen(source).c_str(), Widen(target).c_str(), FALSE))
        throw rtl::Exception(rtl::Format("Cannot copy %s to %s (error %d)", source, target,
                                         static_cast<int>(GetLastError())));
}

// Starts Program with Parameters through the shell, which asks for the administrator's rights
// the setup program's manifest requires, and waits for its end; its exit code.
// Progress is told the seconds gone while the program runs, once a second.
DWORD RunAndWait(const std::string& program, const std::string& parameters,
                 const std::function<void(int)>& progress) {
    const std::wstring file = Widen(program), args = Widen(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.c_str();
    info.lpParameters = args.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info) || !info.hProcess)
        throw rtl::Exception(
            rtl::Format("Cannot start %s (error %d)", program, static_cast<int>(GetLastError())));
    for (int seconds = 1; WaitForSingleObject(info.hProcess, 1000) == WAIT_TIMEOUT; ++seconds)
        progress(seconds);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    return code;
}

// The folder in which the setup program is stamped and run: inside the build directory, under
// a fixed name, so that a second build of the same project stores the same path in setup.1.
// It holds the toolkit's marker and loading program too, so that the build finds them beside
// the setup program; it is removed after the build.
struct TStage {
    std::string Dir;
    std::vector<std::string> Files;
    ~TStage() {
        for (const std::string& file : Files)
            DeleteFileW(Widen(file).c_str());
        RemoveDirectoryW(Widen(Dir).c_str());
    }
    std::string Add(const std::string& name) {
        Files.push_back(Dir + "\\" + name);
        return Files.back();
    }
};

int Build(const std::string& project, const std::string& buildDirArg) {
    // Without an engine the setup program would only show its window: nothing would be built.
    const DWORD started = GetTickCount();
    bwproject::TProject read = bwproject::ReadProjectFile(project);
    bwproject::Expand(read);
    if (!HasEngine(*read.Form))
        throw rtl::Exception(
            rtl::Format("%s has no TInstall component: there is nothing to build", project));
    const std::string toolkit = bwproject::FolderOf(bw::ThisModuleFileName());
    const std::string setupProgram = toolkit + "bwsetup.exe";
    const std::string buildDir = FullPath(buildDirArg);
    for (const char* name : {"bwsetup.exe", "B32V35.TXT", "BrackwenLoadProgram.exe"})
        if (GetFileAttributesW(Widen(toolkit + name).c_str()) == INVALID_FILE_ATTRIBUTES)
            throw rtl::Exception(rtl::Format("The toolkit folder %s has no %s", toolkit, name));
    const bool made = CreateDirectoryW(Widen(buildDir).c_str(), nullptr);
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS)
        throw rtl::Exception(rtl::Format("Cannot create the build directory %s", buildDir));
    // A build directory made for a build that fails goes again (it is empty then).
    struct TMadeDirectory {
        std::string Dir;
        bool Made, Keep = false;
        ~TMadeDirectory() {
            if (Made && !Keep)
                RemoveDirectoryW(Widen(Dir).c_str());
        }
    } madeDirectory{buildDir, made};
    TStage stage{buildDir + "\\~program", {}};
    if (!CreateDirectoryW(Widen(stage.Dir).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        throw rtl::Exception(rtl::Format("Cannot create the folder %s", stage.Dir));

    // The program is named after the project; it is the first file of setup.1.
    std::string base = project.substr(project.find_last_of("\\/:") + 1);
    base = base.substr(0, base.find_last_of('.')) + ".exe";
    const std::string program = stage.Add(base);
    StampInto(read, setupProgram, program);
    // setup.1 records the program's time: the time of its sources, not of this run.
    FILETIME time = LastWriteTime(project);
    const FILETIME setupTime = LastWriteTime(setupProgram);
    if (CompareFileTime(&setupTime, &time) > 0)
        time = setupTime;
    const HANDLE file = CreateFileW(Widen(program).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    const bool timed = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &time);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!timed)
        throw rtl::Exception(rtl::Format("Cannot set the time of %s", program));
    for (const char* name : {"B32V35.TXT", "BrackwenLoadProgram.exe"})
        CopyInto(toolkit + name, stage.Add(name));
    // The second line names the file that receives a failure's reason: the setup program then
    // shows no message box, and the reason reaches this tool's standard error.
    const std::string inf = stage.Add("BUILD.INF");
    const std::string report = stage.Add("BUILD.ERR");
    std::ofstream(Widen(inf).c_str(), std::ios::binary) << buildDir << "\r\n" << report << "\r\n";

    // A progress line on a terminal only: a file or pipe gets the report alone.
    DWORD mode = 0;
    const bool terminal = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    const DWORD code = RunAndWait(program, "-b", [&](int seconds) {
        if (terminal)
            Print(stdout, rtl::Format("\rbuilding %s: %d s", project, seconds));
    });
    if (terminal) // the progress line goes again
        Print(stdout, "\r" + std::string(79, ' ') + "\r");
    if (code != 0) {
        std::string reason;
        try {
            reason = bwproject::ReadText(report);
        } catch (const rtl::Exception&) {
            reason = rtl::Format("the setup program ended with exit code %d and gave no reason",
                                 static_cast<int>(code));
        }
        Print(stderr, rtl::Format("%s: the build into %s failed: %s\n", project, buildDir, reason));
        return 1;
    }
    madeDirectory.Keep = true;
    Print(stdout, rtl::Format("%s: built into %s in %.1f s\n", project, buildDir,
                              (GetTickCount() - started) / 1000.0));
    for (const char* name : {"setup.exe", "setup.1", "files.1"})
        if (GetFileAttributesW(Widen(buildDir + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES) {
            const std::string size = Grouped(FileSize(buildDir + "\\" + name));
            Print(stdout, "  " + std::string(name) + std::string(10 - std::strlen(name), ' ') +
                              std::string(size.size() < 12 ? 12 - size.size() : 0, ' ') + size +
                              " bytes\n");
        }
    // What the project's files came to in their archive.
    int files = 0;
    std::int64_t sources = 0;
    for (int i = 0; i < read.Form->ComponentCount(); ++i)
        if (auto* file = dynamic_cast<bw::TCustomInstallFile*>(read.Form->Components(i)))
            if (file->Include()) {
                ++files;
                sources += FileSize(file->SourcePath());
            }
    const std::int64_t archived = FileSize(buildDir + "\\files.1");
    if (files > 0 && archived > 0)
        Print(stdout, rtl::Format("  %d files, %s bytes compressed to %s (%d%%)\n", files,
                                  Grouped(sources), Grouped(archived),
                                  static_cast<int>(sources ? archived * 100 / sources : 100)));
    return 0;
}

std::optional<std::string> ProjectOfProgram(const std::string& exe) {
    HMODULE module = LoadLibraryExW(Widen(exe).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        throw rtl::Exception(rtl::Format("Cannot open %s as a Windows program (error %d)", exe,
                                         static_cast<int>(GetLastError())));
    std::optional<std::string> text = bw::ReadTextResource(module, app::kProjectResource);
    FreeLibrary(module);
    return text;
}

// A distribution's setup.exe carries no project itself: the setup program that does is the
// first file of setup.1, appended to setup.exe (found through the extraction info block at its
// end) or beside it. It is unpacked into a folder of its own for the reading.
std::optional<std::string> ProjectOfDistribution(const std::string& exe) {
    const std::string bytes = bwproject::ReadText(exe);
    constexpr std::size_t kInfoSize = 56;
    std::string archive = bwproject::FolderOf(exe) + "setup.1";
    std::int32_t offset = 0;
    if (bytes.size() >= kInfoSize) {
        const char* info = bytes.data() + bytes.size() - kInfoSize;
        if (info[0] == 14 && std::memcmp(info + 1, "SELFEXTRACTING", 14) == 0) {
            std::memcpy(&offset, info + 16, 4);
            archive = exe;
        }
    }
    if (GetFileAttributesW(Widen(archive).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    bw::TBrkwCompress engine(nullptr);
    engine.SetCompressedFile(archive);
    engine.SetOffset(offset);
    if (engine.FileCount() == 0)
        return std::nullopt;
    bw::TlzhFileStats stats;
    engine.GetFileStats(0, stats);
    const std::string temp = bw::CreateTempBatchName(false) + ".d";
    if (!CreateDirectoryW(Widen(temp).c_str(), nullptr))
        throw rtl::Exception(rtl::Format("Cannot create the folder %s", temp));
    const std::string program = temp + "\\" + bw::ExtractFileName(stats.FileName);
    struct TCleanUp {
        std::string Dir, File;
        ~TCleanUp() {
            DeleteFileW(Widen(File).c_str());
            RemoveDirectoryW(Widen(Dir).c_str());
        }
    } cleanUp{temp, program};
    engine.SetFilesToProcess(rtl::TStringList{stats.FileName});
    engine.SetExtractDirectory(temp);
    engine.SetOverwrite(bw::TOverwriteType::owAlways);
    engine.ExtractFiles();
    return ProjectOfProgram(program);
}

// The project a program or distribution carries, or the project text at Path as stamping
// would make it (folder includes expanded, defaults filled in).
int Show(const std::string& path) {
    const std::string bytes = bwproject::ReadText(path);
    if (bytes.rfind("MZ", 0) != 0) {
        bwproject::TProject project = bwproject::ReadProjectFile(path);
        bwproject::Expand(project);
        Print(stdout, rtl::WriteProjectText(*project.Form));
        return 0;
    }
    std::optional<std::string> text = ProjectOfProgram(path);
    if (!text)
        text = ProjectOfDistribution(path);
    if (!text)
        throw rtl::Exception(rtl::Format("%s carries no installation project", path));
    Print(stdout, *text);
    return 0;
}

// The default of a property as a project would write it.
std::string DefaultText(const rtl::TPropInfo& p) {
    switch (p.Kind) {
    case rtl::TPropKind::Persistent:
        return "(sub-properties)";
    case rtl::TPropKind::StringList:
    case rtl::TPropKind::Collection:
    case rtl::TPropKind::Binary:
        return "empty";
    case rtl::TPropKind::Component:
        return "none";
    default:
        break;
    }
    if (!p.Default)
        return "(always written)";
    const rtl::TValue& v = *p.Default;
    switch (p.Kind) {
    case rtl::TPropKind::Boolean:
        return std::get<bool>(v) ? "True" : "False";
    case rtl::TPropKind::String:
        return rtl::QuoteString(std::get<std::string>(v));
    case rtl::TPropKind::Float:
    case rtl::TPropKind::DateTime:
        return rtl::Format("%s", std::get<double>(v));
    case rtl::TPropKind::Enumeration:
        return p.Enum->Names.at(static_cast<std::size_t>(std::get<std::int64_t>(v)));
    case rtl::TPropKind::Set: {
        std::string names;
        for (std::size_t i = 0; i < p.Enum->Names.size(); ++i)
            if ((std::get<std::int64_t>(v) >> i) & 1)
                names += (names.empty() ? "" : ", ") + p.Enum->Names[i];
        return "[" + names + "]";
    }
    default:
        return std::to_string(std::get<std::int64_t>(v));
    }
}

std::string KindText(const rtl::TPropInfo& p) {
    switch (p.Kind) {
    case rtl::TPropKind::Enumeration:
    case rtl::TPropKind::Set: {
        std::string names;
        for (const std::string& n : p.Enum->Names)
            names += (names.empty() ? "" : ", ") + n;
        return rtl::Format("%s %s (%s)", p.Kind == rtl::TPropKind::Set ? "set of" : "enumeration",
                           p.Enum->TypeName, names);
    }
    case rtl::TPropKind::Component:
    case rtl::TPropKind::Persistent:
        return rtl::Format("%s (%s)",
                           p.Kind == rtl::TPropKind::Component ? "reference" : "sub-object",
                           p.ClassOf().Name);
    case rtl::TPropKind::Integer:
        return rtl::Format("integer, %d to %d", p.Min, p.Max);
    default:
        return rtl::PropKindDescription(p.Kind);
    }
}

// The reference of every registered class and of the sub-object classes they use, from the
// run-time class information itself.
int Classes() {
    std::string out = "# Classes a project may name\n\nGenerated by `bwproject classes` from the "
                      "classes' own run-time information.\n";
    for (const rtl::TClassInfo* c : rtl::RegisteredClasses()) {
        out += rtl::Format("\n## %s\n\n", c->Name);
        std::string chain;
        for (const rtl::TClassInfo* a = c->Parent; a; a = a->Parent)
            chain += (chain.empty() ? "" : " > ") + a->Name;
        out += rtl::Format("Derives from: %s.\n\n| Property | Kind | Default |\n|---|---|---|\n",
                           chain);
        std::vector<const rtl::TPropInfo*> props = c->AllProperties();
        for (const rtl::TPropInfo* p : props) {
            out += rtl::Format("| `%s` | %s | %s |\n", p->Name, KindText(*p), DefaultText(*p));
            if (p->Kind == rtl::TPropKind::Persistent)
                for (const rtl::TPropInfo* sub : p->ClassOf().AllProperties())
                    out += rtl::Format("| `%s.%s` | %s | %s |\n", p->Name, sub->Name,
                                       KindText(*sub), DefaultText(*sub));
        }
    }
    Print(stdout, out);
    return 0;
}

// A language table file as the lines of a project text that fill the translator's language: the
// table is read in its language's code page (or UTF-8) and parsed, so that a bad line is reported
// now with its file, not when the project is read.
int Language(const std::string& path) {
    const std::string file = path.substr(path.find_last_of("\\/") + 1);
    bw::translation::TTranslator translator(nullptr);
    bw::translation::TLanguage* language = nullptr;
    for (bw::translation::TLanguage* l : translator.Languages())
        if (rtl::SameText(l->TableFile(), file))
            language = l;
    if (!language)
        throw rtl::Exception(rtl::Format(
            "%s: a language table is named brki<Language>.txt, for one of the languages of the "
            "translator (brkiFrench.txt, brkiJapanese.txt, ...)",
            path));
    try {
        language->Strings()->LoadFromBytes(bwproject::ReadText(path));
    } catch (const rtl::Exception& e) {
        throw rtl::Exception(path + ": " + e.Message());
    }
    std::string out =
        rtl::Format("lg%s.Strings = (\n", bw::LanguageName(language->LanguageIdent()));
    for (int i = 0; i < language->Strings()->Count(); ++i)
        out += "  " + rtl::QuoteString(language->Strings()->Get(i)) + "\n";
    Print(stdout, out + ")\n");
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty())
        throw TUsageError{"a command is missing"};
    const std::string& command = args[0];
    auto expect = [&](std::size_t count) {
        if (args.size() != count + 1)
            throw TUsageError{
                rtl::Format("%s takes %d argument(s)", command, static_cast<int>(count))};
    };
    if (command == "--help" || command == "-h" || command == "help") {
        Print(stdout, kUsage);
        return 0;
    }
    if (command == "check") {
        expect(1);
        return Check(args[1]);
    }
    if (command == "stamp") {
        expect(3);
        return Stamp(args[1], args[2], args[3]);
    }
    if (command == "show") {
        expect(1);
        return Show(args[1]);
    }
    if (command == "build") {
        expect(2);
        return Build(args[1], args[2]);
    }
    if (command == "language") {
        expect(1);
        return Language(args[1]);
    }
    if (command == "classes") {
        expect(0);
        return Classes();
    }
    throw TUsageError{rtl::Format("unknown command %s", command)};
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Texts go out byte for byte: UTF-8 with LF line ends, as the files they may become.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Narrow(argv[i]));
    app::RegisterProjectClasses();
    // The install components of a project register themselves in the program-wide lists.
    bw::TInstallProgram installProgram;
    bw::TNetProgram netProgram;
    bw::TSystemProgram systemProgram;
    try {
        return Run(args);
    } catch (const TUsageError& e) {
        Print(stderr, "bwproject: " + e.Message + "\n\n" + kUsage);
        return 2;
    } catch (const std::exception& e) {
        Print(stderr, std::string(e.what()) + "\n");
        return 1;
    }
}
