// Forms and the application object. A form is a top-level window holding controls; it can be the
// root of a project. The application owns the forms, runs the message loop, and is where
// exceptions that nobody else handled end up: in its OnException hook, or in a message box.
#pragma once

#include "ui/forms/Controls.h"

namespace forms {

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

    // Raised each time the form becomes the active window.
    TNotifyEvent OnActivate;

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

    void CreateHandle() override;
    // The form's window procedure; public for the window class.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The window that holds this form's window as a child; none: a top-level window.
    virtual HWND ParentWindow() const { return nullptr; }
    const wchar_t* WindowClass() const override;
    DWORD WindowStyle() const override;

private:
    TPosition FPosition = TPosition::poDesigned;
    TWindowState FWindowState = TWindowState::wsNormal;
    TModalResult FModalResult = TModalResult::mrNone;
    bool FModal = false;
};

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

    void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
    std::string FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FShowMainForm = true;
    HFONT FFont = nullptr;
    bool FComInitialized = false;
};

// The program's application object, while there is one.
extern TApplication* Application;

void RegisterFormClasses();

} // namespace forms
