#include "ui/routines_DialogChain.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {

using P = TBrackwenDialogPosition;

struct TPlacementCase {
    P Position;
    int Dx, Dy;
    TScreenPoint Expected;
};

} // namespace

// A 478 by 395 form on a 1024 by 768 screen with a caption 19 high; the offsets move it away
// from the anchoring edge, and right and down from the centre. (768 - 395) / 2 = 186.5 rounds to
// the even 186.
TEST(DialogChain, PlaceOnScreenForEveryAnchor) {
    const TPlacementCase cases[] = {
        {P::bdpCenterLeft, 0, 0, {0, 186}},     {P::bdpCenterLeft, 10, 20, {10, 206}},
        {P::bdpCenter, 0, 0, {273, 186}},       {P::bdpCenter, 10, 20, {283, 206}},
        {P::bdpCenterRight, 0, 0, {546, 186}},  {P::bdpCenterRight, 10, 20, {536, 206}},
        {P::bdpBottomLeft, 0, 0, {0, 354}},     {P::bdpBottomLeft, 10, 20, {10, 334}},
        {P::bdpBottomCenter, 0, 0, {273, 354}}, {P::bdpBottomCenter, 10, 20, {283, 334}},
        {P::bdpBottomRight, 0, 0, {546, 354}},  {P::bdpBottomRight, 10, 20, {536, 334}},
        {P::bdpTopLeft, 0, 0, {0, 0}},          {P::bdpTopLeft, 10, 20, {10, 20}},
        {P::bdpTopCenter, 0, 0, {273, 0}},      {P::bdpTopCenter, 10, 20, {283, 20}},
        {P::bdpTopRight, 0, 0, {546, 0}},       {P::bdpTopRight, -10, -20, {556, -20}},
    };
    for (const TPlacementCase& c : cases) {
        const TScreenPoint at = PlaceOnScreen(c.Position, c.Dx, c.Dy, 478, 395, 1024, 768, 19);
        EXPECT_EQ(at.Left, c.Expected.Left) << static_cast<int>(c.Position) << " " << c.Dx;
        EXPECT_EQ(at.Top, c.Expected.Top) << static_cast<int>(c.Position) << " " << c.Dy;
    }
    // The bottom-right corner touches the right edge and lies one caption above the bottom.
    const TScreenPoint corner = PlaceOnScreen(P::bdpBottomRight, 0, 0, 478, 395, 1024, 768, 19);
    EXPECT_EQ(corner.Left + 478, 1024);
    EXPECT_EQ(corner.Top + 395, 768 - 19);
    // Half pixels round to the even neighbour: (801 - 478) / 2 = 161.5 and (601 - 395) / 2 = 103.
    EXPECT_EQ(PlaceOnScreen(P::bdpCenter, 0, 0, 478, 395, 801, 601, 19), (TScreenPoint{162, 103}));
    EXPECT_EQ(PlaceOnScreen(P::bdpCenter, 0, 0, 478, 394, 801, 601, 19).Top, 104); // 103.5
}

TEST(DialogChain, TheExchangeSortOrdersByOrderAndIsNotStable) {
    struct TPage {
        int Order;
        char Name;
    };
    std::vector<TPage> pages{{60, 'f'}, {5, 'w'}, {20, 'l'}, {0, 's'}, {50, 'g'}};
    ExchangeSort(pages, [](const TPage& p) { return p.Order; });
    std::string names;
    for (const TPage& p : pages)
        names += p.Name;
    EXPECT_EQ(names, "swlgf");

    // Equal orders behind a greater one keep their order here...
    std::vector<TPage> equal{{2, 'x'}, {1, 'a'}, {1, 'b'}, {1, 'c'}};
    ExchangeSort(equal, [](const TPage& p) { return p.Order; });
    names.clear();
    for (const TPage& p : equal)
        names += p.Name;
    EXPECT_EQ(names, "abcx");
    std::vector<TPage> unstable{{1, 'a'}, {0, 'z'}, {1, 'b'}, {0, 'y'}};
    ExchangeSort(unstable, [](const TPage& p) { return p.Order; });
    names.clear();
    for (const TPage& p : unstable)
        names += p.Name;
    EXPECT_EQ(names, "zyba"); // ...but not here: a and b changed places
}

