// The folder browser: the Windows shell's folder browser with two additions, a button that makes
// a new folder under the selected one and an edit under the folder tree where the user may type a
// path, also one that does not exist yet (it is made when the user confirms). The component
// selection page browses for a group's destination with it, the change-disk form for a disk.
//
// A browser is made for one Execute by its user. Making a folder closes the shell's browser and
// opens it again on the new folder.
#pragma once

#include "rtl/Classes.h"

#include <functional>
#include <memory>
#include <string>
#include <windows.h>

namespace bw {

class TOpenFolderDialog;

// The texts the browser takes from the system's own libraries: the create button's caption (also
// the new-folder prompt's caption), the new-folder prompt, and the browser's title. A text that a
// library does not hold is the program's own English one.
struct TOFDResourceStrings {
    TOFDResourceStrings();
    std::string Create;
    std::string NewFolder;
    std::string Title;
};

// The create-folder button, a push button in the browser's window.
class TOFDCreateButton {
public:
    TOFDCreateButton(TOpenFolderDialog& dialog, HWND browser, const RECT& bounds,
                     const std::string& caption);
    ~TOFDCreateButton();
    HWND Handle() const { return FHandle; }

private:
    HWND FHandle = nullptr;
};

// The path edit, under the browser's folder tree; every key released tells the dialog.
class TOFDPathEdit {
public:
    TOFDPathEdit(TOpenFolderDialog& dialog, HWND browser, const RECT& bounds);
    ~TOFDPathEdit();
    HWND Handle() const { return FHandle; }
    std::string Text() const;
    void SetText(const std::string& text);

private:
    HWND FHandle = nullptr;
};

using TCreateFolderEvent = std::function<void(TOpenFolderDialog* sender, bool& allow)>;

class TOpenFolderDialog : public rtl::TComponent {
public:
    explicit TOpenFolderDialog(rtl::TComponent* owner = nullptr);
    ~TOpenFolderDialog() override;

    bool ShowCreateButton = true;
    // With the path edit the typed path is the answer, made when the user confirms.
    bool ShowPathEdit = true;
    // On entry the folder to select first (cut back to what exists of it); on a confirmed exit the
    // chosen folder.
    std::string Path;
    // Asked before a folder is made; clearing Allow stops it.
    TCreateFolderEvent OnCreateFolder;

    // Shows the browser; true when the user confirmed a folder, which is then in Path.
    bool Execute();

    // The windows of the open browser (none while it is closed).
    HWND BrowserWindow() const { return FBrowser; }
    TOFDCreateButton* CreateButton() const { return FCreateButton.get(); }
    TOFDPathEdit* PathEdit() const { return FPathEdit.get(); }

    // Called by the two controls.
    void CreateFolderClicked();
    void PathTyped();

private:
    static int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM lParam, LPARAM data);
    void Initialized(HWND browser);
    void SelectionChanged(LPARAM idList);
    void CloseControls();

    std::string FCurrentPath;
    bool FReopen = false;
    bool FSelecting = false;
    bool FEditDriving = false;
    std::unique_ptr<TOFDCreateButton> FCreateButton;
    std::unique_ptr<TOFDPathEdit> FPathEdit;
    HWND FBrowser = nullptr, FTree = nullptr, FOkButton = nullptr, FCancelButton = nullptr;
    RECT FTreeRect{}, FOkRect{}, FCancelRect{};
};

} // namespace bw
