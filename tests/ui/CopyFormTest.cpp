// The forms of the file phase with real windows: the copy form as the during-copy manager drives
// it with file and download statuses, its Cancel as the engine answers it, and the change-disk
// form's round trip through the change-disk manager (prompt, path, Proceed, Cancel), the keys and
// buttons pressed on its window while it is modal.
#include "tests/ui/PageFixture.h"
#include "archive/cmp_TBrkwCompress.h"
#include "common/routines_API.h"
#include "components/cmp_TInstallFile.h"
#include "net/cmp_TNetInstallLocation.h"
#include "translate/cmp_TTranslator.h"
#include "ui/ordlg_ChangeDisk.h"
#include "ui/ordlg_CopyFile.h"

#include <commctrl.h>
#include <shlobj.h>

#include <functional>

using namespace bw;

namespace {

class CopyFormTest : public test::PageTest {
protected:
    void SetUp() override {
        Application.Initialize();
        CreateSharedBrkwCompress();
        Engine = Make<test::TTestInstall>("Install1");
        Copy = Make<TDialogManager>("Copy", Engine);
        Copy->SetManagerType(TManagerType::dmDuringCopyFiles);
        Disks = Make<TDialogManager>("Disks", Engine);
        Disks->SetManagerType(TManagerType::dmChangeDisk);
        RegisterDuringCopyForm(TCopyFileForm::StaticClass(), nullptr);
        RegisterChangeDiskForm(TChangeDiskForm::StaticClass(), nullptr);
    }
    void TearDown() override { FreeSharedBrkwCompress(); }

    TCopyFileForm* CopyForm() const {
        return Copy->DuringCopyFormCount() == 1
                   ? dynamic_cast<TCopyFileForm*>(Copy->DuringCopyForms(0))
                   : nullptr;
    }
    // A click on Button's window, as the user's mouse makes one: the message goes through the
    // message loop that runs then.
    static void Press(forms::TButton* button) { PostMessageW(button->Handle(), BM_CLICK, 0, 0); }

    TDialogProgram Dialogs;
    TNetProgram Net;
    forms::TApplication Application;
    test::TTestInstall* Engine = nullptr;
    TDialogManager* Copy = nullptr;
    TDialogManager* Disks = nullptr;
};

TFileStatusParameter FileStatus(const std::string& name, int filePercent, int totalPercent) {
    TFileStatusParameter status;
    status.FileName = name;
    status.FilePercent = filePercent;
    status.TotalPercent = totalPercent;
    return status;
}

TDownloadStatusParameter DownloadStatus(const std::string& name, int percent) {
    TDownloadStatusParameter status;
    status.FileName = name;
    status.Percent = percent;
    return status;
}

// The engine's request for disk Number of File's archive, looked for at Path.
struct TDiskRequest {
    TDiskRequest(TCustomInstallFile* file, int number, const std::string& path = "") {
        Disk.DiskNumber = number;
        Disk.Path = path;
        List.Items = {file, &Disk};
    }
    TDiskRequest(const TDiskRequest&) = delete;
    TDiskRequest& operator=(const TDiskRequest&) = delete;
    TDiskParameter Disk;
    TParameterList List;
};

// Runs Act on the change-disk form once its modal loop runs: a timer of the thread finds the form
// among the application's forms.
class TWhenModal {
public:
    explicit TWhenModal(std::function<void(TChangeDiskForm&)> act) : FAct(std::move(act)) {
        Current = this;
        FTimer = SetTimer(nullptr, 0, 20, &TWhenModal::Tick);
    }
    ~TWhenModal() {
        KillTimer(nullptr, FTimer);
        Current = nullptr;
    }
    int Calls = 0;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!Current || !forms::Application)
            return;
        for (int i = 0; i < forms::Application->ComponentCount(); ++i)
            if (auto* form = dynamic_cast<TChangeDiskForm*>(forms::Application->Components(i))) {
                if (form->IsModal() && form->ModalResult() == forms::TModalResult::mrNone) {
                    ++Current->Calls;
                    Current->FAct(*form);
                }
            }
    }
    static inline TWhenModal* Current = nullptr;
    std::function<void(TChangeDiskForm&)> FAct;
    UINT_PTR FTimer = 0;
};

std::string WindowTextOf(HWND window) {
    char text[MAX_PATH] = "";
    GetWindowTextA(window, text, MAX_PATH);
    return text;
}

// Whether the copy form's windows show Transfer, File and Total percent and Name once the message
// loop has run a while: a status that comes soon after a paint is shown when the form's paint
// budget allows, by the form's timer if no other status comes.
bool ShowsSoon(TCopyFileForm& form, bool transfer, int file, int total, const std::string& name) {
    const auto shows = [&] {
        return IsWindowVisible(form.TransferBitmap()->Handle()) == (transfer ? TRUE : FALSE) &&
               SendMessageW(form.FileProgress()->Handle(), PBM_GETPOS, 0, 0) == file &&
               SendMessageW(form.TotalProgress()->Handle(), PBM_GETPOS, 0, 0) == total &&
               WindowTextOf(form.CopyingFile()->Handle()) == name;
    };
    for (int i = 0; i < 200 && !shows(); ++i) {
        Sleep(10);
        forms::Application->ProcessMessages();
    }
    return shows();
}

} // namespace

