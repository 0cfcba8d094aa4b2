// Controls: components that own a window. Each control publishes its position, its texts and
// its state, so that a page can be laid out in a form text or in code and a translator can walk
// its strings. A control's window is made when its form's is; until then (and while a form text
// is read) the setters only store.
//
// Windows sends a control's notifications (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR...) to
// its parent window; every window of ours hands them back to the control that sent them, whose
// virtual Command, Notify, DrawItem and CtlColor answer them. Events are C++ callables.
//
// Layout: a control with an Align other than alNone is placed by its parent, which hands out its
// client area (less its borders) to the controls aligned to the top, then bottom, left, right,
// each in the order they were added, and gives what is left to alClient controls.
#pragma once

#include "rtl/ClassBuilder.h"
#include "ui/forms/Graphics.h"

#include <functional>
#include <memory>
#include <windows.h>

namespace forms {

class TWinControl;

using TNotifyEvent = std::function<void(rtl::TComponent* sender)>;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
const rtl::TEnumInfo& EnumInfo(TAlign);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
const rtl::TEnumInfo& EnumInfo(TAlignment);

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
const rtl::TEnumInfo& EnumInfo(TScrollStyle);

// A string list that tells its control of every change, so that the window follows it.
class TControlStrings : public rtl::TStringList {
public:
    explicit TControlStrings(std::function<void()> changed) : FChanged(std::move(changed)) {}
    void Put(int index, const std::string& s) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;

private:
    std::function<void()> FChanged;
};

class TControl;

// Publishes Width and Height again in the class information of C, with the size a new C has.
template <class C> void PublishSize(rtl::TClassBuilder<C>& b, int width, int height) {
    b.Property("Width", &C::Width, &C::SetWidth, width);
    b.Property("Height", &C::Height, &C::SetHeight, height);
}

class TControl : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TControl(rtl::TComponent* owner);
    ~TControl() override;

    int Left() const { return FLeft; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    int Top() const { return FTop; }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    int Height() const { return FHeight; }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);

    // The control's text: a label's, button's or form's caption, an edit's contents.
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& v) { SetText(v); }
    virtual const std::string& Text() const { return FText; }
    virtual void SetText(const std::string& v);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    // The background of controls that paint one; system colours follow the user's scheme.
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    // The control's font. With ParentFont (the default) the control uses its parent's font (a
    // form's parent font is the system's message font); changing Font clears ParentFont.
    TFont* Font() const { return FFont.get(); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    // The font the window uses.
    HFONT FontHandle() const;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);
    rtl::TComponent* ParentComponent() const override;

    HWND Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Makes the window (and those of the controls it holds) when its parent has one.
    virtual void CreateHandle();
    void DestroyHandle();

    // Keyboard focus.
    bool CanFocus() const;
    void SetFocus();
    bool Focused() const;
    void Repaint();

    // Multiplies positions and sizes by M / D: a layout designed at one DPI shown at another.
    virtual void ChangeScale(int m, int d);
    // Multiplies the height of the control's own font (not a parent's) by M / D.
    void ScaleFont(int m, int d);

    // The notifications Windows sends to the parent about this control, handed back to it.
    virtual void Command(WORD notification) { (void)notification; }
    virtual LRESULT Notify(NMHDR& header);
    virtual bool DrawItem(const DRAWITEMSTRUCT& item);
    // WM_CTLCOLOR...: the brush of the control's background, or nullptr for the default.
    virtual HBRUSH CtlColor(HDC dc);
    // The control's window procedure; what it does not handle goes to the window's class.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WndProc as a window procedure calls it: no exception crosses Windows' own frames, each
    // one ends in the application's handler.
    LRESULT SafeWndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);
    // The brush of Color, kept while the colour stays.
    HBRUSH Brush();

    void Loaded() override;

protected:
    // The window class and styles of the control's window.
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD WindowStyle() const;
    virtual DWORD WindowExStyle() const { return 0; }
    // Brings a new window up to the control's state (items, selection, images).
    virtual void InitWindow() {}
    void SetHandle(HWND handle);
    // A brush of the parent's background, and its colour set as the background of Dc.
    HBRUSH ParentBackground(HDC dc);
    // Registers a window class of ours (painted by its control) once.
    static const wchar_t* OwnWindowClass(const wchar_t* name, UINT style = 0);

    std::string FText;
    TColor FColor = clBtnFace;

private:
    int FLeft = 0, FTop = 0, FWidth = 75, FHeight = 25;
    TAlign FAlign = TAlign::alNone;
    bool FVisible = true;
    bool FEnabled = true;
    TWinControl* FParent = nullptr;
    HWND FHandle = nullptr;
    HBRUSH FBrush = nullptr;
    TColor FBrushColor = 0;
    HFONT FWindowFont = nullptr; // as WM_SETFONT gave it, for windows of our own classes
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    bool FParentFont = true;
    // Gives the window, and those of the held controls that take this font, their font.
    void FontChanged();
};

// A control that holds other controls and lays out those that are aligned.
class TWinControl : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TWinControl(rtl::TComponent* owner) : TControl(owner) {}
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }
    void InsertChild(rtl::TComponent* child) override;
    void CreateHandle() override;
    void SetBounds(int left, int top, int width, int height) override;
    void ChangeScale(int m, int d) override;

    // A control with this window among the controls held, at any depth.
    TControl* FindControl(HWND window) const;
    // The area the aligned controls share, in client coordinates.
    virtual RECT AlignRect() const;
    // Places the aligned controls.
    void AlignControls();
    int ClientWidth() const;
    int ClientHeight() const;

protected:
    DWORD WindowExStyle() const override { return WS_EX_CONTROLPARENT; }

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    bool FAligning = false;
};

