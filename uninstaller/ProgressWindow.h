// The small window shown while the product is removed: a line naming the current item and a
// progress bar.
#pragma once
#include <string>

#include <windows.h>

namespace bw {

class TProgressWindow {
public:
    explicit TProgressWindow(const std::string& title);
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // Shows Text and the bar at Done of Total, and lets the window repaint.
    void Show(const std::string& text, int done, int total);

private:
    HWND FWindow = nullptr;
    HWND FText = nullptr;
    HWND FBar = nullptr;
};

} // namespace bw
