#include "ui/cmp_TOpenFolderDialog.h"

#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Strings.h"
#include "ui/forms/Forms.h"
#include "ui/routines_Selection.h"

#include <commctrl.h>
#include <shlobj.h>

namespace bw {

namespace {

// The id of the create button among the browser's controls: one the shell does not use.
constexpr int kCreateButtonId = 0x7B01;
constexpr UINT_PTR kSubclassId = 1;

// String Id of Library, or the program's own text when the library does not hold it.
std::string SystemString(const wchar_t* library, UINT id, const char* fallback) {
    HMODULE module = LoadLibraryW(library);
    if (!module)
        return fallback;
    wchar_t buffer[512] = {};
    const int length = LoadStringW(module, id, buffer, 512);
    FreeLibrary(module);
    return length > 0 ? Narrow(std::wstring_view(buffer, static_cast<std::size_t>(length)))
                      : fallback;
}

// Rect of Window in the client area of Parent.
RECT RectIn(HWND window, HWND parent) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Scaled(int pixels) {
    return MulDiv(pixels, forms::ScreenDpi(), 96);
}

std::string WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

// Runs Action from inside one of Windows' callbacks: an exception ends in the application's
// handler, never in the shell's frames.
template <class F> void Guarded(F&& action) {
    try {
        action();
    } catch (const std::exception& e) {
        if (forms::Application)
            forms::Application->HandleException(nullptr, e);
    }
}

HWND MakeChild(const wchar_t* windowClass, DWORD style, DWORD exStyle, HWND browser, const RECT& r,
               const std::string& text, int id) {
    HWND h = CreateWindowExW(
        exStyle, windowClass, Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
        r.right - r.left, r.bottom - r.top, browser,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (h)
        SendMessageW(h, WM_SETFONT, SendMessageW(browser, WM_GETFONT, 0, 0), FALSE);
    return h;
}

// The browser's window hands the create button's click to the dialog.
LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
    if (message == WM_COMMAND && LOWORD(wParam) == kCreateButtonId &&
        HIWORD(wParam) == BN_CLICKED) {
        Guarded([data] { reinterpret_cast<TOpenFolderDialog*>(data)->CreateFolderClicked(); });
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// The path edit tells the dialog of every key released.
LRESULT CALLBACK PathEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR data) {
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_KEYUP)
        Guarded([data] { reinterpret_cast<TOpenFolderDialog*>(data)->PathTyped(); });
    return result;
}

} // namespace

TOFDResourceStrings::TOFDResourceStrings()
    : Create(SystemString(L"comdlg32.dll", 703, "Create New Folder")),
      NewFolder(SystemString(L"shell32.dll", 8977, "Name of the new folder:")),
      Title(SystemString(L"shell32.dll", 9248, "Select a folder")) {}

TOFDCreateButton::TOFDCreateButton(TOpenFolderDialog& dialog, HWND browser, const RECT& bounds,
                                   const std::string& caption)
    : FHandle(MakeChild(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, browser, bounds, caption,
                        kCreateButtonId)) {
    SetWindowSubclass(browser, BrowserProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&dialog));
}

TOFDCreateButton::~TOFDCreateButton() {
    if (FHandle && IsWindow(FHandle)) {
        RemoveWindowSubclass(GetParent(FHandle), BrowserProc, kSubclassId);
        DestroyWindow(FHandle);
    }
}

TOFDPathEdit::TOFDPathEdit(TOpenFolderDialog& dialog, HWND browser, const RECT& bounds)
    : FHandle(MakeChild(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, browser, bounds, "",
                        0)) {
    // The edit's own height: one line of its font.
    if (FHandle) {
        HDC dc = GetDC(FHandle);
        HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(FHandle, dc);
        MoveWindow(FHandle, bounds.left, bounds.top, bounds.right - bounds.left,
                   metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE) + 4, FALSE);
        SetWindowSubclass(FHandle, PathEditProc, kSubclassId, reinterpret_cast<DWORD_PTR>(&dialog));
    }
}

TOFDPathEdit::~TOFDPathEdit() {
    if (FHandle && IsWindow(FHandle)) {
        RemoveWindowSubclass(FHandle, PathEditProc, kSubclassId);
        DestroyWindow(FHandle);
    }
}

std::string TOFDPathEdit::Text() const {
    return WindowText(FHandle);
}

void TOFDPathEdit::SetText(const std::string& text) {
    SetWindowTextW(FHandle, Widen(text).c_str());
}

TOpenFolderDialog::TOpenFolderDialog(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TOpenFolderDialog::~TOpenFolderDialog() = default;

void TOpenFolderDialog::CloseControls() {
    FCreateButton.reset();
    FPathEdit.reset();
    FBrowser = FTree = FOkButton = FCancelButton = nullptr;
}

bool TOpenFolderDialog::Execute() {
    FReopen = false;
    CloseControls();
    FCurrentPath.clear();
    const TOFDResourceStrings strings;
    const std::wstring title = Widen(strings.Title);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = GetActiveWindow();
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(this);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    CloseControls();
    if (!chosen)
        return false;
    std::string answer;
    if (ShowPathEdit && !FCurrentPath.empty()) {
        // The typed path wins over the tree's selection: it is made now.
        ForceDirectories(FCurrentPath);
        answer = FCurrentPath;
    } else {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(chosen, path))
            answer = Narrow(path);
    }
    CoTaskMemFree(chosen);
    if (FReopen) {
        Path = FCurrentPath;
        return Execute();
    }
    Path = answer;
    return true;
}

