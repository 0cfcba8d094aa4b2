#include "ui/dlgcmp_TBaseDlg.h"

#include "archive/cmp_TBrkwCompress.h"
#include "common/routines_API.h"
#include "components/cmp_TInstallFile.h"
#include "engine/cmp_TInstall.h"
#include "net/cmp_TNetInstallLocation.h"
#include "translate/cmp_TTranslator.h"
#include "ui/dlgcmp_TBaseContainer.h"

#include <algorithm>

namespace bw {

using namespace rtl;

// ---- The program's dialog objects

namespace {

TDialogProgram* CurrentProgram = nullptr;

// The dialog manager of a chain or change-disk form while it is up; reset however it ends.
struct TCurrentManager {
    explicit TCurrentManager(TDialogManager* manager) {
        DialogProgram().CurrentDialogManager = manager;
    }
    ~TCurrentManager() { DialogProgram().CurrentDialogManager = nullptr; }
};

TCustomInstall* Engine() {
    return InstallProgram().Engine;
}

// The engine's answer to the user's Cancel; yes when there is no engine.
bool UserConfirmsAbort() {
    TCustomInstall* engine = Engine();
    return !engine || engine->QueryUserAbort();
}

void Register(std::unique_ptr<std::vector<TFormClassEntry>>& list, const TClassInfo& formClass,
              TCustomBaseInstallDlg* dialog) {
    if (!list)
        list = std::make_unique<std::vector<TFormClassEntry>>();
    list->push_back({&formClass, dialog});
}

// A new form of a registered class, owned by Owner.
template <class F> F* CreateForm(const TClassInfo& formClass, TComponent* owner) {
    if (!formClass.Create)
        throw IException("The form class %s cannot be created", formClass.Name);
    TComponent* made = formClass.Create(owner);
    auto* form = dynamic_cast<F*>(made);
    if (!form) {
        delete made;
        throw IException("%s is not a %s", formClass.Name, F::StaticClass().Name);
    }
    return form;
}

} // namespace

TDialogProgram::TDialogProgram() {
    if (CurrentProgram)
        throw Exception("The program's dialog objects exist already");
    CurrentProgram = this;
}

TDialogProgram::~TDialogProgram() {
    CurrentProgram = nullptr;
}

TDialogProgram& DialogProgram() {
    if (!CurrentProgram)
        throw Exception("The program's dialog objects have not been created");
    return *CurrentProgram;
}

void RegisterBaseInstallForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog) {
    Register(DialogProgram().BIFList, formClass, dialog);
}

void RegisterDuringCopyForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog) {
    Register(DialogProgram().DCFList, formClass, dialog);
}

void RegisterChangeDiskForm(const TClassInfo& formClass, TCustomBaseInstallDlg* dialog) {
    Register(DialogProgram().ChangeDiskList, formClass, dialog);
}

int BIFListCount() {
    const auto& list = DialogProgram().BIFList;
    return list ? static_cast<int>(list->size()) : 0;
}

const TBIFEntry& BIFListItems(int index) {
    const auto& list = DialogProgram().BIFList;
    if (!list)
        throw IException("The BIFList is NIL");
    if (index < 0 || index >= static_cast<int>(list->size()))
        throw IException("%d is an invalid index in the BIFList", index);
    const TBIFEntry& entry = (*list)[static_cast<std::size_t>(index)];
    if (!entry.FormClass)
        throw IException("The %d 'th entry in the BIFList is NIL", index);
    return entry;
}

// ---- TDialogManager

const TEnumInfo& EnumInfo(TManagerType) {
    static const TEnumInfo info{"TManagerType",
                                {"dmBeforeInstall", "dmAfterGoodInstall", "dmAfterBadInstall",
                                 "dmDuringCopyFiles", "dmChangeDisk", "dmReboot"}};
    return info;
}

