#include "ui/routines_DialogChain.h"

#include <cmath>

namespace bw {

const rtl::TEnumInfo& EnumInfo(TBrackwenDialogPosition) {
    static const rtl::TEnumInfo info{"TBrackwenDialogPosition",
                                     {"bdpCenterLeft", "bdpCenter", "bdpCenterRight",
                                      "bdpBottomLeft", "bdpBottomCenter", "bdpBottomRight",
                                      "bdpTopLeft", "bdpTopCenter", "bdpTopRight"}};
    return info;
}

namespace {

// Half-pixel results round to the even neighbour, as the chain always placed its forms.
int Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TScreenPoint PlaceOnScreen(TBrackwenDialogPosition position, int leftOffset, int topOffset,
                           int width, int height, int screenWidth, int screenHeight,
                           int captionHeight) {
    const int p = static_cast<int>(position);
    TScreenPoint at;
    switch (p % 3) {
    case 0:
        at.Left = leftOffset;
        break;
    case 1:
        at.Left = leftOffset + Round(screenWidth / 2.0 - width / 2.0);
        break;
    default:
        at.Left = screenWidth - width - leftOffset;
        break;
    }
    switch (p / 3) {
    case 0:
        at.Top = topOffset + Round(screenHeight / 2.0 - height / 2.0);
        break;
    case 1:
        at.Top = screenHeight - captionHeight - height - topOffset;
        break;
    default:
        at.Top = topOffset;
        break;
    }
    return at;
}

bool TChainNavigator::GoToPage(int index, TChainDirection direction) {
    // Skipped pages are passed over one at a time, in the direction of travel.
    const int step = direction == TChainDirection::cdBackward ? -1 : 1;
    while (index >= 0 && index < Count() && SkipPage(index))
        index += step;
    if (index < 0 || index >= Count() || !HasPage(index))
        return false;
    FIndex = index;
    ShowPage(index);
    return true;
}

bool TChainNavigator::ShowFirst() {
    return GoToPage(0, TChainDirection::cdBackward) || GoToPage(0, TChainDirection::cdForward);
}

void TChainNavigator::PreviousPage() {
    if (!GoToPage(FIndex - 1, TChainDirection::cdBackward))
        GoToPage(FIndex - 1, TChainDirection::cdForward);
}

bool TChainNavigator::NextPage() {
    const int current = FIndex;
    if (!GoToPage(FIndex + 1, TChainDirection::cdForward))
        GoToPage(FIndex + 1, TChainDirection::cdBackward);
    return FIndex == current;
}

bool TChainNavigator::IsFirstPage() const {
    for (int i = 0; i < FIndex; ++i)
        if (!SkipPage(i))
            return false;
    return true;
}

bool TChainNavigator::IsLastPage() const {
    return Count() == FIndex + 1;
}

} // namespace bw