namespace {

// A chain of pages, each skipped or not, that records what navigation showed.
struct TChain {
    explicit TChain(std::vector<bool> skipped) : Skipped(std::move(skipped)) {
        Navigator.Count = [this] { return static_cast<int>(Skipped.size()); };
        Navigator.SkipPage = [this](int i) { return static_cast<bool>(Skipped[i]); };
        Navigator.HasPage = [](int) { return true; };
        Navigator.ShowPage = [this](int i) { Shown.push_back(i); };
    }
    std::vector<bool> Skipped;
    std::vector<int> Shown;
    TChainNavigator Navigator;
};

} // namespace

TEST(DialogChain, NavigationPassesOverSkippedPages) {
    // Pages 0, 1 and 4 skipped, 2, 3 and 5 shown.
    TChain chain({true, true, false, false, true, false});
    TChainNavigator& nav = chain.Navigator;
    ASSERT_TRUE(nav.ShowFirst());
    EXPECT_EQ(nav.Index(), 2);
    EXPECT_TRUE(nav.IsFirstPage()) << "every earlier page is skipped";
    EXPECT_FALSE(nav.IsLastPage());
    EXPECT_FALSE(nav.NextPage());
    EXPECT_EQ(nav.Index(), 3);
    EXPECT_FALSE(nav.IsFirstPage());
    EXPECT_FALSE(nav.NextPage());
    EXPECT_EQ(nav.Index(), 5) << "page 4 is passed over";
    EXPECT_TRUE(nav.IsLastPage());
    nav.PreviousPage();
    EXPECT_EQ(nav.Index(), 3);
    nav.PreviousPage();
    EXPECT_EQ(nav.Index(), 2);
    // Back from the first visible page: nothing earlier, so the page is shown again.
    nav.PreviousPage();
    EXPECT_EQ(nav.Index(), 2);
    EXPECT_EQ(chain.Shown, (std::vector<int>{2, 3, 5, 3, 2, 2}));
    EXPECT_FALSE(nav.GoToPage(-1, TChainDirection::cdForward));
    EXPECT_FALSE(nav.GoToPage(6, TChainDirection::cdBackward));
}

TEST(DialogChain, APageFollowedOnlyBySkippedPagesIsNotLastAndNextEndsTheChain) {
    TChain chain({false, false, true, true});
    TChainNavigator& nav = chain.Navigator;
    ASSERT_TRUE(nav.ShowFirst());
    EXPECT_FALSE(nav.NextPage());
    EXPECT_EQ(nav.Index(), 1);
    EXPECT_FALSE(nav.IsLastPage()) << "skipped pages after it still count";
    EXPECT_TRUE(nav.NextPage()) << "no later page to show: the chain is complete";
    EXPECT_EQ(nav.Index(), 1);
    // The last page of the list ends the chain too.
    TChain last({false});
    ASSERT_TRUE(last.Navigator.ShowFirst());
    EXPECT_TRUE(last.Navigator.IsFirstPage());
    EXPECT_TRUE(last.Navigator.IsLastPage());
    EXPECT_TRUE(last.Navigator.NextPage());
}

TEST(DialogChain, AChainOfSkippedPagesOrNoPagesShowsNothing) {
    TChain skipped({true, true});
    EXPECT_FALSE(skipped.Navigator.ShowFirst());
    EXPECT_TRUE(skipped.Shown.empty());
    TChain none({});
    EXPECT_FALSE(none.Navigator.ShowFirst());
    // An entry without a page is never shown.
    TChain missing({false, false});
    missing.Navigator.HasPage = [](int i) { return i != 0; };
    EXPECT_FALSE(missing.Navigator.GoToPage(0, TChainDirection::cdBackward));
    EXPECT_FALSE(missing.Navigator.GoToPage(0, TChainDirection::cdForward));
    EXPECT_TRUE(missing.Navigator.GoToPage(1, TChainDirection::cdForward));
}
