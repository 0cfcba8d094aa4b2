// Dialog managers, the form-class registries and the base forms of the wizard.
//
// The project places TDialogManager components in the engine; each acts at one moment of the
// installation (its ManagerType) by showing the forms that serve it. Which forms exist is decided
// by registration: every form class registers once at program start in one of three registries,
// and each form, when constructed, looks up the manager of the type it serves (FindDialogManager).
// A manager shows every registered form whose manager is itself, in the order of their Order.
//
//  - TBaseInstallForm: a wizard page in a modal chain (TBaseFormContainer) with Back, Next and
//    Cancel, before the installation, after a good or a bad one, and when a restart is needed;
//  - TBaseDuringCopyForm: a non-modal status form while files are copied or downloaded;
//  - TBaseChangeDiskForm: the modal form that asks for the next disk.
//
// TCustomBaseInstallDlg is a non-visual component that can wrap a form class and carry its
// settings; a project that needs one supplies its DialogClass.
#pragma once

#include "components/cmp_TFileRelated.h"
#include "ui/cmp_TScalingForm.h"
#include "ui/forms/ExtCtrls.h"
#include "ui/forms/Graphics.h"
#include "ui/routines_DialogChain.h"

namespace bw {

class TBaseDuringCopyForm;
class TBaseFormContainer;
class TCustomBaseInstallDlg;

// The moment at which a dialog manager acts.
enum class TManagerType : unsigned char {
    dmBeforeInstall,
    dmAfterGoodInstall,
    dmAfterBadInstall,
    dmDuringCopyFiles,
    dmChangeDisk,
    dmReboot,
};
const rtl::TEnumInfo& EnumInfo(TManagerType);

// The engine's codes that run a chain.
enum : int {
    imBeforeInstallChain = -980,
    imGoodInstallChain = -979,
    imBadInstallChain = -978,
    imRebootChain = -987,
};

class TDialogManager : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TDialogManager(rtl::TComponent* owner);
    ~TDialogManager() override;

    // Published.
    TManagerType ManagerType() const { return FManagerType; }
    void SetManagerType(TManagerType v) { FManagerType = v; }
    // The screen anchor of the chain's form, and the offsets from it in pixels.
    TBrackwenDialogPosition Position() const { return FPosition; }
    void SetPosition(TBrackwenDialogPosition v) { FPosition = v; }
    int RelativeLeftOffset() const { return FRelativeLeftOffset; }
    void SetRelativeLeftOffset(int v) { FRelativeLeftOffset = v; }
    int RelativeTopOffset() const { return FRelativeTopOffset; }
    void SetRelativeTopOffset(int v) { FRelativeTopOffset = v; }
    // The size of the chain's form.
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    // The licence the licence page of this manager's chain shows: RTF (it begins with "{\rtf")
    // or plain text. LicenseFile names a file whose text the author tool stores here when it
    // stamps the project.
    const std::string& LicenseText() const { return FLicenseText; }
    void SetLicenseText(const std::string& v) { FLicenseText = v; }
    const std::string& LicenseFile() const { return FLicenseFile; }
    void SetLicenseFile(const std::string& v) { FLicenseFile = v; }
    // Reads LicenseFile into LicenseText (the author tool's stamp); fails naming the file.
    void StoreLicenseFile();

    // Acts on the codes of its ManagerType: runs its chain (-980, -979, -978, -987), shows and
    // updates its during-copy forms (-998, -988), hides them (-996), asks for a disk (-993).
    void HandleInstallMessage(TInstallContainer* sender, int code, rtl::TPersistent* po) override;
    int RegisteredType() const override;

