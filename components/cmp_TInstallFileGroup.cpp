#include "components/cmp_TInstallFileGroup.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "components/cmp_TInstallFile.h"

#include <algorithm>

namespace bw {

using namespace rtl;

TClassInfo& TInstallFileGroup::StaticClass() {
    static TClassInfo info = DefineClass<TInstallFileGroup>(
        "TInstallFileGroup", TFileContainer::StaticClass(),
        [](TClassBuilder<TInstallFileGroup>& b) {
            // The group's own default name.
            b.Property("GroupName", &TInstallFileGroup::GroupName, &TInstallFileGroup::SetGroupName,
                       "Unnamed File Group");
            b.PathProperty("IncludeFolder", &TInstallFileGroup::IncludeFolder,
                           &TInstallFileGroup::SetIncludeFolder, "");
            b.Property("IncludeMasks", &TInstallFileGroup::IncludeMasks,
                       &TInstallFileGroup::SetIncludeMasks, "");
            b.Property("ExcludeMasks", &TInstallFileGroup::ExcludeMasks,
                       &TInstallFileGroup::SetExcludeMasks, "");
            b.Property("Recursive", &TInstallFileGroup::Recursive, &TInstallFileGroup::SetRecursive,
                       true);
        });
    return info;
}

namespace {

std::string GroupNameIn(const TInstallContainer* container) {
    return container ? "Group #" + std::to_string(container->FileContainerCount())
                     : "Unnamed File Group";
}

std::wstring Upper(const std::string& text) {
    std::wstring w = Widen(text);
    if (!w.empty())
        CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return w;
}

bool Matches(const wchar_t* name, const wchar_t* mask) {
    // The last "*" seen and the name position it stands for, to come back to on a mismatch.
    const wchar_t *star = nullptr, *resume = nullptr;
    while (*name) {
        if (*mask == L'*') {
            star = mask++;
            resume = name;
        } else if (*mask == L'?' || *mask == *name) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*mask == L'*')
        ++mask;
    return *mask == 0;
}

std::vector<std::string> SplitMasks(const std::string& masks) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= masks.size()) {
        const std::size_t end = std::min(masks.find(';', start), masks.size());
        const std::string mask = Trim(masks.substr(start, end - start));
        if (!mask.empty())
            out.push_back(mask);
        start = end + 1;
    }
    return out;
}

struct TEntry {
    std::string Name;
    std::wstring Key; // the upper-cased name: the order of the expansion
    bool Folder;
};

// The entries of Folder, sorted by name without regard to case (then by the name itself), so
// that the expansion does not depend on the order the file system lists them in.
std::vector<TEntry> SortedEntries(const std::string& folder) {
    std::vector<TEntry> entries;
    WIN32_FIND_DATAW data;
    const HANDLE find =
        FindFirstFileW(Widen(IncludeTrailingBackslash(folder) + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::string name = Narrow(data.cFileName);
        if (name == "." || name == "..")
            continue;
        entries.push_back(
            {name, Upper(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    return entries;
}

} // namespace

bool MatchesWildcard(const std::string& name, const std::string& mask) {
    return Matches(Upper(name).c_str(), Upper(mask).c_str());
}

TInstallFileGroup::TInstallFileGroup(TComponent* owner) : TFileContainer(owner) {
    FInstallable = true;
    SetInclude(true);
    SetGroupName(GroupNameIn(Container()));
}

// A group placed in design mode joins the engine only now: it takes its number there.
void TInstallFileGroup::ApplyDesignDefaults() {
    TFileContainer::ApplyDesignDefaults();
    if (FContainerDefaulted)
        SetGroupName(GroupNameIn(Container()));
}

void TInstallFileGroup::RemoveMissingFiles() {
    for (int i = FileCount() - 1; i >= 0; --i)
        if (!FileExists(Files(i)->SourcePath()))
            delete Files(i);
}

void TInstallFileGroup::ExpandFolder() {
    if (FIncludeFolder.empty())
        return;
    const std::string folder = ExcludeTrailingBackslash(FIncludeFolder);
    if (!DirectoryExists(folder))
        throw IEFileContainer("The folder %s that the file group %s includes does not exist",
                              folder, Name());
    EnsureStandardSpecifier(Owner(), TpsContainerArchiveFile::StaticClass());
    EnsureStandardSpecifier(Owner(), TpsContainerDestDir::StaticClass());
    int counter = 0;
    ExpandInto(*this, folder, "", counter);
    FIncludeFolder.clear();
    FIncludeMasks.clear();
    FExcludeMasks.clear();
    FRecursive = true;
}

void TInstallFileGroup::ExpandInto(TInstallFileGroup& group, const std::string& folder,
                                   const std::string& relative, int& counter) {
    const std::vector<std::string> includes = SplitMasks(FIncludeMasks);
    const std::vector<std::string> excludes = SplitMasks(FExcludeMasks);
    auto excluded = [&](const std::string& name) {
        for (const std::string& mask : excludes)
            if (MatchesWildcard(mask.find('\\') == std::string::npos ? name : relative + name,
                                mask))
                return true;
        return false;
    };
    auto included = [&](const std::string& name) {
        if (includes.empty())
            return true;
        for (const std::string& mask : includes)
            if (MatchesWildcard(name, mask))
                return true;
        return false;
    };
    auto nextName = [&] {
        std::string name;
        do
            name = Name() + "_" + std::to_string(++counter);
        while (Owner()->FindComponent(name));
        return name;
    };
    const std::vector<TEntry> entries = SortedEntries(folder);
    for (const TEntry& entry : entries) {
        const std::string source = IncludeTrailingBackslash(folder) + entry.Name;
        // A file the author placed in the group keeps its own settings.
        if (entry.Folder || !included(entry.Name) || excluded(entry.Name) || group.FindFile(source))
            continue;
        // Made as the project reader makes a file: what the author tool would derive from the
        // name (a self-registering DLL to the system folder, a help file in the help index)
        // does not apply; the file stays where the tree has it.
        auto* file = new TInstallFile(Owner());
        file->SetName(nextName());
        file->BeginLoading();
        file->SetIncludeFromDir(folder);
        file->SetFileName(entry.Name);
        file->SetDestName(entry.Name);
        file->SetContainer(&group);
        file->SetArchiveFileType(
            InstallProgram().StandardSpecifiers.Find<TpsContainerArchiveFile>());
        file->SetDestDirType(InstallProgram().StandardSpecifiers.Find<TpsContainerDestDir>());
        file->EndLoading();
    }
    if (!FRecursive)
        return;
    for (const TEntry& entry : entries) {
        if (!entry.Folder || excluded(entry.Name))
            continue;
        const int named = counter;
        auto* sub = new TInstallFileGroup(Owner());
        sub->SetName(nextName());
        sub->SetGroupName(entry.Name);
        sub->SetAllowChoice(false);
        sub->SetInstallTypes(group.InstallTypes());
        sub->SetContainer(&group);
        sub->SetDestDir("\\" + entry.Name);
        ExpandInto(*sub, IncludeTrailingBackslash(folder) + entry.Name,
                   relative + entry.Name + "\\", counter);
        // A folder with nothing to install leaves no group, and no gap in the names.
        if (sub->HelperCount() == 0) {
            delete sub;
            counter = named;
        }
    }
}

} // namespace bw
