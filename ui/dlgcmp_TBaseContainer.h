// The modal host of one dialog chain, made anew each time a manager runs its chain. It builds the
// pages registered for the current dialog manager, lays each over its display area as a child
// window, sorts them by Order and shows one at a time: Next and Back pass over the pages that
// ask to be skipped, Next on the last page finishes the chain, and Cancel (through a page) ends it
// with abort. The form cannot be closed otherwise.
#pragma once

#include "ui/dlgcmp_TBaseDlg.h"

namespace bw {

class TBaseFormContainer : public forms::TForm {
public:
    RTL_DECLARE_CLASS()
    explicit TBaseFormContainer(rtl::TComponent* owner);

    // The pages of the chain in display order (owned as components, not by the list).
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TBaseInstallForm* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)); }
    // The index of the page shown; -1 before the first.
    int TabIndex() const { return FNavigator.Index(); }
    bool Finished() const { return FFinished; }
    // Where the pages go: the whole client area.
    RECT DisplayRect() const;

    // Operations, in slot order.
    virtual void NextPage();
    virtual void PreviousPage();
    // Moves the form to Position on the screen, the offsets away from the anchoring edge.
    virtual void PlaceOnScreen(TBrackwenDialogPosition position, int leftOffset, int topOffset);

    // Builds a page of every registered class that serves the current dialog manager; answers
    // how many there are.
    int BuildPages();
    bool GoToPage(int index, TChainDirection direction) {
        return FNavigator.GoToPage(index, direction);
    }
    bool IsFirstPage() const { return FNavigator.IsFirstPage(); }
    bool IsLastPage() const { return FNavigator.IsLastPage(); }

    // Shows the first page that is not skipped, then runs the modal loop. A chain whose every
    // page is skipped ends as finished without showing the form.
    forms::TModalResult ShowChain();

    void SetBounds(int left, int top, int width, int height) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DWORD WindowStyle() const override;

private:
    void ShowPageAt(int index);
    void LayPages();
    // Enter and Esc as the keyboard's user expects them on the page shown.
    void PressButton(const char* const names[], std::size_t count);

    std::vector<TBaseInstallForm*> FPages;
    TChainNavigator FNavigator;
    bool FFinished = false;
    bool FSizing = false;
};

// Pixels of the 96-dpi layouts at the screen's resolution.
int ScaleToScreen(int pixels);

} // namespace bw