    // Shows the chain modally; EAIUserAbort when the user cancelled it. A chain without pages
    // shows nothing and counts as finished.
    void RunChain();
    // Shows the change-disk form for Parameter, a TParameterList (install file, TDiskParameter);
    // EAIUserAbort when cancelled.
    void ShowChangeDisk(rtl::TPersistent* parameter);
    // Exactly one of the two is given.
    void UpdateDuringCopyForms(TFileStatusParameter* fileStatus,
                               TDownloadStatusParameter* downloadStatus);
    void CreateDuringCopyForms();
    // Hides its during-copy forms; the next status message makes new ones.
    void CloseDuringCopyForms();
    int DuringCopyFormCount() const { return static_cast<int>(FDuringCopyForms.size()); }
    TBaseDuringCopyForm* DuringCopyForms(int index) const {
        return FDuringCopyForms.at(static_cast<std::size_t>(index));
    }
    void AddDialog(TCustomBaseInstallDlg* dialog);
    // Nil and dialogs it does not hold are ignored.
    void RemoveDialog(TCustomBaseInstallDlg* dialog);
    int DialogCount() const { return static_cast<int>(FDialogs.size()); }

    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    TManagerType FManagerType = TManagerType::dmBeforeInstall;
    TBrackwenDialogPosition FPosition = TBrackwenDialogPosition::bdpCenter;
    int FRelativeLeftOffset = 0;
    int FRelativeTopOffset = 0;
    int FHeight = 395;
    int FWidth = 478;
    std::string FLicenseText;
    std::string FLicenseFile;
    std::vector<TBaseDuringCopyForm*> FDuringCopyForms;
    std::vector<TCustomBaseInstallDlg*> FDialogs;
};

// The first dialog manager of Type in the engine, by the program's list of install containers;
// none when there is no engine or no such manager.
TDialogManager* FindDialogManager(TManagerType type);

// ---- The form-class registries

// A registered form class and the dialog component attached to it (none for the program's own).
struct TFormClassEntry {
    const rtl::TClassInfo* FormClass = nullptr;
    TCustomBaseInstallDlg* Dialog = nullptr;
};
using TBIFEntry = TFormClassEntry;  // wizard pages
using TDCFEntry = TFormClassEntry;  // during-copy forms
using TBCDFEntry = TFormClassEntry; // change-disk forms

// The registries of the program, each created by its first registration, and the dialog manager
// whose chain or change-disk form is up. The program's start-up creates one; there is one at a
// time.
class TDialogProgram {
public:
    TDialogProgram();
    ~TDialogProgram();
    TDialogProgram(const TDialogProgram&) = delete;
    TDialogProgram& operator=(const TDialogProgram&) = delete;

    TBrackwenFormList Forms;
    std::unique_ptr<std::vector<TBIFEntry>> BIFList;
    std::unique_ptr<std::vector<TDCFEntry>> DCFList;
    std::unique_ptr<std::vector<TBCDFEntry>> ChangeDiskList;
    // Set for the duration of RunChain and ShowChangeDisk.
    TDialogManager* CurrentDialogManager = nullptr;
};

// The program's dialog objects; fails when the start-up has not created them.
TDialogProgram& DialogProgram();

// One registration function per registry; FormClass must derive from the registry's base form.
void RegisterBaseInstallForm(const rtl::TClassInfo& formClass, TCustomBaseInstallDlg* dialog);
void RegisterDuringCopyForm(const rtl::TClassInfo& formClass, TCustomBaseInstallDlg* dialog);
void RegisterChangeDiskForm(const rtl::TClassInfo& formClass, TCustomBaseInstallDlg* dialog);
// The wizard pages registered so far; an index outside them fails, naming it.
int BIFListCount();
const TBIFEntry& BIFListItems(int index);

// ---- The base forms

// The control Name of the type C that Form's form text made; fails naming the form and the
// control when the text has none.
template <class C> C* FormControl(const forms::TForm& form, const char* name) {
    auto* control = dynamic_cast<C*>(form.FindComponent(name));
    if (!control)
        throw IException("The layout of %s has no %s", form.ClassName(), name);
    return control;
}

// A wizard page. Inside a chain its window is a child of the chain's container form, laid over
// the container's display panel.
//
// Its layout is its form text: a concrete page's text begins with 'inherited' from the common
// page template ui/TBaseInstallForm.bwf (the theme picture on the left, the buttons under a line
// at the bottom, ContentPanel for the page's content) and adds its content. ReadLayout reads the
// texts by ReadFormResources, which scales them to the screen's DPI.
class TBaseInstallForm : public TBaseBrackwenForm {
public:
    RTL_DECLARE_CLASS()
    explicit TBaseInstallForm(rtl::TComponent* owner);

