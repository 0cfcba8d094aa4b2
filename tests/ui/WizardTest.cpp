// The wizard's chain with real pages and windows: the pages a manager builds and their order,
// navigation over skipped pages with the buttons it shows, the template's geometry, Cancel as the
// engine answers it, a cancelled chain, and the checks of the managers' messages.
#include "tests/components/InstallFixture.h"
#include "translate/cmp_TTranslator.h"
#include "components/cmp_TInstallFile.h"
#include "ui/dlgcmp_TBaseContainer.h"
#include "ui/ordlg_GoodInstallForm.h"
#include "ui/ordlg_License.h"
#include "ui/ordlg_WelcomeDlg.h"

using namespace bw;
using forms::TModalResult;

namespace {

// A before-install page that navigation passes over, at a given order.
template <int Rank> class TSkippedPage : public TWelcomeForm {
public:
    RTL_DECLARE_CLASS()
    explicit TSkippedPage(rtl::TComponent* owner) : TWelcomeForm(owner) { SetOrder(Rank); }
    bool SkipPage() override { return true; }
};

template <int Rank> rtl::TClassInfo& TSkippedPage<Rank>::StaticClass() {
    static rtl::TClassInfo info =
        rtl::DefineClass<TSkippedPage>("TSkippedPage", TWelcomeForm::StaticClass(), [](auto&) {});
    return info;
}

// A page of the after-good-install chain that presses its own Cancel once it is shown.
class TCancellingPage : public TWelcomeForm {
public:
    RTL_DECLARE_CLASS()
    explicit TCancellingPage(rtl::TComponent* owner) : TWelcomeForm(owner) {
        SetDM(FindDialogManager(TManagerType::dmAfterGoodInstall));
    }
    void UpdatePage() override {
        TWelcomeForm::UpdatePage();
        PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(CancelBtn()->Handle()));
    }
};

rtl::TClassInfo& TCancellingPage::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TCancellingPage>(
        "TCancellingPage", TWelcomeForm::StaticClass(), [](auto&) {});
    return info;
}

// A change-disk form that ends itself with abort once it is up.
class TTestChangeDisk : public TBaseChangeDiskForm {
public:
    RTL_DECLARE_CLASS()
    explicit TTestChangeDisk(rtl::TComponent* owner) : TBaseChangeDiskForm(owner) {
        Abort = new forms::TButton(this);
        Abort->SetParent(this);
        Abort->SetModalResult(TModalResult::mrAbort);
        OnActivate = [this](rtl::TComponent*) {
            PostMessageW(Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Abort->Handle()));
        };
    }
    forms::TButton* Abort;
};

rtl::TClassInfo& TTestChangeDisk::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TTestChangeDisk>(
        "TTestChangeDisk", TBaseChangeDiskForm::StaticClass(), [](auto&) {});
    return info;
}

class WizardTest : public test::InstallTest {
protected:
    static void SetUpTestSuite() {
        forms::RegisterFormClasses();
        translation::RegisterTranslateClasses();
        test::RegisterTestInstallClasses();
    }
    void SetUp() override {
        Application.Initialize();
        Engine = Make<test::TTestInstall>("Install1");
        Before = Make<TDialogManager>("Before", Engine);
        Good = Make<TDialogManager>("Good", Engine);
        Good->SetManagerType(TManagerType::dmAfterGoodInstall);
    }
    // A container of Manager's pages, built and showing its first.
    std::unique_ptr<TBaseFormContainer> Chain(TDialogManager* manager) {
        Dialogs.CurrentDialogManager = manager;
        auto chain = std::make_unique<TBaseFormContainer>(nullptr);
        chain->BuildPages();
        chain->Show();
        EXPECT_TRUE(chain->GoToPage(0, TChainDirection::cdBackward) ||
                    chain->GoToPage(0, TChainDirection::cdForward));
        return chain;
    }
    static TBaseInstallForm* Shown(const TBaseFormContainer& chain) {
        return dynamic_cast<TBaseInstallForm*>(chain.Pages(chain.TabIndex()));
    }
    static bool Showing(forms::TControl* c) { return c && c->Visible(); }

    TDialogProgram Dialogs;
    forms::TApplication Application;
    test::TTestInstall* Engine = nullptr;
    TDialogManager* Before = nullptr;
    TDialogManager* Good = nullptr;
};

} // namespace

