// Forms and the application object. A form is a top-level window holding controls (or, when it is
// given a parent, a child window such as a wizard page); it can be the root of a project. The
// application owns the forms, runs the message loop, and is where exceptions that nobody else
// handled end up: in its OnException hook, or in a message box.
//
// Keyboard: the message loops let Windows' dialog manager handle Tab and Shift+Tab (in the
// order the controls were added), arrow keys within groups and "&" accelerators; Enter clicks the
// focused button, else the visible default button, and Esc the visible cancel button.
//
// Form texts: a form's layout is a project text (see docs/forms.md), compiled into the program as
// an RCDATA resource named by the form's class. ReadFormResources reads the texts of the form's
// class and of the classes it derives from, ancestors first: a descendant's text begins with
// 'inherited' and changes or adds to what its ancestor's text made. The layout is designed at
// PixelsPerInch (96) and scaled to the screen's DPI once it is read.
#pragma once

#include "ui/forms/Controls.h"

namespace forms {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
const rtl::TEnumInfo& EnumInfo(TFormBorderStyle);

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize };
const rtl::TEnumInfo& EnumInfo(TBorderIcon);
using TBorderIcons = rtl::TSet<TBorderIcon>;

enum class TCursor { crDefault, crHourGlass };

using TCloseQueryEvent = std::function<void(rtl::TComponent* sender, bool& canClose)>;

// The DPI of the screen: 96 is 100 %.
int ScreenDpi();

enum class TPosition { poDesigned, poScreenCenter };
const rtl::TEnumInfo& EnumInfo(TPosition);

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
const rtl::TEnumInfo& EnumInfo(TWindowState);

class TForm : public TWinControl {
public:
    RTL_DECLARE_CLASS()
    explicit TForm(rtl::TComponent* owner);
    ~TForm() override;

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v) { FBorderStyle = v; }
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v) { FBorderIcons = v; }
    // The size of the area inside the frame; Width and Height include the frame.
    int ClientWidth() const;
    void SetClientWidth(int v);
    int ClientHeight() const;
    void SetClientHeight(int v);
    // The DPI the layout is designed for; reading a form text scales it to the screen's.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v; }

    RECT AlignRect() const override;
    void ChangeScale(int m, int d) override;

    // Raised each time the form becomes the active window.
    TNotifyEvent OnActivate;
    // Raised when the form is shown, and when its size changed.
    TNotifyEvent OnShow, OnResize;
    // Asked before the form closes; clearing canClose keeps it open.
    TCloseQueryEvent OnCloseQuery;

    void Show();
    void Hide() { SetVisible(false); }
    // Closes the form: a modal form ends its modal loop with mrCancel; the main form ends the
    // application; another form hides.
    void Close();
    // Shows the form and runs a message loop until ModalResult is set; other forms are disabled
    // meanwhile.
    TModalResult ShowModal();
    bool IsModal() const { return FModal; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    // A form written inside another form's block is owned by it, not held in its window.
    void InsertChild(rtl::TComponent* child) override;
    void CreateHandle() override;
    // The form's window procedure.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // A page or other form whose window is a child window.
    bool IsChildForm() const { return Parent() || ParentWindow(); }

    // The visible, enabled button that Enter (Default) or Esc (Cancel) presses, the topmost
    // first; nullptr when there is none.
    TButton* KeyButton(bool cancel) const;

protected:
    // The window that holds this form's window as a child when the form has no Parent control;
    // none: a top-level window.
    virtual HWND ParentWindow() const { return nullptr; }
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override;

private:
    TPosition FPosition = TPosition::poDesigned;
    TWindowState FWindowState = TWindowState::wsNormal;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                              TBorderIcon::biMaximize};
    int FPixelsPerInch = 96;
    HWND FLastFocus = nullptr;
    TModalResult FModalResult = TModalResult::mrNone;
    bool FModal = false;
};

// A form text as the program holds it: the text and the name of where it came from.
struct TFormText {
    std::string FileName;
    std::string Text;
};

// Reads form texts into Form, ancestors first, and scales the result to the screen's DPI.
// Throws rtl::EProjectError naming the text, line and column of what is wrong.
void ReadFormTexts(TForm& form, const std::vector<TFormText>& texts);
// The form texts of Form's class and its ancestors among the program's resources, ancestors
// first; empty when there is none.
std::vector<TFormText> FormResources(const TForm& form);
// Reads the form texts among the program's resources into Form; false when there is none.
bool ReadFormResources(TForm& form);

using TExceptionEvent = std::function<void(rtl::TComponent* sender, const std::exception& e)>;

class TApplication : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    // The program has one; its constructor makes it the Application.
    TApplication();
    ~TApplication() override;

    // Common controls and COM for this thread.
    void Initialize();

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }

    // The first form created becomes the main form; closing it ends the application.
    template <class F> F* CreateForm() {
        F* form = new F(this);
        if (!FMainForm)
            FMainForm = form;
        return form;
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form (unless ShowMainForm is off), runs OnStart, and dispatches messages
    // until Terminate.
    void Run();
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool v) { FShowMainForm = v; }
    std::function<void()> OnStart;
    // Dispatches the messages that are waiting, then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Where exceptions that escaped an event handler go; without a hook, a message box shows
    // the message (the silent abort shows nothing).
    TExceptionEvent OnException;
    void HandleException(rtl::TComponent* sender, const std::exception& e);
    void ShowException(const std::exception& e);

    // Shows a message box and answers the button pressed. OnMessageBox hears of every box first;
    // when it answers true, the box is not shown and Answer is the result.
    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    std::function<bool(const std::string& text, const std::string& caption, UINT flags,
                       int& answer)>
        OnMessageBox;
    std::string ExeName() const;

    int ExitCode = 0;
    // The font of every control: the system's message font.
    HFONT Font() const { return FFont; }
    // The mouse pointer over every window of the program: the hourglass while it is busy.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);

    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    std::string FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FShowMainForm = true;
    HFONT FFont = nullptr;
    TCursor FCursor = TCursor::crDefault;
    bool FComInitialized = false;
};

// The program's application object, while there is one.
extern TApplication* Application;

// Asks for a line of text in a small modal form over the active window (a window of another
// module too, such as the shell's folder browser): true with the text in Value when the user
// pressed OK; false, Value unchanged, on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// Registers the forms and every control class.
void RegisterFormClasses();

} // namespace forms