    // Published.
    // The dialog component the page was built for, if any.
    TCustomBaseInstallDlg* DC() const { return FDC; }
    void SetDC(TCustomBaseInstallDlg* v) { FDC = v; }
    // The manager whose chain shows this page.
    TDialogManager* DM() const { return FDM; }
    void SetDM(TDialogManager* v) { FDM = v; }
    // The page's place in its chain; lower first.
    int Order() const { return FOrder; }
    void SetOrder(int v) { FOrder = v; }

    // The template's controls, once ReadLayout has read them (nullptr before, or when a page's
    // text removed them).
    forms::TImage* ThemeBitmap() const { return FThemeBitmap; }
    forms::TButton* BackBtn() const { return FBackBtn; }
    forms::TButton* ProceedBtn() const { return FProceedBtn; }
    forms::TButton* CancelBtn() const { return FCancelBtn; }
    forms::TButton* FinishBtn() const { return FFinishBtn; }

    // Operations, in slot order.
    // Every earlier page of the chain is skipped (false outside a chain).
    virtual bool IsFirstPage();
    // The page is the last of its chain's list (false outside a chain).
    virtual bool IsLastPage();
    // Before the chain's selection changes by the user's action.
    virtual void LeavePage() {}
    // Ends the chain (or the page when it stands alone) with abort, without asking.
    virtual void AbortChain();
    virtual void NextPage();
    virtual void PreviousPage();
    // UpdatePage, then the page's window to the front.
    virtual void ShowPage();
    // A page that answers true is passed over by navigation.
    virtual bool SkipPage() { return false; }
    // Asks the engine whether to quit (yes without an engine); on yes, ends with abort.
    virtual void CancelChain();

    // The template's buttons: Back on every page but the first; on a page that ends a chain (its
    // text hides Cancel), Next unless it is the last page and Finish otherwise; the forward
    // button takes the focus.
    void UpdatePage() override;
    void CreateHandle() override;

protected:
    // Reads the form texts of the page's class (the template's first), takes the engine's
    // DialogThemeBitmap when the picture is empty, and wires the buttons: Back to PreviousPage,
    // Next and Finish to NextPage, Cancel to CancelChain. A concrete page's constructor calls it
    // before it looks for its own controls; it fails naming the text, line and column.
    void ReadLayout();
    // The button that takes the focus: the visible one of Next and Finish.
    virtual forms::TButton* ForwardButton() const;
    // The chain's container when the page is inside one.
    TBaseFormContainer* Chain() const;
    HWND ParentWindow() const override;
    DWORD WindowStyle() const override;

private:
    void SetChainResult(forms::TModalResult result);

    TCustomBaseInstallDlg* FDC = nullptr;
    TDialogManager* FDM = nullptr;
    int FOrder = 0;
    forms::TImage* FThemeBitmap = nullptr;
    forms::TButton* FBackBtn = nullptr;
    forms::TButton* FProceedBtn = nullptr;
    forms::TButton* FCancelBtn = nullptr;
    forms::TButton* FFinishBtn = nullptr;
};

// A non-modal status form while a container's files are copied or downloaded.
class TBaseDuringCopyForm : public TBaseBrackwenForm {
public:
    RTL_DECLARE_CLASS()
    explicit TBaseDuringCopyForm(rtl::TComponent* owner);

    TDialogManager* DM() const { return FDM; }
    void SetDM(TDialogManager* v) { FDM = v; }

    // Operations, in slot order.
    // Asks the engine whether to quit (yes without an engine); on yes, stops the archive engine
    // and the downloads at their next block.
    virtual void CancelCopy();
    virtual void UpdateStatus(TFileStatusParameter* fileStatus,
                              TDownloadStatusParameter* downloadStatus) {
        (void)fileStatus;
        (void)downloadStatus;
    }

private:
    TDialogManager* FDM = nullptr;
};