class TLabel : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TLabel(rtl::TComponent* owner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v) { FAlignment = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; }
    // "&" marks the accelerator that moves the focus to the next control.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v) { FShowAccelChar = v; }
    HBRUSH CtlColor(HDC dc) override;

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD WindowStyle() const override;

private:
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
};

enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };
const rtl::TEnumInfo& EnumInfo(TModalResult);

class TButton : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TButton(rtl::TComponent* owner) : TControl(owner) {}

    // Enter presses the default button (unless another button has the focus); Esc the cancel
    // button.
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    // Clicking the button closes its form with this result (the main form: the application).
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }

    TNotifyEvent OnClick;
    virtual void Click();
    void Command(WORD notification) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD WindowStyle() const override;

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = TModalResult::mrNone;
};

// A button with a picture beside its caption. The glyph may hold NumGlyphs images side by side
// (normal, disabled); the colour of its bottom-left pixel is transparent.
class TBitBtn : public TButton {
public:
    RTL_DECLARE_CLASS()
    explicit TBitBtn(rtl::TComponent* owner) : TButton(owner) {}
    ~TBitBtn() override;

    TPicture* Glyph() const { return const_cast<TPicture*>(&FGlyph); }
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int v) { FNumGlyphs = v < 1 ? 1 : v; }
    // Shows the glyph again after it was changed in code.
    void GlyphChanged() { InitWindow(); }

protected:
    void InitWindow() override;

private:
    TPicture FGlyph;
    int FNumGlyphs = 1;
    HBITMAP FBitmap = nullptr;
};

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
const rtl::TEnumInfo& EnumInfo(TEditCharCase);

class TEdit : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TEdit(rtl::TComponent* owner);

    // The text as the user left it.
    const std::string& Text() const override;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v) { FCharCase = v; }

    // Every change of the text, by the user or the program.
    TNotifyEvent OnChange;
    void Command(WORD notification) override;
    HBRUSH CtlColor(HDC dc) override;

protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override { return WS_EX_CLIENTEDGE; }

    mutable std::string FCurrent;

private:
    bool FReadOnly = false;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
};

// A multi-line edit. Lines is the text a line each; an editable memo's lines follow what the user
// typed. Tab moves on to the next control; in a read-only memo Enter and Esc press the form's
// buttons.
class TMemo : public TEdit {
public:
    RTL_DECLARE_CLASS()
    explicit TMemo(rtl::TComponent* owner);

    rtl::TStrings* Lines() const;
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v) { FScrollBars = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DWORD WindowStyle() const override;
    void InitWindow() override;
    // Puts the lines, joined, into the window.
    virtual void ShowText(const std::string& text);
    // The lines take what the user typed (an editable memo of plain text).
    virtual bool LinesFollowWindow() const { return !ReadOnly(); }

private:
    void LinesChanged();
    mutable TControlStrings FLines;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FWordWrap = true;
    bool FSyncing = false;
};

class TCheckBox : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TCheckBox(rtl::TComponent* owner);

    bool Checked() const;
    // Raises OnClick when the state changes, as a click by the user does.
    void SetChecked(bool v);

    TNotifyEvent OnClick;
    void Command(WORD notification) override;
    HBRUSH CtlColor(HDC dc) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD WindowStyle() const override;
    void InitWindow() override;

private:
    mutable bool FChecked = false;
};

class TGroupBox : public TWinControl {
public:
    RTL_DECLARE_CLASS()
    explicit TGroupBox(rtl::TComponent* owner);
    RECT AlignRect() const override;
    HBRUSH CtlColor(HDC dc) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD WindowStyle() const override;
};

// A group box of radio buttons, one for each of Items; ItemIndex is the one selected (-1: none).
class TRadioGroup : public TGroupBox {
public:
    RTL_DECLARE_CLASS()
    explicit TRadioGroup(rtl::TComponent* owner);

    rtl::TStrings* Items() const { return const_cast<TControlStrings*>(&FItems); }
    void SetItems(const rtl::TStrings& v) { FItems.Assign(v); }
    int ItemIndex() const { return FItemIndex; }
    // Raises OnClick when the selection changes, as a click by the user does.
    void SetItemIndex(int v);
    int Columns() const { return FColumns; }
    void SetColumns(int v) { FColumns = v < 1 ? 1 : v; }
    // The window of an item's radio button.
    HWND ItemHandle(int index) const;

    TNotifyEvent OnClick;
    void SetBounds(int left, int top, int width, int height) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void InitWindow() override;

private:
    void MakeButtons();
    void PlaceButtons();
    TControlStrings FItems;
    std::vector<HWND> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
};

class TListBox : public TControl {
public:
    RTL_DECLARE_CLASS()
    explicit TListBox(rtl::TComponent* owner);

    // The items; a sorted list box keeps them in alphabetical order as they are added.
    rtl::TStrings* Items() const { return const_cast<TControlStrings*>(&FItems); }
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    int ItemIndex() const;
    void SetItemIndex(int v);

    // The user selected an item.
    TNotifyEvent OnClick;
    void Command(WORD notification) override;
    HBRUSH CtlColor(HDC dc) override;

protected:
    const wchar_t* WindowClass() const override { return L"LISTBOX"; }
    DWORD WindowStyle() const override;
    DWORD WindowExStyle() const override { return WS_EX_CLIENTEDGE; }
    void InitWindow() override;

private:
    void ItemsChanged();
    TControlStrings FItems;
    bool FSorted = false;
    bool FSorting = false;
    mutable int FItemIndex = -1;
};

void RegisterControlClasses();

} // namespace forms