TClassInfo& TDialogManager::StaticClass() {
    static TClassInfo info = DefineClass<TDialogManager>(
        "TDialogManager", TInstallObject::StaticClass(), [](TClassBuilder<TDialogManager>& b) {
            b.Property("ManagerType", &TDialogManager::ManagerType, &TDialogManager::SetManagerType,
                       TManagerType::dmBeforeInstall);
            b.Property("Position", &TDialogManager::Position, &TDialogManager::SetPosition,
                       TBrackwenDialogPosition::bdpCenter);
            b.Property("RelativeLeftOffset", &TDialogManager::RelativeLeftOffset,
                       &TDialogManager::SetRelativeLeftOffset, 0);
            b.Property("RelativeTopOffset", &TDialogManager::RelativeTopOffset,
                       &TDialogManager::SetRelativeTopOffset, 0);
            b.Property("Height", &TDialogManager::Height, &TDialogManager::SetHeight, 395);
            b.Property("Width", &TDialogManager::Width, &TDialogManager::SetWidth, 478);
            b.Property("LicenseText", &TDialogManager::LicenseText, &TDialogManager::SetLicenseText,
                       "");
            b.PathProperty("LicenseFile", &TDialogManager::LicenseFile,
                           &TDialogManager::SetLicenseFile, "");
        });
    return info;
}

TDialogManager::TDialogManager(TComponent* owner) : TInstallObject(owner) {}

TDialogManager::~TDialogManager() {
    // The forms belong to the application; they outlive the list.
    FDuringCopyForms.clear();
}