// The modal form that asks for the next disk; the manager sets DiskParameter before showing it.
class TBaseChangeDiskForm : public TBaseBrackwenForm {
public:
    RTL_DECLARE_CLASS()
    explicit TBaseChangeDiskForm(rtl::TComponent* owner);

    TDiskParameter* DiskParameter() const { return FDiskParameter; }
    void SetDiskParameter(TDiskParameter* v) { FDiskParameter = v; }
    TDialogManager* DM() const { return FDM; }
    void SetDM(TDialogManager* v) { FDM = v; }

    // Asks the engine whether to quit (yes without an engine); on yes, ends the form with abort.
    virtual void CancelChangeDisk();

private:
    TDiskParameter* FDiskParameter = nullptr;
    TDialogManager* FDM = nullptr;
};

// A non-visual dialog component that wraps a form class and carries its settings.
class TCustomBaseInstallDlg : public TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TCustomBaseInstallDlg(rtl::TComponent* owner);
    ~TCustomBaseInstallDlg() override;

    bool SetFonts() const { return FSetFonts; }
    void SetSetFonts(bool v) { FSetFonts = v; }
    bool Translate() const { return FTranslate; }
    void SetTranslate(bool v) { FTranslate = v; }
    TBrkwLanguage TextLanguage() const { return FTextLanguage; }
    bool UseOwnLanguage() const { return FUseOwnLanguage; }
    void SetUseOwnLanguage(bool v) { FUseOwnLanguage = v; }
    TBrkwLanguage OwnLanguage() const { return FOwnLanguage; }
    void SetOwnLanguage(TBrkwLanguage v) { FOwnLanguage = v; }
    forms::TForm* Form() const { return FForm; }
    void SetForm(forms::TForm* v) { FForm = v; }
    TDialogManager* DialogManager() const { return FDialogManager; }
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    int Order() const { return FOrder; }
    void SetOrder(int v) { FOrder = v; }
    TBrackwenDialogPosition Position() const { return FPosition; }
    void SetPosition(TBrackwenDialogPosition v) { FPosition = v; }
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int v) { FLeftOffset = v; }
    int TopOffset() const { return FTopOffset; }
    void SetTopOffset(int v) { FTopOffset = v; }
    forms::TPicture* ThemeBitmap() const { return FThemeBitmap.get(); }

    forms::TNotifyEvent OnBeforeExecute, OnAfterExecute;

    int RegisteredType() const override;
    void LanguageChanged(TBrkwLanguage language) override;
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

    // Operations, in slot order.
    virtual void SetDialogManager(TDialogManager* manager);
    virtual void SetThemeBitmap(const forms::TPicture& picture);
    // The form's fonts and strings, as the form's own ApplyLanguage, with these settings.
    virtual void ApplyLanguage();
    // Copies the settings into the form; fails without a form.
    virtual void AssignDialogProperties();
    // Before-execute event, ShowDialog, pending messages, after-execute event; a silent abort
    // inside answers false.
    virtual bool Execute();
    // Shows DialogClass modally; true on OK, EAIUserAbort otherwise.
    virtual bool ShowDialog();
    virtual const rtl::TClassInfo& DialogClass() const = 0;
    virtual bool ShouldShow() { return true; }

private:
    bool FSetFonts = true;
    bool FTranslate = true;
    TBrkwLanguage FTextLanguage = TBrkwLanguage::blEnglish;
    forms::TForm* FForm = nullptr;
    TDialogManager* FDialogManager = nullptr;
    int FHeight = 0;
    int FOrder = 0;
    bool FUseOwnLanguage = false;
    TBrackwenDialogPosition FPosition = TBrackwenDialogPosition::bdpCenter;
    int FLeftOffset = 0;
    int FTopOffset = 0;
    TBrkwLanguage FOwnLanguage = TBrkwLanguage::blUser;
    std::unique_ptr<forms::TPicture> FThemeBitmap = std::make_unique<forms::TPicture>();
    int FWidth = 0;
};

// Registers the wizard's component classes for the project format.
void RegisterDialogClasses();

} // namespace bw
