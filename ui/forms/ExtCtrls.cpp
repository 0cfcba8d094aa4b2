#include "ui/forms/ExtCtrls.h"

#include "common/routines_API.h"
#include "ui/forms/Forms.h"

#include <commctrl.h>
#include <richedit.h>

namespace forms {

using namespace rtl;
using bw::Widen;

// ---- TImage

TClassInfo& TImage::StaticClass() {
    static TClassInfo info =
        DefineClass<TImage>("TImage", TControl::StaticClass(), [](TClassBuilder<TImage>& b) {
            b.Property("Picture", &TImage::Picture, &TImage::SetPicture);
        });
    return info;
}

TImage::TImage(TComponent* owner) : TControl(owner) {}

TImage::~TImage() {
    DestroyHandle();
    if (FBitmap)
        DeleteObject(FBitmap);
}

void TImage::SetPicture(const TPicture& v) {
    FPicture->Assign(v);
    ShowPicture();
}

DWORD TImage::WindowStyle() const {
    return TControl::WindowStyle() | SS_BITMAP | SS_CENTERIMAGE | SS_REALSIZECONTROL;
}

void TImage::CreateHandle() {
    TControl::CreateHandle();
    ShowPicture();
}

void TImage::ShowPicture() {
    if (!HandleAllocated())
        return;
    HBITMAP bitmap = nullptr;
    const TBytes& data = FPicture->Data();
    if (data.size() > sizeof(BITMAPFILEHEADER)) {
        const auto* file = reinterpret_cast<const BITMAPFILEHEADER*>(data.data());
        const auto* info = reinterpret_cast<const BITMAPINFO*>(data.data() + sizeof *file);
        HDC screen = GetDC(nullptr);
        bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, data.data() + file->bfOffBits,
                                info, DIB_RGB_COLORS);
        // Pictures are designed at 96 dots per inch, like the layouts around them.
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (bitmap && dpi != 96)
            bitmap = static_cast<HBITMAP>(
                CopyImage(bitmap, IMAGE_BITMAP, MulDiv(FPicture->Width(), dpi, 96),
                          MulDiv(FPicture->Height(), dpi, 96), LR_COPYDELETEORG));
    }
    SendMessageW(Handle(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    if (FBitmap)
        DeleteObject(FBitmap);
    FBitmap = bitmap;
    // The control keeps its rectangle: the picture stays centred in it.
    MoveWindow(Handle(), Left(), Top(), Width(), Height(), TRUE);
}

// ---- TBevel

TClassInfo& TBevel::StaticClass() {
    static TClassInfo info = DefineClass<TBevel>("TBevel", TControl::StaticClass(), [](auto&) {});
    return info;
}

// ---- TRichEdit

TClassInfo& TRichEdit::StaticClass() {
    static TClassInfo info = DefineClass<TRichEdit>(
        "TRichEdit", TControl::StaticClass(), [](TClassBuilder<TRichEdit>& b) {
            b.Property("Text", &TRichEdit::Text, &TRichEdit::SetText, "");
        });
    return info;
}

TRichEdit::TRichEdit(TComponent* owner) : TControl(owner) {
    LoadLibraryW(L"riched20.dll"); // registers the window class
}

const wchar_t* TRichEdit::WindowClass() const {
    return RICHEDIT_CLASSW;
}

DWORD TRichEdit::WindowStyle() const {
    return TControl::WindowStyle() | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
           ES_READONLY | ES_AUTOVSCROLL;
}

void TRichEdit::CreateHandle() {
    TControl::CreateHandle();
    if (!HandleAllocated())
        return;
    SendMessageW(Handle(), EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
    if (FText.compare(0, 5, "{\\rtf") == 0) {
        // RTF is 7-bit text with escapes: EM_SETTEXTEX reads it as RTF.
        SETTEXTEX how{ST_DEFAULT, CP_ACP};
        SendMessageW(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                     reinterpret_cast<LPARAM>(FText.c_str()));
    } else {
        SetWindowTextW(Handle(), Widen(FText).c_str());
    }
}

// ---- TRadioGroup

namespace {

LRESULT CALLBACK RadioGroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR data) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && lParam) {
        try {
            reinterpret_cast<TRadioGroup*>(data)->ItemClicked(reinterpret_cast<HWND>(lParam));
        } catch (const std::exception& e) {
            if (Application)
                Application->HandleException(reinterpret_cast<TRadioGroup*>(data), e);
        }
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TClassInfo& TRadioGroup::StaticClass() {
    static TClassInfo info = DefineClass<TRadioGroup>(
        "TRadioGroup", TControl::StaticClass(), [](TClassBuilder<TRadioGroup>& b) {
            b.Property("Caption", &TRadioGroup::Caption, &TRadioGroup::SetCaption, "");
            b.Property("Items", &TRadioGroup::Items, nullptr);
            b.Property("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex, -1);
        });
    return info;
}

TRadioGroup::TRadioGroup(TComponent* owner) : TControl(owner) {}

TRadioGroup::~TRadioGroup() {
    DestroyHandle();
}

void TRadioGroup::SetItems(const TStrings& v) {
    FItems->Assign(v);
    MakeItems();
}

HWND TRadioGroup::ItemHandle(int index) const {
    return index >= 0 && index < static_cast<int>(FButtons.size())
               ? FButtons[static_cast<std::size_t>(index)]
               : nullptr;
}

void TRadioGroup::CreateHandle() {
    TControl::CreateHandle();
    if (!HandleAllocated())
        return;
    SetWindowSubclass(Handle(), RadioGroupProc, 1, reinterpret_cast<DWORD_PTR>(this));
    MakeItems();
}

void TRadioGroup::MakeItems() {
    if (!HandleAllocated())
        return;
    for (HWND button : FButtons)
        DestroyWindow(button);
    FButtons.clear();
    RECT r;
    GetClientRect(Handle(), &r);
    const int count = FItems->Count();
    const int top = 18 * r.bottom / std::max(Height(), 1), inner = r.bottom - top - 4;
    for (int i = 0; i < count; ++i) {
        HWND button = CreateWindowExW(
            0, L"BUTTON", Widen(FItems->Get(i)).c_str(),
            WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
            8 * r.right / std::max(Width(), 1), top + inner * i / std::max(count, 1),
            r.right - 16 * r.right / std::max(Width(), 1), inner / std::max(count, 1), Handle(),
            nullptr, GetModuleHandleW(nullptr), nullptr);
        if (Application && Application->Font())
            SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(Application->Font()), FALSE);
        SendMessageW(button, BM_SETCHECK, i == FItemIndex ? BST_CHECKED : BST_UNCHECKED, 0);
        FButtons.push_back(button);
    }
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
    MakeItems();
}

void TRadioGroup::SetItemIndex(int v) {
    FItemIndex = v;
    for (std::size_t i = 0; i < FButtons.size(); ++i)
        SendMessageW(FButtons[i], BM_SETCHECK,
                     static_cast<int>(i) == v ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!IsLoading() && OnClick)
        OnClick(this);
}

void TRadioGroup::ItemClicked(HWND item) {
    for (std::size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i] == item && static_cast<int>(i) != FItemIndex)
            SetItemIndex(static_cast<int>(i));
}

void RegisterExtControlClasses() {
    RegisterClassInfo(TImage::StaticClass());
    RegisterClassInfo(TBevel::StaticClass());
    RegisterClassInfo(TRichEdit::StaticClass());
    RegisterClassInfo(TRadioGroup::StaticClass());
}

} // namespace forms
