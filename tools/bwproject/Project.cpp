#include "tools/bwproject/Project.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "components/cmp_TInstallFile.h"
#include "components/cmp_TInstallFileGroup.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"
#include "rtl/ProjectReader.h"
#include "system/cmp_TInstallRegistry.h"
#include "system/cmp_TInstallShellLink.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace bwproject {

using bw::Narrow;
using bw::Widen;

std::string ReadText(const std::string& path) {
    std::ifstream in(Widen(path).c_str(), std::ios::binary);
    if (!in)
        throw rtl::Exception(rtl::Format("Cannot read %s", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

namespace {

const rtl::TObjectNode* FindNode(const rtl::TObjectNode& node, const std::string& name) {
    if (rtl::SameText(node.Name, name))
        return &node;
    for (const rtl::TObjectNode& child : node.Children)
        if (const rtl::TObjectNode* found = FindNode(child, name))
            return found;
    return nullptr;
}

template <class T> std::vector<T*> ComponentsOf(const rtl::TComponent& root) {
    std::vector<T*> out;
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(root.Components(i)))
            out.push_back(c);
    return out;
}

// The first "%"-pair of Text whose letter is not one of Known ("%%" always is); empty when
// every one is known.
std::string UnknownVariable(const std::string& text, const std::string& known) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 == text.size())
            return "%";
        const char letter =
            static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        if (letter != '%' && known.find(letter) == std::string::npos)
            return text.substr(i, 2);
        ++i;
    }
    return {};
}

// The file's data travel over the internet in this distribution.
bool ComesFromNet(const bw::TCustomInstall& engine, const bw::TCustomInstallFile& file) {
    return engine.DistributeType() == bw::TDistributeType::dtWeb ||
           (engine.DistributeType() == bw::TDistributeType::dtTraditionalNet && file.Net());
}

// The object, or a container above it, names a net location that says where to log in.
bool HasNetLocation(const bw::TInstallObject* object) {
    for (; object; object = dynamic_cast<const bw::TInstallObject*>(object->Container()))
        if (const auto* related = dynamic_cast<const bw::TFileRelated*>(object))
            if (related->NetLocation() && related->NetLocation()->LoginInformation()->IsFilledIn())
                return true;
    return false;
}

// The objects whose files a folder include made: they are reported at the include.
std::string ReportedName(const TProject& project, const std::string& name) {
    std::string shown = name;
    while (!FindNode(project.Tree, shown) && shown.find('_') != std::string::npos)
        shown = shown.substr(0, shown.rfind('_'));
    return shown;
}

} // namespace

rtl::TSourcePos TProject::PosOf(const std::string& name, const std::string& property) const {
    const rtl::TObjectNode* node = FindNode(Tree, name);
    if (!node)
        return Tree.Pos;
    for (const rtl::TPropertyNode& p : node->Properties)
        if (!property.empty() && rtl::SameText(p.Name, property))
            return p.Pos;
    return node->Pos;
}

TProject ReadProjectFile(const std::string& path) {
    TProject project;
    project.Path = path;
    project.Tree = rtl::ParseProject(ReadText(path), path);
    project.Form = std::make_unique<app::TForm1>(nullptr);
    rtl::TReadOptions options;
    options.FileName = path;
    options.CallLoaded = false; // the author's machine runs nothing of the project
    options.Designing = true;
    rtl::ReadProject(project.Tree, *project.Form, options);
    // What the tool changes from now on goes through the setters as an author's edits do.
    project.Form->EndLoading();
    for (int i = 0; i < project.Form->ComponentCount(); ++i)
        project.Form->Components(i)->EndLoading();
    rtl::ResolvePathProperties(*project.Form, FolderOf(path));
    return project;
}

namespace {

// Expands every folder include; a failure is reported at the group's IncludeFolder.
void ExpandFolders(TProject& project, std::vector<TFinding>* findings) {
    for (bw::TInstallFileGroup* group : ComponentsOf<bw::TInstallFileGroup>(*project.Form)) {
        const rtl::TSourcePos pos = project.PosOf(group->Name(), "IncludeFolder");
        const std::string folder = group->IncludeFolder();
        const int helpers = group->HelperCount();
        try {
            group->ExpandFolder();
        } catch (const rtl::Exception& e) {
            if (!findings)
                throw rtl::EProjectError(project.Path, pos, e.Message());
            findings->push_back({true, pos, group->Name(), e.Message()});
            continue;
        }
        if (findings && !folder.empty() && group->HelperCount() == helpers)
            findings->push_back(
                {false, pos, group->Name(),
                 rtl::Format("the folder %s holds no file that the include takes", folder)});
    }
}

} // namespace