void TDialogManager::StoreLicenseFile() {
    if (FLicenseFile.empty())
        return;
    HANDLE file = CreateFileW(Widen(FLicenseFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    std::string text;
    bool read = file != INVALID_HANDLE_VALUE;
    if (read) {
        text.resize(GetFileSize(file, nullptr));
        DWORD done = 0;
        read = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
               done == text.size();
        CloseHandle(file);
    }
    if (!read)
        throw IException("%s cannot read its licence file %s", Name(), FLicenseFile);
    FLicenseText = text;
}

int TDialogManager::RegisteredType() const {
    return rtDialog;
}

void TDialogManager::HandleInstallMessage(TInstallContainer*, int code, TPersistent* po) {
    struct TCodeOfType {
        int Code;
        TManagerType Type;
    };
    static const TCodeOfType chains[] = {
        {imBeforeInstallChain, TManagerType::dmBeforeInstall},
        {imGoodInstallChain, TManagerType::dmAfterGoodInstall},
        {imBadInstallChain, TManagerType::dmAfterBadInstall},
        {imRebootChain, TManagerType::dmReboot},
    };
    for (const TCodeOfType& chain : chains)
        if (code == chain.Code && FManagerType == chain.Type) {
            RunChain();
            return;
        }
    if (FManagerType == TManagerType::dmChangeDisk && code == imNewDisk) {
        ShowChangeDisk(po);
        return;
    }
    if (FManagerType != TManagerType::dmDuringCopyFiles)
        return;
    switch (code) {
    case imFileStatus: {
        if (!po)
            throw IException("%s got a nil PO parameter", Name());
        auto* status = dynamic_cast<TFileStatusParameter*>(po);
        if (!status)
            throw IException("The PO object passed to %s is not a TFileStatusParameter object",
                             Name());
        UpdateDuringCopyForms(status, nullptr);
        break;
    }
    case imDownloadStatus: {
        if (!po)
            throw IException("%s got a nil PO parameter", Name());
        auto* status = dynamic_cast<TDownloadStatusParameter*>(po);
        if (!status)
            throw IException("The PO object passed to %s is not a TDownloadStatusParameter object",
                             Name());
        UpdateDuringCopyForms(nullptr, status);
        break;
    }
    case imOperationEnds:
        CloseDuringCopyForms();
        break;
    default:
        break;
    }
}

void TDialogManager::RunChain() {
    TCustomInstall* engine = Engine();
    // Unattended: no page is shown; the answers are the defaults, and a restart is not made.
    if (engine && engine->Quiet()) {
        engine->Log(Format("%s: no pages in an unattended installation", Name()));
        if (FManagerType == TManagerType::dmReboot)
            engine->SetReboot(false);
        return;
    }
    TCurrentManager current(this);
    std::unique_ptr<TBaseFormContainer> container(new TBaseFormContainer(
        forms::Application ? static_cast<TComponent*>(forms::Application) : nullptr));
    container->SetPosition(forms::TPosition::poDesigned);
    container->SetBounds(container->Left(), container->Top(), ScaleToScreen(FWidth),
                         ScaleToScreen(FHeight));
    container->PlaceOnScreen(FPosition, FRelativeLeftOffset, FRelativeTopOffset);
    if (container->BuildPages() == 0)
        return;
    if (engine)
        engine->Log(Format("%s: the chain of %d pages is shown", Name(), container->PageCount()));
    if (container->ShowChain() == forms::TModalResult::mrAbort) {
        if (engine)
            engine->Log(Format("%s: the user cancelled", Name()));
        throw EAIUserAbort();
    }
    if (forms::Application) {
        if (forms::TForm* main = forms::Application->MainForm(); main && main->HandleAllocated())
            UpdateWindow(main->Handle());
        forms::Application->ProcessMessages();
    }
}

void TDialogManager::ShowChangeDisk(TPersistent* parameter) {
    const auto& registry = DialogProgram().ChangeDiskList;
    if (!registry || registry->empty())
        return;
    TCustomInstall* engine = Engine();
    if (engine && engine->Quiet())
        return; // the install file's own prompt answers for an unattended installation
    std::unique_ptr<TBaseChangeDiskForm> form(CreateForm<TBaseChangeDiskForm>(
        *registry->front().FormClass,
        forms::Application ? static_cast<TComponent*>(forms::Application) : nullptr));
    TCurrentManager current(this);
    if (form->DM() != this)
        return;
    if (!parameter)
        throw Exception("The ParameterObject is Nil in the TDialogManager. Cannot show the change "
                        "disk form");
    auto* list = dynamic_cast<TParameterList*>(parameter);
    if (!list)
        throw Exception("TChangeDiskDlg--PO is not a TList object");
    if (list->Items.size() < 2)
        throw Exception("TChangeDiskDlg--Not engouh parameters for status event");
    auto* file = dynamic_cast<TCustomInstallFile*>(list->Items[0]);
    if (!file)
        throw Exception("TChangeDiskDlg says bad first parameter");
    auto* disk = dynamic_cast<TDiskParameter*>(list->Items[1]);
    if (!disk)
        throw Exception("TChangeDiskDlg says bad second parameter");
    // The file asks the user itself only when no form did.
    file->SetTag(1);
    form->SetDiskParameter(disk);
    form->UpdatePage();
    form->ApplyLanguage();
    if (form->ShowModal() == forms::TModalResult::mrAbort)
        throw EAIUserAbort();
}

void TDialogManager::UpdateDuringCopyForms(TFileStatusParameter* fileStatus,
                                           TDownloadStatusParameter* downloadStatus) {
    if (FDuringCopyForms.empty())
        CreateDuringCopyForms();
    for (TBaseDuringCopyForm* form : FDuringCopyForms)
        form->UpdateStatus(fileStatus, downloadStatus);
    // A confirmed Cancel stops the running extraction or download at its next block. Pressed
    // between two of them it would be lost, since each extraction starts with the archive
    // engine's flag cleared: the download flag stays set for the rest of the run, and the next
    // status ends the installation as the user's cancel.
    if (NetProgram().NetAbort)
        throw EAIUserAbort();
}

void TDialogManager::CreateDuringCopyForms() {
    const auto& registry = DialogProgram().DCFList;
    TCustomInstall* engine = Engine();
    if (!registry || (engine && engine->Quiet()))
        return;
    for (const TDCFEntry& entry : *registry) {
        auto* form = CreateForm<TBaseDuringCopyForm>(
            *entry.FormClass,
            forms::Application ? static_cast<TComponent*>(forms::Application) : nullptr);
        if (form->DM() != this) {
            delete form;
            continue;
        }
        if (TCustomBaseInstallDlg* dialog = entry.Dialog) {
            dialog->SetForm(form);
            const int width = dialog->Width(), height = dialog->Height();
            const TScreenPoint at =
                bw::PlaceOnScreen(dialog->Position(), dialog->LeftOffset(), dialog->TopOffset(),
                                  width, height, GetSystemMetrics(SM_CXSCREEN),
                                  GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYCAPTION));
            form->SetBounds(at.Left, at.Top, width, height);
        }
        form->UpdatePage();
        form->ApplyLanguage();
        form->Show();
        FDuringCopyForms.push_back(form);
    }
}

void TDialogManager::CloseDuringCopyForms() {
    for (TBaseDuringCopyForm* form : FDuringCopyForms)
        form->Close();
    FDuringCopyForms.clear();
}

void TDialogManager::AddDialog(TCustomBaseInstallDlg* dialog) {
    if (!dialog)
        throw IException("Cannot add a NIL Dialog to the Dialog Manager %s", Name());
    if (std::find(FDialogs.begin(), FDialogs.end(), dialog) == FDialogs.end())
        FDialogs.push_back(dialog);
}

void TDialogManager::RemoveDialog(TCustomBaseInstallDlg* dialog) {
    FDialogs.erase(std::remove(FDialogs.begin(), FDialogs.end(), dialog), FDialogs.end());
}

void TDialogManager::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) {
        if (auto* dialog = dynamic_cast<TCustomBaseInstallDlg*>(component))
            RemoveDialog(dialog);
        FDuringCopyForms.erase(
            std::remove(FDuringCopyForms.begin(), FDuringCopyForms.end(), component),
            FDuringCopyForms.end());
    }
    TInstallObject::Notification(component, operation);
}

