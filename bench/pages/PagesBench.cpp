// Going from page to page in the wizard, in one run under Wine: a chain of the welcome, licence,
// component and start-menu folder pages (the demo's, with a licence of a few pages and a dozen
// groups) is shown, then Next is pressed to the last page and Back to the first. Each step is
// timed from the press until the new page is painted whole, and printed beside the time a bare
// form of one button takes to be shown and painted (goal: each step under 50 ms). Not a test: the
// times depend on the machine.
//   usage: wine bench_pages.exe [--rounds N]   (forward and back N times, 5 by default)
#include "components/cmp_TInstallFileGroup.h"
#include "engine/cmp_TInstall.h"
#include "system/SystemProgram.h"
#include "system/cmp_TInstallShellLink.h"
#include "translate/cmp_TTranslator.h"
#include "ui/dlgcmp_TBaseContainer.h"
#include "ui/ordlg_FileGroupSelect.h"
#include "ui/ordlg_License.h"
#include "ui/ordlg_SelectFolder.h"
#include "ui/ordlg_WelcomeDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <shellapi.h>

namespace {

using Clock = std::chrono::steady_clock;

void Print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

// Seconds from Step until Form is painted whole and the messages it caused are handled.
double Painted(forms::TForm& form, const std::function<void()>& step) {
    const Clock::time_point start = Clock::now();
    step();
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    forms::Application->ProcessMessages();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int rounds = 5;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i + 1 < count; ++i)
        if (std::wstring(argv[i]) == L"--rounds")
            rounds = std::max(1, _wtoi(argv[i + 1]));
    LocalFree(argv);

    bw::TInstallProgram installProgram;
    bw::TSystemProgram systemProgram;
    bw::TDialogProgram dialogProgram;
    forms::TApplication application;
    forms::RegisterFormClasses();
    bw::translation::RegisterTranslateClasses();
    application.Initialize();
    bw::RegisterBaseInstallForm(bw::TWelcomeForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TLicenseForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TFileGroupSelectForm::StaticClass(), nullptr);
    bw::RegisterBaseInstallForm(bw::TSelectFolderForm::StaticClass(), nullptr);

    auto owner = std::make_unique<forms::TForm>(nullptr);
    auto* engine = new bw::TInstall(owner.get());
    auto* manager = new bw::TDialogManager(owner.get());
    manager->SetContainer(engine);
    std::string licence;
    for (int line = 0; line < 200; ++line)
        licence += "Clause " + std::to_string(line + 1) +
                   ": the licensee may install and use the program on any number of computers.\n";
    manager->SetLicenseText(licence);
    for (int a = 0; a < 3; ++a) {
        auto* top = new bw::TInstallFileGroup(owner.get());
        top->SetContainer(engine);
        top->SetGroupName("Group " + std::to_string(a + 1));
        for (int b = 0; b < 3; ++b) {
            auto* inner = new bw::TInstallFileGroup(owner.get());
            inner->SetContainer(top);
            inner->SetGroupName("Part " + std::to_string(b + 1));
        }
    }
    auto* links = new bw::TMainLinkGroup(owner.get());
    links->SetContainer(engine);
    links->SetDestDir("\\Quillmore\\Notes");

    // The baseline: a bare form with one button, shown and painted.
    forms::TForm bare(nullptr);
    auto* button = new forms::TButton(&bare);
    button->SetParent(&bare);
    button->SetCaption("Next >");
    bare.CreateHandle();
    const double baseline = Painted(bare, [&] { bare.Show(); });
    bare.Hide();

    dialogProgram.CurrentDialogManager = manager;
    auto chain = std::make_unique<bw::TBaseFormContainer>(&application);
    chain->BuildPages();
    const double first = Painted(*chain, [&] {
        chain->Show();
        chain->GoToPage(0, bw::TChainDirection::cdForward);
    });
    // Each step's times, by the page it goes to and the way.
    std::vector<std::vector<double>> forward(chain->PageCount()), back(chain->PageCount());
    for (int round = 0; round < rounds; ++round) {
        while (!chain->IsLastPage())
            forward[chain->TabIndex() + 1].push_back(Painted(*chain, [&] { chain->NextPage(); }));
        while (!chain->IsFirstPage())
            back[chain->TabIndex() - 1].push_back(Painted(*chain, [&] { chain->PreviousPage(); }));
    }
    Print("pages: " + std::to_string(chain->PageCount()) + "; " + std::to_string(rounds) +
          " rounds of Next to the last page and Back to the first (medians)");
    Print("bare form of one button shown and painted: " + Milliseconds(baseline));
    Print("chain shown with its first page: " + Milliseconds(first));
    double slowest = 0;
    for (int i = 0; i < chain->PageCount(); ++i) {
        const std::string& name = chain->Pages(i)->ClassName();
        std::string line = "  " + name + ":";
        if (!forward[i].empty()) {
            line += " Next to it " + Milliseconds(Median(forward[i]));
            slowest = std::max(slowest, Median(forward[i]));
        }
        if (!back[i].empty()) {
            line += "  Back to it " + Milliseconds(Median(back[i]));
            slowest = std::max(slowest, Median(back[i]));
        }
        Print(line);
    }
    Print("slowest step: " + Milliseconds(slowest) + " (goal: under 50 ms)");
    chain.reset();
    owner.reset();
    return 0;
}
