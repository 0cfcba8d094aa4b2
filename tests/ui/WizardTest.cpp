// The wizard's chain with real pages and windows: the pages a manager builds and their order,
// navigation over skipped pages with the buttons it shows, the template's geometry, Cancel as the
// engine answers it, a cancelled chain, and the checks of the managers' messages.
#include "tests/ui/PageFixture.h"
#include "translate/cmp_TTranslator.h"
#include "components/cmp_TInstallFile.h"
#include "ui/dlgcmp_TBaseContainer.h"
#include "ui/ordlg_FileGroupSelect.h"
#include "ui/ordlg_GoodInstallForm.h"
#include "ui/ordlg_License.h"
#include "ui/ordlg_SelectLanguage.h"
#include "ui/ordlg_WelcomeDlg.h"

#include <tuple>
#include <vector>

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

class WizardTest : public test::PageTest {
protected:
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

// ---- The language page

namespace {

using translation::TTranslator;

// A dialog component around a form of the program's, as a project may place one.
class TTestDialog : public TCustomBaseInstallDlg {
public:
    RTL_DECLARE_CLASS()
    using TCustomBaseInstallDlg::TCustomBaseInstallDlg;
    const rtl::TClassInfo& DialogClass() const override { return TBaseBrackwenForm::StaticClass(); }
};

rtl::TClassInfo& TTestDialog::StaticClass() {
    static rtl::TClassInfo info = rtl::DefineClass<TTestDialog>(
        "TTestDialog", TCustomBaseInstallDlg::StaticClass(), [](auto&) {});
    return info;
}

class LanguagePageTest : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        Translator = Make<TTranslator>("Translator");
        Translator->OnLanguageChanged = [this] { ++Switches; };
    }
    void Fill(TBrkwLanguage language, std::initializer_list<std::string> lines) {
        rtl::TStringList list;
        for (const std::string& line : lines)
            list.Add(line);
        Translator->Language(language)->SetStrings(list);
    }
    // The languages in the grid's cells, row by row ("" for an empty cell).
    static std::vector<std::string> Cells(const TSelectLanguageForm& page) {
        std::vector<std::string> names;
        forms::TStringGrid* grid = page.LanguageGrid();
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int column = 0; column < grid->ColCount(); ++column) {
                const auto* language =
                    static_cast<translation::TLanguage*>(grid->Objects(column, row));
                names.push_back(language ? translation::LangIdToString(language->LanguageIdent())
                                         : "");
            }
        return names;
    }
    static void ClickCell(forms::TStringGrid& grid, int column, int row) {
        const RECT r = grid.CellRect(column, row);
        SendMessageW(grid.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(r.left + 3, r.top + 3));
        SendMessageW(grid.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(r.left + 3, r.top + 3));
    }
    static std::string Text(const rtl::TComponent& form, const char* name) {
        return dynamic_cast<forms::TControl*>(form.FindComponent(name))->Caption();
    }

    TTranslator* Translator = nullptr;
    int Switches = 0;
};

} // namespace