TDialogManager* FindDialogManager(TManagerType type) {
    TCustomInstall* engine = InstallProgram().Engine;
    if (!engine)
        return nullptr;
    const TInstallContainerList& containers = InstallProgram().Containers;
    for (int i = 0; i < containers.Count(); ++i) {
        auto* manager = dynamic_cast<TDialogManager*>(containers.Items(i));
        if (manager && manager->ManagerType() == type && manager->Container() == engine)
            return manager;
    }
    return nullptr;
}

// ---- TBaseInstallForm

TClassInfo& TBaseInstallForm::StaticClass() {
    static TClassInfo info = DefineClass<TBaseInstallForm>(
        "TBaseInstallForm", TBaseBrackwenForm::StaticClass(),
        [](TClassBuilder<TBaseInstallForm>& b) {
            b.Property("DC", &TBaseInstallForm::DC, &TBaseInstallForm::SetDC);
            b.Property("DM", &TBaseInstallForm::DM, &TBaseInstallForm::SetDM);
            b.Property("Order", &TBaseInstallForm::Order, &TBaseInstallForm::SetOrder, 0);
        });
    return info;
}

TBaseInstallForm::TBaseInstallForm(TComponent* owner) : TBaseBrackwenForm(owner) {
    // Inside a chain: an invisible child window without border, as large as the container.
    if (auto* form = dynamic_cast<forms::TForm*>(owner)) {
        SetVisible(false);
        SetBounds(0, 0, form->Width(), form->Height());
    }
}

TBaseFormContainer* TBaseInstallForm::Chain() const {
    return dynamic_cast<TBaseFormContainer*>(Owner());
}

HWND TBaseInstallForm::ParentWindow() const {
    auto* form = dynamic_cast<forms::TForm*>(Owner());
    return form ? form->Handle() : nullptr;
}

DWORD TBaseInstallForm::WindowStyle() const {
    if (dynamic_cast<forms::TForm*>(Owner()))
        return WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (Visible() ? WS_VISIBLE : 0);
    return TBaseBrackwenForm::WindowStyle();
}

void TBaseInstallForm::CreateHandle() {
    if (HandleAllocated())
        return;
    if (auto* form = dynamic_cast<forms::TForm*>(Owner()))
        form->CreateHandle();
    TBaseBrackwenForm::CreateHandle();
}

bool TBaseInstallForm::IsFirstPage() {
    TBaseFormContainer* chain = Chain();
    return chain && chain->IsFirstPage();
}

bool TBaseInstallForm::IsLastPage() {
    TBaseFormContainer* chain = Chain();
    return chain && chain->IsLastPage();
}

void TBaseInstallForm::SetChainResult(forms::TModalResult result) {
    if (TBaseFormContainer* chain = Chain())
        chain->SetModalResult(result);
    else
        SetModalResult(result);
}

void TBaseInstallForm::AbortChain() {
    SetChainResult(forms::TModalResult::mrAbort);
}

void TBaseInstallForm::NextPage() {
    if (TBaseFormContainer* chain = Chain())
        chain->NextPage();
}