int CALLBACK TOpenFolderDialog::BrowseCallback(HWND window, UINT message, LPARAM lParam,
                                               LPARAM data) {
    auto* dialog = reinterpret_cast<TOpenFolderDialog*>(data);
    if (message == BFFM_INITIALIZED)
        Guarded([dialog, window] { dialog->Initialized(window); });
    else if (message == BFFM_SELCHANGED)
        Guarded([dialog, lParam] { dialog->SelectionChanged(lParam); });
    return 0;
}

void TOpenFolderDialog::Initialized(HWND browser) {
    FBrowser = browser;
    // The folder tree, and the first two push buttons: OK and Cancel.
    for (HWND child = GetWindow(browser, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (!FTree && _wcsnicmp(name, L"SYSTREE", 7) == 0) {
            FTree = child;
            FTreeRect = RectIn(child, browser);
        } else if (_wcsnicmp(name, L"BUTTON", 6) == 0) {
            if (!FOkButton) {
                FOkButton = child;
                FOkRect = RectIn(child, browser);
            } else if (!FCancelButton) {
                FCancelButton = child;
                FCancelRect = RectIn(child, browser);
            }
        }
    }
    const TOFDResourceStrings strings;
    const RECT fallback{Scaled(20), Scaled(230), Scaled(140), Scaled(253)};
    if (ShowCreateButton) {
        // Left of OK by the distance between OK and Cancel, a little higher, from the tree's left.
        RECT r = fallback;
        if (FOkButton && FCancelButton) {
            const int shift = FCancelRect.left - FOkRect.left;
            r = FOkRect;
            OffsetRect(&r, -shift, -Scaled(22));
        }
        if (FTree)
            r.left = FTreeRect.left;
        FCreateButton = std::make_unique<TOFDCreateButton>(*this, browser, r, strings.Create);
    }
    if (ShowPathEdit) {
        RECT r = fallback;
        if (FTree) {
            FTreeRect.bottom -= Scaled(60);
            MoveWindow(FTree, FTreeRect.left, FTreeRect.top, FTreeRect.right - FTreeRect.left,
                       FTreeRect.bottom - FTreeRect.top, FALSE);
            if (FOkButton)
                r = {FTreeRect.left, FTreeRect.bottom + Scaled(15), FTreeRect.right,
                     FTreeRect.bottom + Scaled(15) + Scaled(21)};
        }
        FPathEdit = std::make_unique<TOFDPathEdit>(*this, browser, r);
    }
    if (FTree)
        SetWindowLongPtrW(FTree, GWL_STYLE,
                          GetWindowLongPtrW(FTree, GWL_STYLE) | TVS_SHOWSELALWAYS);
    FSelecting = true;
    const std::string start = BrowserStartPath(Path, DirectoryExists);
    // The edit shows the start folder even where the shell's tree cannot select it (Wine's does
    // not list a folder that this process made a moment ago); a selection replaces it.
    if (FPathEdit && !start.empty()) {
        FCurrentPath = start;
        FPathEdit->SetText(start);
    }
    if (!start.empty())
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(Widen(start).c_str()));
    FSelecting = false;
}

void TOpenFolderDialog::SelectionChanged(LPARAM idList) {
    wchar_t path[MAX_PATH] = {};
    FCurrentPath = SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(idList), path)
                       ? Narrow(path)
                       : std::string();
    if (FPathEdit && !FEditDriving)
        FPathEdit->SetText(FCurrentPath);
    if (FOkButton && FCreateButton)
        ShowWindow(FCreateButton->Handle(), IsWindowEnabled(FOkButton) ? SW_SHOW : SW_HIDE);
}

void TOpenFolderDialog::PathTyped() {
    if (FSelecting || !FPathEdit)
        return;
    FEditDriving = true;
    const std::string typed = FPathEdit->Text();
    // The browser selects as much of the path as exists.
    SendMessageW(FBrowser, BFFM_SETSELECTIONW, TRUE,
                 reinterpret_cast<LPARAM>(Widen(typed).c_str()));
    FCurrentPath = typed;
    FEditDriving = false;
}

void TOpenFolderDialog::CreateFolderClicked() {
    bool allow = true;
    if (OnCreateFolder)
        OnCreateFolder(this, allow);
    if (!allow)
        return;
    // A typed path that does not exist yet is the folder to make; otherwise ask for a name.
    if (!FPathEdit || DirectoryExists(FPathEdit->Text())) {
        const TOFDResourceStrings strings;
        std::string name;
        if (!forms::InputQuery(strings.Create, strings.NewFolder, name))
            return;
        FCurrentPath = IncludeTrailingBackslash(FCurrentPath) + name;
    }
    ForceDirectories(FCurrentPath);
    FReopen = true;
    SendMessageW(FOkButton, BM_CLICK, 0, 0);
}

} // namespace bw