TEST_F(WizardTest, NavigationPassesOverSkippedPagesAndShowsTheRightButtons) {
    RegisterBaseInstallForm(TLicenseForm::StaticClass(), nullptr);
    RegisterBaseInstallForm(TSkippedPage<30>::StaticClass(), nullptr);
    RegisterBaseInstallForm(TWelcomeForm::StaticClass(), nullptr);
    RegisterBaseInstallForm(TSkippedPage<1>::StaticClass(), nullptr);
    RegisterBaseInstallForm(TGoodInstallForm::StaticClass(), nullptr); // another manager's
    auto chain = Chain(Before);
    ASSERT_EQ(chain->PageCount(), 4) << "the completion page serves another manager";
    std::vector<int> orders;
    for (int i = 0; i < chain->PageCount(); ++i)
        orders.push_back(chain->Pages(i)->Order());
    EXPECT_EQ(orders, (std::vector<int>{1, 5, 20, 30}));

    // The welcome page is the first shown although it is not page 0: no Back.
    EXPECT_EQ(chain->TabIndex(), 1);
    EXPECT_EQ(chain->Caption(), "Welcome");
    EXPECT_FALSE(Showing(Shown(*chain)->BackBtn()));
    EXPECT_TRUE(Showing(Shown(*chain)->ProceedBtn()));
    EXPECT_EQ(GetFocus(), Shown(*chain)->ProceedBtn()->Handle()) << "Next has the focus";

    chain->NextPage();
    EXPECT_EQ(chain->TabIndex(), 2);
    EXPECT_TRUE(Showing(Shown(*chain)->BackBtn()));
    EXPECT_FALSE(chain->IsLastPage()) << "a skipped page follows";
    EXPECT_TRUE(Showing(Shown(*chain)->ProceedBtn()));
    chain->PreviousPage();
    EXPECT_EQ(chain->TabIndex(), 1);
    chain->PreviousPage(); // nothing before: the page stays
    EXPECT_EQ(chain->TabIndex(), 1);
    chain->NextPage();
    // Next on a page followed only by skipped pages ends the chain.
    chain->NextPage();
    EXPECT_TRUE(chain->Finished());
    EXPECT_EQ(chain->ModalResult(), TModalResult::mrOk);
}

