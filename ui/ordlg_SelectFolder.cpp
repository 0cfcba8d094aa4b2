#include "ui/ordlg_SelectFolder.h"

#include "common/routines_API.h"
#include "common/routines_Strings.h"
#include "paths/cmp_TPathSpecifier.h"
#include "paths/routines_ExpandPaths.h"
#include "system/SystemProgram.h"
#include "system/cmp_TInstallShellLink.h"

namespace bw {

using namespace rtl;

TClassInfo& TSelectFolderForm::StaticClass() {
    static TClassInfo info = DefineClass<TSelectFolderForm>(
        "TSelectFolderForm", TBaseInstallForm::StaticClass(), [](auto&) {});
    return info;
}

TSelectFolderForm::TSelectFolderForm(TComponent* owner) : TBaseInstallForm(owner) {
    ReadLayout();
    SetDM(FindDialogManager(TManagerType::dmBeforeInstall));
    SetOrder(60);
    FMainLinkGroup = SystemProgram().MainLinkGroup;
    FFolderEdit = dynamic_cast<forms::TEdit*>(FindComponent("FolderEdit"));
    FFolderListBox = dynamic_cast<forms::TListBox*>(FindComponent("FolderListBox"));
    if (FFolderEdit)
        FFolderEdit->OnChange = [this](TComponent*) { FolderEditChange(); };
    if (FFolderListBox && FFolderEdit)
        FFolderListBox->OnClick = [this](TComponent*) {
            const int index = FFolderListBox->ItemIndex();
            if (index >= 0)
                FFolderEdit->SetText(FFolderListBox->Items()->Get(index));
        };
}

void TSelectFolderForm::UpdatePage() {
    TBaseInstallForm::UpdatePage();
    if (!FFolderEdit || !FFolderListBox)
        return;
    FillFolders();
    std::string folder;
    if (FMainLinkGroup && dynamic_cast<TpsProgramMenu*>(FMainLinkGroup->DestDirType())) {
        const std::string& dir = FMainLinkGroup->DestDir();
        folder = dir.substr(dir.rfind('\\') == std::string::npos ? 0 : dir.rfind('\\') + 1);
    }
    if (folder.empty() && FFolderListBox->Items()->Count() > 0)
        folder = FFolderListBox->Items()->Get(0);
    FFolderEdit->SetText(folder);
    // Setting the same text raises no change: the group takes the name all the same.
    FolderEditChange();
    if (ProceedBtn() && ProceedBtn()->HandleAllocated() && HandleAllocated() &&
        IsWindowVisible(Handle()))
        ProceedBtn()->SetFocus();
}

void TSelectFolderForm::FillFolders() {
    TStrings& items = *FFolderListBox->Items();
    items.Clear();
    const TWindowsVersion version = GetWindowsVersion();
    if (version == TWindowsVersion::wvWin95 || version == TWindowsVersion::wvWinNT) {
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = Widen(IncludeTrailingBackslash(GetProgramsMenuDir()) + "*.*");
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            const std::wstring name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." &&
                name != L"..")
                items.Add(Narrow(name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    } else {
        SystemProgram().ProgramManager.GetGroups(items);
    }
}

void TSelectFolderForm::FolderEditChange() {
    if (!FMainLinkGroup || !FFolderEdit)
        return;
    FMainLinkGroup->SetDestDirType(InstallProgram().StandardSpecifiers.Find<TpsProgramMenu>());
    FMainLinkGroup->SetDestDir("\\" + FFolderEdit->Text());
}

} // namespace bw
