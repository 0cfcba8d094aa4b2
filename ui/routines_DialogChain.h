// The dialog chain's arithmetic, apart from any window: where a chain's form goes on the screen,
// the order of its pages, and which page navigation shows. The container form of a chain
// (dlgcmp_TBaseContainer) and the dialog managers (dlgcmp_TBaseDlg) use these; they build
// natively too, so that they are tested without a display.
#pragma once

#include "rtl/TypInfo.h"

#include <functional>
#include <vector>

namespace bw {

// A three-by-three grid of screen anchors: 0 to 2 the vertically centred row, 3 to 5 the
// bottom row, 6 to 8 the top row; 0, 3, 6 the left column, 1, 4, 7 the centre, 2, 5, 8 the right.
enum class TBrackwenDialogPosition : unsigned char {
    bdpCenterLeft,
    bdpCenter,
    bdpCenterRight,
    bdpBottomLeft,
    bdpBottomCenter,
    bdpBottomRight,
    bdpTopLeft,
    bdpTopCenter,
    bdpTopRight,
};
const rtl::TEnumInfo& EnumInfo(TBrackwenDialogPosition);

struct TScreenPoint {
    int Left = 0, Top = 0;
    bool operator==(const TScreenPoint& o) const { return Left == o.Left && Top == o.Top; }
};

// The top-left corner of a Width by Height form anchored at Position on a ScreenWidth by
// ScreenHeight screen. The offsets move the form away from the edge it is anchored to, and to
// the right and down when it is centred; the bottom row leaves one caption height free.
TScreenPoint PlaceOnScreen(TBrackwenDialogPosition position, int leftOffset, int topOffset,
                           int width, int height, int screenWidth, int screenHeight,
                           int captionHeight);

// Sorts Items by Order ascending the way the chain always has: each position is compared with
// every later one and the two are exchanged when the earlier has the greater order. Items of
// equal order are never exchanged with each other directly, so the sort is not stable.
template <class T, class OrderOf> void ExchangeSort(std::vector<T>& items, OrderOf orderOf) {
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (orderOf(items[i]) > orderOf(items[j]))
                std::swap(items[i], items[j]);
}

enum class TChainDirection { cdBackward, cdForward };

// Navigation over the pages of a chain, by index. The container says how many pages there are,
// whether a page is to be passed over, whether an entry holds a page, and how one is shown.
class TChainNavigator {
public:
    std::function<int()> Count;
    std::function<bool(int index)> SkipPage;
    std::function<bool(int index)> HasPage;
    // Makes Index the current page on the screen; Index() is already Index then.
    std::function<void(int index)> ShowPage;

    // The current page; -1 before the first is shown.
    int Index() const { return FIndex; }

    // Shows the page at Index, or, when it is skipped, the nearest one in Direction that is
    // not; false when there is none.
    bool GoToPage(int index, TChainDirection direction);
    // The first page that is not skipped; false when every page is.
    bool ShowFirst();
    // Back one page that is not skipped; stays on the current page when there is none.
    void PreviousPage();
    // On to the next page that is not skipped; true when there is none: the chain is complete.
    bool NextPage();
    // Every page before the current one is skipped (also on page 0).
    bool IsFirstPage() const;
    // The current page is the last of the list; skipped pages after it are not considered.
    bool IsLastPage() const;

private:
    int FIndex = -1;
};

} // namespace bw