TEST_F(WizardTest, TheTemplateIsLaidOutAtTheScreensResolution) {
    RegisterBaseInstallForm(TWelcomeForm::StaticClass(), nullptr);
    RegisterBaseInstallForm(TGoodInstallForm::StaticClass(), nullptr);
    auto chain = Chain(Before);
    TBaseInstallForm* page = Shown(*chain);
    // A control's rectangle in its page.
    const auto rectIn = [](forms::TControl* c) {
        auto* page = dynamic_cast<TBaseInstallForm*>(c->Owner());
        RECT r;
        GetWindowRect(c->Handle(), &r);
        MapWindowPoints(nullptr, page->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The buttons 13 pixels down the bottom panel, 52 high, of the page as the container lays it.
    RECT client;
    GetClientRect(page->Handle(), &client);
    const int top = client.bottom - ScaleToScreen(52) + ScaleToScreen(13);
    struct TButtonAt {
        forms::TButton* Button;
        int Left, Width;
    };
    for (const TButtonAt& b :
         {TButtonAt{page->BackBtn(), 208, 75}, TButtonAt{page->ProceedBtn(), 288, 75},
          TButtonAt{page->CancelBtn(), 368, 89}}) {
        const RECT r = rectIn(b.Button);
        EXPECT_EQ(r.left, ScaleToScreen(b.Left)) << b.Button->Caption();
        EXPECT_EQ(r.right - r.left, ScaleToScreen(b.Width)) << b.Button->Caption();
        EXPECT_EQ(r.top, top) << b.Button->Caption();
        EXPECT_EQ(r.bottom - r.top, ScaleToScreen(33)) << b.Button->Caption();
    }
    EXPECT_EQ(rectIn(page->ThemeBitmap()).right, ScaleToScreen(136));
    // The engine's picture is the page's.
    EXPECT_EQ(page->ThemeBitmap()->Picture()->Data(), Engine->DialogThemeBitmap()->Data());

    // A completion page alone: Finish only, and Finish ends the chain.
    auto done = Chain(Good);
    TBaseInstallForm* good = Shown(*done);
    EXPECT_FALSE(Showing(good->BackBtn()));
    EXPECT_FALSE(Showing(good->ProceedBtn()));
    EXPECT_TRUE(Showing(good->FinishBtn()));
    EXPECT_EQ(rectIn(good->FinishBtn()).left, ScaleToScreen(384));
    EXPECT_EQ(rectIn(good->ProceedBtn()).left, ScaleToScreen(384));
    EXPECT_EQ(rectIn(good->BackBtn()).left, ScaleToScreen(304));
    EXPECT_FALSE(Showing(good->CancelBtn()));
    good->FinishBtn()->Click();
    EXPECT_TRUE(done->Finished());
}

TEST_F(WizardTest, CancelAsksTheEngine) {
    RegisterBaseInstallForm(TWelcomeForm::StaticClass(), nullptr);
    auto chain = Chain(Before);
    bool quit = false;
    int asked = 0;
    Engine->OnUserAbort = [&](TCustomInstall*, bool& answer) {
        ++asked;
        answer = quit;
    };
    Shown(*chain)->CancelBtn()->Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chain->ModalResult(), TModalResult::mrNone) << "a refusing handler changes nothing";
    quit = true;
    Shown(*chain)->CancelBtn()->Click();
    EXPECT_EQ(chain->ModalResult(), TModalResult::mrAbort);
}

TEST_F(WizardTest, ACancelledChainRaisesTheUsersAbort) {
    RegisterBaseInstallForm(TCancellingPage::StaticClass(), nullptr);
    EXPECT_THROW(Good->HandleInstallMessage(Engine, imGoodInstallChain, nullptr), EAIUserAbort);
    EXPECT_EQ(Dialogs.CurrentDialogManager, nullptr);
    // Other codes and other managers' codes do nothing; no page serves Before.
    Good->HandleInstallMessage(Engine, imBeforeInstallChain, nullptr);
    Before->HandleInstallMessage(Engine, imBeforeInstallChain, nullptr);
    EXPECT_EQ(Dialogs.CurrentDialogManager, nullptr);
}

TEST_F(WizardTest, TheManagersCheckTheirParameters) {
    EXPECT_THROW(BIFListItems(0), IException);
    EXPECT_EQ(BIFListCount(), 0);
    auto* copy = Make<TDialogManager>("Copy", Engine);
    copy->SetManagerType(TManagerType::dmDuringCopyFiles);
    TDiskParameter wrong;
    const auto message = [&](int code, rtl::TPersistent* po) -> std::string {
        try {
            copy->HandleInstallMessage(Engine, code, po);
        } catch (const IException& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message(imFileStatus, nullptr), "Copy got a nil PO parameter");
    EXPECT_EQ(message(imFileStatus, &wrong),
              "The PO object passed to Copy is not a TFileStatusParameter object");
    EXPECT_EQ(message(imDownloadStatus, &wrong),
              "The PO object passed to Copy is not a TDownloadStatusParameter object");
    EXPECT_EQ(message(imOperationEnds, nullptr), "");

    auto* disks = Make<TDialogManager>("Disks", Engine);
    disks->SetManagerType(TManagerType::dmChangeDisk);
    RegisterChangeDiskForm(TTestChangeDisk::StaticClass(), nullptr);
    auto* file = Make<TCustomInstallFile>("File1", Engine);
    TDiskParameter disk;
    TParameterList one, swapped, good;
    one.Items = {file};
    swapped.Items = {&disk, file};
    good.Items = {file, &disk};
    const auto failure = [&](rtl::TPersistent* po) -> std::string {
        try {
            disks->ShowChangeDisk(po);
        } catch (const rtl::Exception& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(failure(nullptr),
              "The ParameterObject is Nil in the TDialogManager. Cannot show the change disk form");
    EXPECT_EQ(failure(&disk), "TChangeDiskDlg--PO is not a TList object");
    EXPECT_EQ(failure(&one), "TChangeDiskDlg--Not engouh parameters for status event");
    EXPECT_EQ(failure(&swapped), "TChangeDiskDlg says bad first parameter");
    EXPECT_EQ(file->Tag(), 0);
    EXPECT_THROW(disks->ShowChangeDisk(&good), EAIUserAbort);
    EXPECT_EQ(file->Tag(), 1) << "the file does not ask for the disk itself";
    EXPECT_EQ(Dialogs.CurrentDialogManager, nullptr);
}
