#include "system/cmp_TUninstallEXE.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "engine/cmp_TInstall.h"

namespace bw {

using namespace rtl;

namespace {

// File goes into this run: installed already, or still to come because it and every container
// above it are selected.
bool InThisRun(TCustomInstallFile& file) {
    if (file.Processed())
        return true;
    for (TInstallContainer* c = &file; c;) {
        if (!c->IsSelected())
            return false;
        auto* object = dynamic_cast<TInstallObject*>(c);
        c = object ? object->Container() : nullptr;
    }
    return true;
}

// The size of the files of this run in kilobytes: an installed file as it stands, one still to
// come as its archive records it.
int InstalledKilobytes() {
    std::int64_t bytes = 0;
    const TCustomInstallFileList& files = InstallProgram().InstallFiles;
    for (int i = 0; i < files.Count(); ++i) {
        TCustomInstallFile& file = *files.Items(i);
        if (!InThisRun(file))
            continue;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (file.Processed() && GetFileAttributesExW(Widen(file.DestinationPath()).c_str(),
                                                     GetFileExInfoStandard, &data))
            bytes += (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        else
            bytes += file.UncompressedSize();
    }
    return static_cast<int>((bytes + 1023) / 1024);
}

} // namespace

TClassInfo& TUninstallEXE::StaticClass() {
    static TClassInfo info = DefineClass<TUninstallEXE>(
        "TUninstallEXE", TCustomInstallFile::StaticClass(), [](TClassBuilder<TUninstallEXE>& b) {
            // Its data travel on their own: the uninstaller is a net file by default.
            b.Property("Net", &TUninstallEXE::Net, &TUninstallEXE::SetNet, true);
            b.Property("State", &TUninstallEXE::State, &TUninstallEXE::SetState,
                       TInstallFileState::ifsNone);
        });
    return info;
}

TUninstallEXE::TUninstallEXE(TComponent* owner) : TCustomInstallFile(owner) {
    SetNet(true);
}

void TUninstallEXE::SetActiveX(bool) {
    TCustomInstallFile::SetActiveX(false);
}

void TUninstallEXE::ApplyDesignDefaults() {
    TCustomInstallFile::ApplyDesignDefaults();
    try {
        const std::string dir = FindToolkitDirectory(false);
        if (dir.empty() || !FileExists(IncludeTrailingBackslash(dir) + "uninstall.exe"))
            return;
        SetIncludeFromDir(dir);
        SetFileName("uninstall.exe");
        SetDestName("uninstall.exe");
    } catch (const Exception&) {
        // Without the toolkit's uninstaller the author names one.
    }
}

void TUninstallEXE::WriteUninstallLog(const std::string& key) {
    TCustomInstall* engine = InstallProgram().Engine;
    if (!engine)
        throw IEUninstallEXE("%s could not write information about the uninstall to the registry "
                             "because there was no TInstall component",
                             Name());
    const TInstallInformation& information = *engine->Information();
    const std::string& product = information.ProductName();
    const std::string path = DestinationPath();
    const TRootKeys root = TRootKeys::hkLocalMachine;
    WriteRegString(root, key, "DisplayName", product);
    // The uninstaller takes the product name, blanks and all, as the rest of its command line;
    // the program's path is quoted, since it usually holds blanks ("Program Files").
    const std::string program = "\"" + path + "\"";
    WriteRegString(root, key, "UninstallString", program + " " + product);
    WriteRegString(root, key, "QuietUninstallString", program + " /S " + product);
    WriteRegString(root, key, "DisplayVersion", information.Version());
    WriteRegString(root, key, "Publisher", information.CompanyName());
    WriteRegString(root, key, "InstallLocation", engine->GetDestPath());
    WriteRegInteger(root, key, "EstimatedSize", InstalledKilobytes());
}

} // namespace bw