void TBaseInstallForm::PreviousPage() {
    if (TBaseFormContainer* chain = Chain())
        chain->PreviousPage();
}

void TBaseInstallForm::ShowPage() {
    if (!dynamic_cast<forms::TForm*>(Owner()))
        return;
    UpdatePage();
    if (HandleAllocated())
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TBaseInstallForm::CancelChain() {
    if (UserConfirmsAbort())
        SetChainResult(forms::TModalResult::mrAbort);
}

namespace {

template <class C> C* Find(TComponent& owner, const char* name) {
    return dynamic_cast<C*>(owner.FindComponent(name));
}

} // namespace

void TBaseInstallForm::ReadLayout() {
    forms::ReadFormResources(*this);
    FThemeBitmap = Find<forms::TImage>(*this, "ThemeBitmap");
    FBackBtn = Find<forms::TButton>(*this, "BackBtn");
    FProceedBtn = Find<forms::TButton>(*this, "ProceedBtn");
    FCancelBtn = Find<forms::TButton>(*this, "CancelBtn");
    FFinishBtn = Find<forms::TButton>(*this, "FinishBtn");
    if (FThemeBitmap && FThemeBitmap->Picture()->Empty())
        if (TCustomInstall* engine = Engine())
            FThemeBitmap->SetPicture(*engine->DialogThemeBitmap());
    if (FBackBtn)
        FBackBtn->OnClick = [this](TComponent*) { PreviousPage(); };
    for (forms::TButton* forward : {FProceedBtn, FFinishBtn})
        if (forward)
            forward->OnClick = [this](TComponent*) { NextPage(); };
    if (FCancelBtn)
        FCancelBtn->OnClick = [this](TComponent*) { CancelChain(); };
}

forms::TButton* TBaseInstallForm::ForwardButton() const {
    if (FFinishBtn && FFinishBtn->Visible())
        return FFinishBtn;
    return FProceedBtn && FProceedBtn->Visible() ? FProceedBtn : nullptr;
}

void TBaseInstallForm::UpdatePage() {
    TBaseBrackwenForm::UpdatePage();
    if (FBackBtn)
        FBackBtn->SetVisible(!IsFirstPage());
    // Finish shows on a page that ends a chain (it has no Cancel).
    if (FFinishBtn && FProceedBtn && !(FCancelBtn && FCancelBtn->Visible())) {
        FProceedBtn->SetVisible(!IsLastPage());
        FFinishBtn->SetVisible(!FProceedBtn->Visible());
    }
    forms::TButton* forward = ForwardButton();
    if (forward && forward->HandleAllocated() && HandleAllocated() && IsWindowVisible(Handle()))
        ::SetFocus(forward->Handle());
}

// ---- TBaseDuringCopyForm, TBaseChangeDiskForm

TClassInfo& TBaseDuringCopyForm::StaticClass() {
    static TClassInfo info = DefineClass<TBaseDuringCopyForm>(
        "TBaseDuringCopyForm", TBaseBrackwenForm::StaticClass(),
        [](TClassBuilder<TBaseDuringCopyForm>& b) {
            b.Property("DM", &TBaseDuringCopyForm::DM, &TBaseDuringCopyForm::SetDM);
        });
    return info;
}

TBaseDuringCopyForm::TBaseDuringCopyForm(TComponent* owner)
    : TBaseBrackwenForm(owner), FDM(FindDialogManager(TManagerType::dmDuringCopyFiles)) {}

void TBaseDuringCopyForm::CancelCopy() {
    if (UserConfirmsAbort()) {
        if (SharedBrkwCompress())
            SharedBrkwCompress()->SetAbort(true);
        NetProgram().NetAbort = true;
    }
    SetModalResult(forms::TModalResult::mrAbort);
}

TClassInfo& TBaseChangeDiskForm::StaticClass() {
    static TClassInfo info = DefineClass<TBaseChangeDiskForm>(
        "TBaseChangeDiskForm", TBaseBrackwenForm::StaticClass(),
        [](TClassBuilder<TBaseChangeDiskForm>& b) {
            b.Property("DM", &TBaseChangeDiskForm::DM, &TBaseChangeDiskForm::SetDM);
        });
    return info;
}

TBaseChangeDiskForm::TBaseChangeDiskForm(TComponent* owner)
    : TBaseBrackwenForm(owner), FDM(FindDialogManager(TManagerType::dmChangeDisk)) {}

void TBaseChangeDiskForm::CancelChangeDisk() {
    if (UserConfirmsAbort())
        SetModalResult(forms::TModalResult::mrAbort);
}

// ---- TCustomBaseInstallDlg

TClassInfo& TCustomBaseInstallDlg::StaticClass() {
    static TClassInfo info = DefineClass<TCustomBaseInstallDlg>(
        "TCustomBaseInstallDlg", TInstallObject::StaticClass(), [](auto&) {});
    return info;
}

TCustomBaseInstallDlg::TCustomBaseInstallDlg(TComponent* owner) : TInstallObject(owner) {
    if (IsDesigning() && InstallProgram().Engine)
        SetContainer(InstallProgram().Engine);
}

TCustomBaseInstallDlg::~TCustomBaseInstallDlg() {
    SetDialogManager(nullptr);
}

int TCustomBaseInstallDlg::RegisteredType() const {
    return rtDialog;
}

void TCustomBaseInstallDlg::LanguageChanged(TBrkwLanguage) {
    ApplyLanguage();
}

void TCustomBaseInstallDlg::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) {
        if (component == FDialogManager)
            FDialogManager = nullptr;
        if (component == FForm)
            FForm = nullptr;
    }
    TInstallObject::Notification(component, operation);
}

