// The component page with many groups, in one run under Wine: an engine with 1,110 file groups
// three levels deep (10 groups of 10 of 10). Prints the seconds the page takes to open (its tree,
// both columns and the drive list) against the seconds a bare tree view takes to show the same
// nodes, their ratio, the seconds to open every group, and whether the check boxes stay beside
// their rows while the tree is paged down to its end and back (goals: opens in under a second; in
// step at every page). Not a test: the times depend on the machine.
//   usage: wine bench_selection.exe [--width N]   (groups per level, 10 by default)
#include "common/routines_API.h"
#include "bench/WizardBench.h"
#include "components/cmp_TInstallFileGroup.h"
#include "engine/cmp_TInstall.h"
#include "ui/ordlg_FileGroupSelect.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <functional>

namespace {

using bench::Print;

using Clock = std::chrono::steady_clock;

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

double Seconds(const std::function<void()>& step) {
    const Clock::time_point start = Clock::now();
    step();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The shown check boxes are each at the top of the row of their group.
bool InStep(bw::TFileGroupSelectForm& page) {
    forms::TTreeView& tree = *page.GroupTree();
    int shown = 0;
    for (int i = 0; i < page.IncludeList()->Count(); ++i) {
        bw::TIncludeCheckBox* box = page.IncludeList()->Items(i);
        if (!box->Visible())
            continue;
        ++shown;
        bool found = false;
        for (forms::TTreeNode* node : tree.Nodes())
            if (node->Data() == box->FileContainer)
                found = node->DisplayRect(false).top == box->Top();
        if (!found)
            return false;
    }
    return shown > 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const int width = bench::Option(L"--width", 10);
    bench::TWizardProgram program;
    auto owner = std::make_unique<forms::TForm>(nullptr);
    auto* engine = new bw::TInstall(owner.get());
    (new bw::TDialogManager(owner.get()))->SetContainer(engine);
    int groups = 0;
    for (int a = 0; a < width; ++a) {
        auto* top = new bw::TInstallFileGroup(owner.get());
        top->SetContainer(engine);
        for (int b = 0; b < width; ++b) {
            auto* middle = new bw::TInstallFileGroup(owner.get());
            middle->SetContainer(top);
            for (int c = 0; c < width; ++c)
                (new bw::TInstallFileGroup(owner.get()))->SetContainer(middle);
        }
        groups += 1 + width + width * width;
    }
    auto page = std::make_unique<bw::TFileGroupSelectForm>(&program.Application);
    page->CreateHandle();
    page->Show();
    const double open = Seconds([&] { page->UpdatePage(); });
    // Every level open, so that all the groups are rows of the tree.
    const double expand = Seconds([&] {
        for (forms::TTreeNode* node : page->GroupTree()->Nodes())
            node->Expand(false);
    });
    // The same nodes in a bare tree view, for comparison.
    forms::TForm bare(nullptr);
    auto* tree = new forms::TTreeView(&bare);
    tree->SetParent(&bare);
    bare.CreateHandle();
    bare.Show();
    const double baseline = Seconds([&] {
        tree->BeginUpdate();
        std::function<void(forms::TTreeNode*, bw::TFileContainer*)> add =
            [&](forms::TTreeNode* parent, bw::TFileContainer* container) {
                forms::TTreeNode* node = tree->Add(parent, container->GroupName(), container);
                for (int i = 0; i < container->FileContainerCount(); ++i)
                    add(node, container->FileContainers(i));
            };
        add(nullptr, engine);
        tree->Root(0)->Expand(false);
        tree->EndUpdate();
    });
    // Paged down to the end and back up, the columns checked at every page.
    int pages = 0;
    bool inStep = InStep(*page);
    const HWND treeWindow = page->GroupTree()->Handle();
    for (WPARAM way : {SB_PAGEDOWN, SB_PAGEUP})
        for (int i = 0; i < 2 * groups && inStep; ++i) {
            const int before = GetScrollPos(treeWindow, SB_VERT);
            SendMessageW(treeWindow, WM_VSCROLL, way, 0);
            if (GetScrollPos(treeWindow, SB_VERT) == before)
                break;
            ++pages;
            inStep = InStep(*page);
        }
    Print("groups: " + std::to_string(groups) + " in three levels");
    Print("page opened: " + Fixed(open) + " s (goal: under 1 s)");
    Print("bare tree view with the same nodes: " + Fixed(baseline) + " s");
    Print("ratio page / bare tree: " + Fixed(baseline > 0 ? open / baseline : 0.0));
    Print("every group opened, one by one: " + Fixed(expand) + " s");
    Print("pages scrolled: " + std::to_string(pages) +
          "; columns in step at every page: " + (inStep ? "yes" : "NO"));
    page.reset();
    owner.reset();
    return inStep ? 0 : 1;
}