TEST_F(CopyFormTest, FileAndDownloadStatusesDriveTheBars) {
    TDownloadStatusParameter download = DownloadStatus("files.1", 40);
    Copy->HandleInstallMessage(Engine, imDownloadStatus, &download);
    TCopyFileForm* form = CopyForm();
    ASSERT_NE(form, nullptr) << "the first status shows the copy form";
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(form->Caption(), "Copying installation files");
    EXPECT_TRUE(form->UnZipImage()->Visible());
    // The first status is shown at once.
    EXPECT_TRUE(form->TransferBitmap()->Visible()) << "a download shows the transfer picture";
    EXPECT_EQ(SendMessageW(form->FileProgress()->Handle(), PBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(SendMessageW(form->TotalProgress()->Handle(), PBM_GETPOS, 0, 0), 0)
        << "a download leaves the total bar";
    EXPECT_EQ(WindowTextOf(form->CopyingFile()->Handle()), "files.1");

    // A burst of statuses, as many small blocks make: the form ends showing the last.
    TFileStatusParameter file;
    for (int percent = 0; percent <= 30; ++percent) {
        file = FileStatus("Notes.exe", percent, 12);
        Copy->HandleInstallMessage(Engine, imFileStatus, &file);
    }
    EXPECT_EQ(CopyForm(), form) << "one form for the file phase";
    EXPECT_TRUE(ShowsSoon(*form, false, 30, 12, "Notes.exe"))
        << "a file status hides the transfer picture and moves both bars";

    download = DownloadStatus("group.1", 90);
    Copy->HandleInstallMessage(Engine, imDownloadStatus, &download);
    EXPECT_TRUE(ShowsSoon(*form, true, 90, 12, "group.1"));

    // The end of the file phase hides the form; the next status shows a new one at once.
    Copy->HandleInstallMessage(Engine, imOperationEnds, nullptr);
    EXPECT_EQ(Copy->DuringCopyFormCount(), 0);
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    file = FileStatus("Readme.txt", 100, 100);
    Copy->HandleInstallMessage(Engine, imFileStatus, &file);
    ASSERT_NE(CopyForm(), nullptr);
    EXPECT_EQ(SendMessageW(CopyForm()->TotalProgress()->Handle(), PBM_GETPOS, 0, 0), 100);

    // Another manager's codes show nothing.
    Disks->HandleInstallMessage(Engine, imFileStatus, &file);
    EXPECT_EQ(Disks->DuringCopyFormCount(), 0);
}

TEST_F(CopyFormTest, CancelStopsTheArchiveEngineAndTheDownloadsWhenTheEngineAgrees) {
    TFileStatusParameter file = FileStatus("Notes.exe", 50, 50);
    Copy->HandleInstallMessage(Engine, imFileStatus, &file);
    ASSERT_NE(CopyForm(), nullptr);
    bool quit = false;
    int asked = 0;
    Engine->OnUserAbort = [&](TCustomInstall*, bool& answer) {
        ++asked;
        answer = quit;
    };
    Press(CopyForm()->CancelBtn());
    Application.ProcessMessages();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(SharedBrkwCompress()->Abort()) << "a refusing engine changes nothing";
    EXPECT_FALSE(Net.NetAbort);
    EXPECT_TRUE(IsWindowVisible(CopyForm()->Handle()));
    quit = true;
    Press(CopyForm()->CancelBtn());
    Application.ProcessMessages();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(SharedBrkwCompress()->Abort());
    EXPECT_TRUE(Net.NetAbort);

    // The next extraction clears the archive engine's flag; the next status after the cancel
    // ends the installation all the same.
    SharedBrkwCompress()->SetAbort(false);
    TFileStatusParameter next = FileStatus("Readme.txt", 0, 60);
    EXPECT_THROW(Copy->HandleInstallMessage(Engine, imFileStatus, &next), EAIUserAbort);
    TDownloadStatusParameter download = DownloadStatus("group.1", 10);
    EXPECT_THROW(Copy->HandleInstallMessage(Engine, imDownloadStatus, &download), EAIUserAbort);
}

TEST_F(CopyFormTest, TheChangeDiskFormAsksForTheDiskAndAnswersThePath) {
    auto* file = Make<TCustomInstallFile>("File1", Engine);
    TDiskRequest request(file, 2, "A:");

    // Proceed (Enter) without browsing answers the path the request came with.
    std::string prompt, path, caption;
    bool proceedFocused = false;
    {
        TWhenModal proceed([&](TChangeDiskForm& form) {
            caption = form.Caption();
            prompt = form.PromptDiskLabel()->Caption();
            path = form.PathEdit()->Text();
            proceedFocused = GetFocus() == form.InstallBtn()->Handle();
            PostMessageW(form.Handle(), WM_COMMAND, IDOK, 0); // Enter
        });
        Disks->HandleInstallMessage(Engine, imNewDisk, &request.List);
        EXPECT_EQ(proceed.Calls, 1);
    }
    EXPECT_EQ(caption, "Setup needs the next disk");
    EXPECT_EQ(prompt, "Please insert disk number 2");
    EXPECT_EQ(path, "A:");
    EXPECT_TRUE(proceedFocused);
    EXPECT_EQ(request.Disk.Path, "A:");
    EXPECT_EQ(file->Tag(), 1) << "the file does not ask for the disk itself";
    EXPECT_EQ(Dialogs.CurrentDialogManager, nullptr);

    // Cancel asks the engine: a refusal keeps the form up for Proceed; an agreement ends the
    // installation as the user's cancel.
    bool quit = false;
    Engine->OnUserAbort = [&](TCustomInstall*, bool& answer) { answer = quit; };
    int refuseCalls = 0;
    {
        TWhenModal refuse([&](TChangeDiskForm& form) {
            if (refuseCalls++ == 0)
                Press(form.CancelBtn());
            else
                Press(form.InstallBtn());
        });
        Disks->HandleInstallMessage(Engine, imNewDisk, &request.List);
        EXPECT_EQ(refuse.Calls, 2);
    }
    quit = true;
    TWhenModal cancel([&](TChangeDiskForm& form) { Press(form.CancelBtn()); });
    EXPECT_THROW(Disks->HandleInstallMessage(Engine, imNewDisk, &request.List), EAIUserAbort);
    EXPECT_EQ(Dialogs.CurrentDialogManager, nullptr);
}

TEST_F(CopyFormTest, TheDiskPromptIsInTheWizardsLanguage) {
    translation::TTranslator translator(nullptr);
    rtl::TStringList english, french;
    english.Add("45;Please insert disk number %d");
    french.Add("45;Veuillez insérer le disque numéro %d");
    french.Add("49;Continuer");
    translator.Language(TBrkwLanguage::blEnglish)->SetStrings(english);
    translator.Language(TBrkwLanguage::blFrench)->SetStrings(french);
    translator.SetTranslateIntoLanguage(TBrkwLanguage::blFrench);
    TDiskRequest request(Make<TCustomInstallFile>("File1", Engine), 3);
    std::string prompt, proceed;
    TWhenModal read([&](TChangeDiskForm& form) {
        prompt = form.PromptDiskLabel()->Caption();
        proceed = form.InstallBtn()->Caption();
        Press(form.InstallBtn());
    });
    Disks->HandleInstallMessage(Engine, imNewDisk, &request.List);
    EXPECT_EQ(prompt, "Veuillez insérer le disque numéro 3");
    EXPECT_EQ(proceed, "Continuer");
}

namespace {

// The shell's folder browser this thread shows, if it is up.
BOOL CALLBACK IsFolderBrowser(HWND window, LPARAM out) {
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && wcscmp(name, L"#32770") == 0 &&
        FindWindowExW(window, nullptr, L"SysTreeView32", nullptr)) {
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
    }
    return TRUE;
}

HWND FolderBrowser() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), IsFolderBrowser, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

TEST_F(CopyFormTest, BrowseTakesTheFolderTheUserConfirmsAndNothingElse) {
    TDiskRequest request(Make<TCustomInstallFile>("File1", Engine), 2, "A:");
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    // In the browser, the user selects Folder and presses OK, or Cancel when Folder is empty;
    // back in the form, the edit is read and Proceed pressed.
    const auto browse = [&](const std::wstring& folder, std::string& shown) {
        int step = 0;
        bool browserWasUp = false;
        TWhenModal user([&](TChangeDiskForm& form) {
            HWND browser = FolderBrowser();
            if (step == 0) {
                Press(form.BrowseBtn());
                step = 1;
            } else if (step == 1 && browser) {
                browserWasUp = true;
                if (!folder.empty())
                    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                                 reinterpret_cast<LPARAM>(folder.c_str()));
                PostMessageW(browser, WM_COMMAND, folder.empty() ? IDCANCEL : IDOK, 0);
                step = 2;
            } else if (step == 2 && !browser) {
                shown = form.PathEdit()->Text();
                Press(form.InstallBtn());
                step = 3;
            }
        });
        Disks->HandleInstallMessage(Engine, imNewDisk, &request.List);
        EXPECT_TRUE(browserWasUp);
    };
    std::string shown;
    browse(L"", shown);
    EXPECT_EQ(shown, "A:") << "a cancelled browser leaves the path";
    EXPECT_EQ(request.Disk.Path, "A:");
    browse(windows, shown);
    EXPECT_TRUE(rtl::SameText(shown, Narrow(windows))) << shown;
    EXPECT_TRUE(rtl::SameText(request.Disk.Path, Narrow(windows)))
        << "the install file reads it back";
}