void TCustomBaseInstallDlg::SetDialogManager(TDialogManager* manager) {
    if (manager == FDialogManager)
        return;
    if (manager) {
        manager->AddDialog(this);
        FreeNotification(manager);
    }
    if (FDialogManager)
        FDialogManager->RemoveDialog(this);
    FDialogManager = manager;
}

void TCustomBaseInstallDlg::SetThemeBitmap(const forms::TPicture& picture) {
    FThemeBitmap->Assign(picture);
}

void TCustomBaseInstallDlg::ApplyLanguage() {
    translation::TTranslator* translator = translation::TTranslator::Program();
    if (!FForm || !translator)
        return;
    const TBrkwLanguage target =
        FUseOwnLanguage ? FOwnLanguage : translator->TranslateIntoLanguage();
    if (FSetFonts)
        translation::ApplyFormFontsInto(target, FForm);
    if (FTranslate)
        FTextLanguage = translation::TranslateFormInto(FTextLanguage, target, FForm);
}

void TCustomBaseInstallDlg::AssignDialogProperties() {
    if (!FForm)
        throw IException("Cannot AssignDialogProperties for %s because the Dialog is Nil", Name());
    if (auto* form = dynamic_cast<TBaseBrackwenForm*>(FForm)) {
        form->SetSetFonts(FSetFonts);
        form->SetTranslate(FTranslate);
        form->SetUseOwnLanguage(FUseOwnLanguage);
        form->SetOwnLanguage(FOwnLanguage);
    }
    if (auto* page = dynamic_cast<TBaseInstallForm*>(FForm))
        page->SetDC(this);
    ApplyLanguage();
}

bool TCustomBaseInstallDlg::Execute() {
    try {
        if (OnBeforeExecute)
            OnBeforeExecute(this);
        const bool result = ShowDialog();
        if (forms::Application)
            forms::Application->ProcessMessages();
        if (OnAfterExecute)
            OnAfterExecute(this);
        return result;
    } catch (const EAbort&) {
        return false;
    }
}

bool TCustomBaseInstallDlg::ShowDialog() {
    if (!ShouldShow())
        return true;
    std::unique_ptr<forms::TForm> form(CreateForm<forms::TForm>(
        DialogClass(),
        forms::Application ? static_cast<TComponent*>(forms::Application) : nullptr));
    FForm = form.get();
    struct TForget {
        forms::TForm*& Form;
        ~TForget() { Form = nullptr; }
    } forget{FForm};
    AssignDialogProperties();
    if (form->ShowModal() != forms::TModalResult::mrOk)
        throw EAIUserAbort();
    return true;
}

void RegisterDialogClasses() {
    RegisterClassInfo(TDialogManager::StaticClass());
}

} // namespace bw