TEST_F(LanguagePageTest, OffersTheFilledTablesAndSelectsTheCurrentLanguageWithoutSwitching) {
    RegisterBaseInstallForm(TSelectLanguageForm::StaticClass(), nullptr);
    const struct {
        const char* name;
        std::vector<TBrkwLanguage> filled;
        TBrkwLanguage current;
        std::vector<std::string> cells;
        int column, row; // the current cell; -1: the page moved none
    } cases[] = {
        {"English alone",
         {TBrkwLanguage::blEnglish},
         TBrkwLanguage::blEnglish,
         {"English", ""},
         0,
         0},
        {"five tables: three rows, the last with one flag",
         {TBrkwLanguage::blVietnamese, TBrkwLanguage::blCzech, TBrkwLanguage::blEnglish,
          TBrkwLanguage::blFrench, TBrkwLanguage::blGerman},
         TBrkwLanguage::blGerman,
         {"Czech", "English", "French", "German", "Vietnamese", ""},
         1,
         1},
        {"the current language not offered",
         {TBrkwLanguage::blEnglish, TBrkwLanguage::blFrench, TBrkwLanguage::blItalian},
         TBrkwLanguage::blSpanish,
         {"English", "French", "Italian", ""},
         -1,
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (translation::TLanguage* language : Translator->Languages())
            language->Strings()->Clear();
        for (TBrkwLanguage language : c.filled)
            Fill(language, {"4;< Previous", "5;Next >"});
        Fill(TBrkwLanguage::blDanish, {"6;Annuller"}); // one line: not offered
        Translator->SetTranslateIntoLanguage(c.current);
        Switches = 0;
        auto chain = Chain(Before);
        auto* page = dynamic_cast<TSelectLanguageForm*>(Shown(*chain));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->LanguageCount(), static_cast<int>(c.filled.size()));
        EXPECT_EQ(Cells(*page), c.cells);
        forms::TStringGrid* grid = page->LanguageGrid();
        if (c.column >= 0) {
            EXPECT_EQ(grid->Col(), c.column);
            EXPECT_EQ(grid->Row(), c.row);
        }
        EXPECT_EQ(Switches, 0) << "the page's own selection switches nothing";
        EXPECT_EQ(Translator->TranslateIntoLanguage(), c.current);
        // The empty cell draws nothing and ignores a click.
        ClickCell(*grid, 1, grid->RowCount() - 1);
        EXPECT_EQ(Switches, 0);
        EXPECT_EQ(Translator->TranslateIntoLanguage(), c.current);
    }
}