void Expand(TProject& project) {
    ExpandFolders(project, nullptr);
    const std::vector<bw::TUniqueIDClash> clashes = bw::FindUniqueIDClashes(*project.Form);
    try {
        bw::AssignProjectDefaults(*project.Form);
    } catch (const rtl::Exception& e) {
        const std::string name = clashes.empty() ? project.Form->Name() : clashes[0].Second->Name();
        throw rtl::EProjectError(project.Path, project.PosOf(name, "UniqueID"), e.Message());
    }
}

std::vector<TFinding> CheckProject(TProject& project) {
    std::vector<TFinding> findings;
    auto error = [&](const std::string& object, const std::string& property,
                     const std::string& text) {
        findings.push_back({true, project.PosOf(object, property), object, text});
    };
    const rtl::TComponent& form = *project.Form;

    ExpandFolders(project, &findings);
    const std::vector<bw::TUniqueIDClash> clashes = bw::FindUniqueIDClashes(form);
    for (const bw::TUniqueIDClash& clash : clashes)
        error(clash.Second->Name(), "UniqueID",
              rtl::Format("the UniqueID %d is taken by %s (line %d) already: each file needs its "
                          "own, or none for the next free one",
                          clash.Second->UniqueID(), clash.First->Name(),
                          project.PosOf(clash.First->Name(), "UniqueID").Line));
    if (clashes.empty())
        bw::AssignProjectDefaults(*project.Form);

    const std::vector<bw::TCustomInstall*> engines = ComponentsOf<bw::TCustomInstall>(form);
    const std::vector<bw::TCustomInstallFile*> files = ComponentsOf<bw::TCustomInstallFile>(form);
    if (engines.empty())
        error(form.Name(), "",
              "the project has no TInstall component: there is nothing to "
              "install or build");
    for (bw::TCustomInstall* engine : engines) {
        if (files.empty())
            findings.push_back({false, project.PosOf(engine->Name()), engine->Name(),
                                "the project installs no files"});
        if (std::any_of(files.begin(), files.end(), [&](const bw::TCustomInstallFile* file) {
                return ComesFromNet(*engine, *file) && !HasNetLocation(file);
            }))
            error(engine->Name(), "DistributeType",
                  rtl::Format("a %s distribution needs the internet location of its files: set "
                              "NetLocation to a TNetInstallLocation whose LoginInformation names "
                              "the server",
                              bw::EnumInfo(engine->DistributeType())
                                  .Names.at(static_cast<std::size_t>(engine->DistributeType()))));
    }

    for (bw::TCustomInstallFile* file : files) {
        const std::string source = file->SourcePath();
        if (!bw::FileExists(source)) {
            const std::string shown = ReportedName(project, file->Name());
            error(shown, shown == file->Name() ? "FileName" : "IncludeFolder",
                  rtl::Format("the source file %s does not exist", source));
        }
    }
    for (bw::TInstallContainer* object : ComponentsOf<bw::TInstallContainer>(form)) {
        const std::string variable = UnknownVariable(object->DestDir(), "");
        if (!variable.empty())
            error(object->Name(), "DestDir",
                  rtl::Format("%s in DestDir: a destination takes no %%-variables; its folder "
                              "is named by DestDirType",
                              variable));
    }
    for (bw::TCustomInstallShellLink* link : ComponentsOf<bw::TCustomInstallShellLink>(form)) {
        const std::string variable = UnknownVariable(link->Parameters(), "abcdfimpsw");
        if (!variable.empty())
            error(link->Name(), "Parameters",
                  rtl::Format("unknown %%-variable %s in Parameters (known: %%a %%b %%c %%d %%f "
                              "%%i %%m %%p %%s %%w %%%%)",
                              variable));
    }
    for (bw::TCustomInstallRegistry* key : ComponentsOf<bw::TCustomInstallRegistry>(form))
        for (int i = 0; i < key->Entries()->Count(); ++i) {
            const bw::TRegistryEntry& entry = *key->Entries()->Items(i);
            const std::string variable =
                entry.PathSpecifier() ? UnknownVariable(entry.Text(), "p") : std::string();
            if (!variable.empty())
                error(key->Name(), "Entries",
                      rtl::Format("unknown %%-variable %s in the value %s (a value with a "
                                  "PathSpecifier knows %%p, its folder, and %%%%)",
                                  variable, entry.Ident()));
        }
    std::stable_sort(findings.begin(), findings.end(), [](const TFinding& a, const TFinding& b) {
        return a.Pos.Line != b.Pos.Line ? a.Pos.Line < b.Pos.Line : a.Pos.Column < b.Pos.Column;
    });
    return findings;
}

} // namespace bwproject
