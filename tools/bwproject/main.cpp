// bwproject: the author's tool for installation projects.
//
//   bwproject check PROJECT                   read the project as the setup program will
//   bwproject stamp PROJECT SETUP_EXE OUT_EXE  check, then write it into a copy of a setup program
//   bwproject show EXE                         print the project an executable carries
//
// Exit codes: 0 done, 1 the project or executable is at fault, 2 wrong usage.
#include "app/MainForm.h"
#include "app/ProjectResource.h"
#include "components/cmp_TInstallContainer.h"
#include "net/cmp_TNetInstallLocation.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "system/SystemProgram.h"
#include "common/routines_API.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <fstream>
#include <sstream>

namespace {

using bw::Narrow;
using bw::Widen;

const char kUsage[] =
    "Usage:\n"
    "  bwproject check PROJECT\n"
    "      Reads PROJECT as the setup program will; reports each error as\n"
    "      FILE:LINE:COLUMN: message.\n"
    "  bwproject stamp PROJECT SETUP_EXE OUT_EXE\n"
    "      Checks PROJECT, resolves its relative source paths against the\n"
    "      project's folder, and writes it into OUT_EXE, a copy of SETUP_EXE.\n"
    "  bwproject show EXE\n"
    "      Prints the project that EXE carries, in the project text format.\n"
    "  bwproject classes\n"
    "      Prints the reference of every class a project may name (Markdown).\n"
    "  bwproject --help\n"
    "Exit codes: 0 done, 1 the project or executable is at fault, 2 wrong usage.\n";

struct TUsageError {
    std::string Message;
};

// Console output in UTF-8, whatever the console's code page.
void Print(FILE* stream, const std::string& text) {
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(Widen(path).c_str(), std::ios::binary);
    if (!in)
        throw rtl::Exception(rtl::Format("Cannot read %s", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<app::TForm1> LoadProject(const std::string& path) {
    auto form = std::make_unique<app::TForm1>(nullptr);
    rtl::TReadOptions options;
    options.FileName = path;
    options.CallLoaded = false; // the author's machine runs nothing of the project
    options.Designing = true;
    rtl::ReadProject(rtl::ParseProject(ReadFile(path), path), *form, options);
    return form;
}

// The folder of a file, from its full path.
std::string FolderOf(const std::string& path) {
    std::wstring full(MAX_PATH * 4, L'\0');
    wchar_t* namePart = nullptr;
    const DWORD n = GetFullPathNameW(Widen(path).c_str(), static_cast<DWORD>(full.size()),
                                     full.data(), &namePart);
    if (n == 0 || n >= full.size() || !namePart)
        throw rtl::Exception(rtl::Format("Cannot find the folder of %s", path));
    full.resize(static_cast<std::size_t>(namePart - full.data()));
    return Narrow(full);
}

int Check(const std::string& project) {
    auto form = LoadProject(project);
    Print(stdout, rtl::Format("%s: no errors (%d components)\n", project, form->ComponentCount()));
    return 0;
}

int Stamp(const std::string& project, const std::string& setupExe, const std::string& outExe) {
    auto form = LoadProject(project);
    rtl::ResolvePathProperties(*form, FolderOf(project));
    if (!CopyFileW(Widen(setupExe).c_str(), Widen(outExe).c_str(), FALSE))
        throw rtl::Exception(rtl::Format("Cannot copy %s to %s (error %d)", setupExe, outExe,
                                         static_cast<int>(GetLastError())));
    app::WriteProjectResources(outExe, rtl::WriteProjectText(*form), form->ApplicationTitle());
    Print(stdout, rtl::Format("%s: stamped into %s\n", project, outExe));
    return 0;
}

int Show(const std::string& exe) {
    HMODULE module = LoadLibraryExW(Widen(exe).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        throw rtl::Exception(rtl::Format("Cannot open %s as a Windows program (error %d)", exe,
                                         static_cast<int>(GetLastError())));
    const std::optional<std::string> text = app::ReadTextResource(module, app::kProjectResource);
    FreeLibrary(module);
    if (!text)
        throw rtl::Exception(rtl::Format("%s carries no installation project", exe));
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