TEST_F(LanguagePageTest, AClickOrAnArrowKeySwitchesEveryOpenFormAtOnce) {
    RegisterBaseInstallForm(TSelectLanguageForm::StaticClass(), nullptr);
    RegisterBaseInstallForm(TWelcomeForm::StaticClass(), nullptr);
    Fill(TBrkwLanguage::blEnglish,
         {"4;< Previous", "5;Next >", "6;Cancel", "9;Welcome",
          "10;This program will install the software on your computer.", "62;Select a language"});
    Fill(TBrkwLanguage::blFrench, {"4;< Précédent", "5;Suivant >", "6;Annuler", "9;Bienvenue",
                                   "10;Ce programme va installer le logiciel sur votre ordinateur.",
                                   "62;Choisissez une langue"});
    Fill(TBrkwLanguage::blGerman,
         {"4;< Zurück", "5;Weiter >", "6;Abbrechen", "9;Willkommen",
          "10;Dieses Programm installiert die Software.", "62;Wählen Sie eine Sprache"});
    Translator->SetTranslateIntoLanguage(TBrkwLanguage::blEnglish);
    Switches = 0;
    auto chain = Chain(Before);
    auto* page = dynamic_cast<TSelectLanguageForm*>(Shown(*chain));
    ASSERT_NE(page, nullptr);
    TBaseInstallForm* welcome = chain->Pages(1);
    forms::TStringGrid* grid = page->LanguageGrid();
    // Beside the chain: a form the program made and does not show, and a dialog component's
    // form (which is not in the program's form list: the component translates it).
    TBaseBrackwenForm hidden(nullptr);
    hidden.SetCaption("Welcome");
    auto* dialog = Make<TTestDialog>("Dialog", Engine);
    forms::TForm dialogForm(nullptr);
    dialogForm.SetCaption("Cancel");
    dialog->SetForm(&dialogForm);
    EXPECT_EQ(Cells(*page), (std::vector<std::string>{"English", "French", "German", ""}));
    EXPECT_EQ(chain->Caption(), "Select a language");

    // English (0,0), French (1,0), German (0,1). A click on French: every page speaks French.
    ClickCell(*grid, 1, 0);
    EXPECT_EQ(Translator->TranslateIntoLanguage(), TBrkwLanguage::blFrench);
    EXPECT_EQ(Switches, 1);
    EXPECT_EQ(chain->Caption(), "Choisissez une langue");
    EXPECT_EQ(page->ProceedBtn()->Caption(), "Suivant >");
    EXPECT_EQ(welcome->Caption(), "Bienvenue");
    EXPECT_EQ(Text(*welcome, "Label10"),
              "Ce programme va installer le logiciel sur votre ordinateur.");
    EXPECT_EQ(welcome->TextLanguage(), TBrkwLanguage::blFrench);
    EXPECT_EQ(hidden.Caption(), "Bienvenue");
    EXPECT_EQ(dialogForm.Caption(), "Annuler");
    EXPECT_EQ(dialog->TextLanguage(), TBrkwLanguage::blFrench);
    EXPECT_TRUE(grid->Enabled());
    EXPECT_EQ(Application.Cursor(), forms::TCursor::crDefault);

    // The arrow key down moves to German and switches at once: matched from French.
    SendMessageW(grid->Handle(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Translator->TranslateIntoLanguage(), TBrkwLanguage::blEnglish);
    SendMessageW(grid->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Translator->TranslateIntoLanguage(), TBrkwLanguage::blGerman);
    EXPECT_EQ(Switches, 3);
    EXPECT_EQ(page->CancelBtn()->Caption(), "Abbrechen");
    EXPECT_EQ(welcome->Caption(), "Willkommen");
    EXPECT_EQ(Text(*welcome, "Label10"), "Dieses Programm installiert die Software.");
    EXPECT_EQ(hidden.Caption(), "Willkommen");
    EXPECT_EQ(dialogForm.Caption(), "Abbrechen");

    // The current flag clicked again translates once more, with no visible change.
    ClickCell(*grid, 0, 1);
    EXPECT_EQ(Switches, 4);
    EXPECT_EQ(welcome->Caption(), "Willkommen");
    EXPECT_EQ(chain->Caption(), "Wählen Sie eine Sprache");

    dialog->SetForm(nullptr);
    // Next, then Back: the page shows the current language selected again.
    chain->NextPage();
    EXPECT_EQ(chain->Caption(), "Willkommen");
    chain->PreviousPage();
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(Switches, 4);
}

// The component page is made at start-up, before the user picks a language: its drive list's
// captions, messages of the program's, follow the language each time the page is shown.
TEST_F(LanguagePageTest, TheDriveListsCaptionsFollowTheLanguageChosenAfterThePageWasMade) {
    Fill(TBrkwLanguage::blEnglish, {"31;Space Required:", "32;Space Available:"});
    Fill(TBrkwLanguage::blFrench, {"31;Espace requis :", "32;Espace disponible :"});
    Translator->SetTranslateIntoLanguage(TBrkwLanguage::blEnglish);
    TFileGroupSelectForm page(&Application);
    page.CreateHandle();
    const auto captions = [&page] {
        std::vector<std::string> texts;
        for (int i = 0; i < page.DriveList()->Columns()->Count(); ++i)
            texts.push_back(page.DriveList()->Columns()->Items(i)->Caption());
        return texts;
    };
    for (const auto& [language, required, available] :
         {std::tuple{TBrkwLanguage::blFrench, "Espace requis :", "Espace disponible :"},
          std::tuple{TBrkwLanguage::blEnglish, "Space Required:", "Space Available:"}}) {
        Translator->SetTranslateIntoLanguage(language);
        page.UpdatePage();
        EXPECT_EQ(captions(), (std::vector<std::string>{"", required, available}));
    }
}

TEST_F(LanguagePageTest, IsPassedOverWithoutATranslator) {
    RegisterBaseInstallForm(TSelectLanguageForm::StaticClass(), nullptr);
    RegisterBaseInstallForm(TWelcomeForm::StaticClass(), nullptr);
    delete Translator;
    auto chain = Chain(Before);
    EXPECT_EQ(chain->Caption(), "Welcome");
    EXPECT_FALSE(Showing(Shown(*chain)->BackBtn())) << "the skipped language page is not first";
}
