// Controls made from form texts, read back through their windows as Windows sees them.
#include "tests/forms/SampleForms.h"
#include "common/routines_API.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "ui/forms/ComCtrls.h"
#include "ui/forms/ExtCtrls.h"
#include "ui/forms/Grids.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using namespace forms;

namespace {

class FormText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterFormClasses();
        sample::RegisterSampleClasses();
    }
    void SetUp() override { FApplication.Initialize(); }

    template <class T> T& Control(TForm& form, const char* name) {
        auto* c = dynamic_cast<T*>(form.FindComponent(name));
        if (!c)
            throw std::runtime_error(std::string("no control ") + name);
        return *c;
    }

    TApplication FApplication;
};

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A window's rectangle in the client coordinates of Form.
RECT RectIn(const TForm& form, HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, form.Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Scaled(int designed) {
    return MulDiv(designed, ScreenDpi(), 96);
}

} // namespace

TEST_F(FormText, EveryControlOfTheSampleFormShowsWhatItsTextSays) {
    auto* form = FApplication.CreateForm<sample::TSampleForm>();
    ASSERT_TRUE(ReadFormResources(*form));
    form->AddContent();
    form->CreateHandle();
    EXPECT_EQ(WindowText(form->Handle()), L"Every control");

    EXPECT_EQ(WindowText(Control<TLabel>(*form, "NameLabel").Handle()), L"&Name:");
    EXPECT_EQ(WindowText(Control<TEdit>(*form, "NameEdit").Handle()), L"J\u00fcrgen");
    EXPECT_EQ(WindowText(Control<TMemo>(*form, "Notes").Handle()), L"First line\r\nSecond line");
    // A lower-case edit shows its text in lower case.
    EXPECT_EQ(WindowText(Control<TEdit>(*form, "DirectoryEdit").Handle()),
              L"c:\\program files\\quillmore");

    // RTF shows as formatted text: its plain text is what is read back.
    HWND licence = Control<TRichEdit>(*form, "Licence").Handle();
    EXPECT_EQ(WindowText(licence), L"Some bold and italic text.\r\nA second paragraph.");
    EXPECT_TRUE(GetWindowLongW(licence, GWL_STYLE) & ES_READONLY);

    // Sorted as the items are added; the window and Items agree.
    auto& folders = Control<TListBox>(*form, "Folders");
    ASSERT_EQ(SendMessageW(folders.Handle(), LB_GETCOUNT, 0, 0), 3);
    const wchar_t* expected[] = {L"Accessories", L"Games", L"Utilities"};
    for (int i = 0; i < 3; ++i) {
        wchar_t item[64] = {};
        SendMessageW(folders.Handle(), LB_GETTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(item));
        EXPECT_STREQ(item, expected[i]);
        EXPECT_EQ(bw::Widen(folders.Items()->Get(i)), expected[i]);
    }
    folders.Items()->Add("Bonus");
    EXPECT_EQ(folders.Items()->IndexOf("Bonus"), 1);
    EXPECT_EQ(SendMessageW(folders.Handle(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(L"Bonus")),
              1);

    auto& include = Control<TCheckBox>(*form, "Include");
    EXPECT_EQ(SendMessageW(include.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    int clicks = 0;
    include.OnClick = [&](rtl::TComponent*) { ++clicks; };
    SendMessageW(include.Handle(), BM_CLICK, 0, 0); // as the user clicks it
    EXPECT_FALSE(include.Checked());
    include.SetChecked(true);
    include.SetChecked(true); // no change: no click
    EXPECT_EQ(clicks, 2);

    auto& reboot = Control<TRadioGroup>(*form, "Reboot");
    EXPECT_EQ(WindowText(reboot.Handle()), L"Restart");
    EXPECT_EQ(WindowText(reboot.ItemHandle(0)), L"&Yes");
    EXPECT_EQ(SendMessageW(reboot.ItemHandle(0), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(reboot.ItemHandle(1), BM_GETCHECK, 0, 0), BST_CHECKED);
    std::vector<int> picked;
    reboot.OnClick = [&](rtl::TComponent*) { picked.push_back(reboot.ItemIndex()); };
    SendMessageW(reboot.ItemHandle(0), BM_CLICK, 0, 0);
    reboot.SetItemIndex(1); // a change by the program is reported too
    EXPECT_EQ(picked, (std::vector<int>{0, 1}));
    EXPECT_EQ(SendMessageW(reboot.ItemHandle(0), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    auto& progress = Control<TProgressBar>(*form, "Progress");
    EXPECT_EQ(SendMessageW(progress.Handle(), PBM_GETPOS, 0, 0), 40);
    progress.SetPosition(75);
    EXPECT_EQ(SendMessageW(progress.Handle(), PBM_GETPOS, 0, 0), 75);

    // The first of the glyph's two images, 16 by 16, beside the caption.
    BITMAP glyph{};
    auto* image = reinterpret_cast<HBITMAP>(
        SendMessageW(Control<TBitBtn>(*form, "CancelBtn").Handle(), BM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_TRUE(GetObjectW(image, sizeof glyph, &glyph));
    EXPECT_EQ(glyph.bmWidth, 16);
    EXPECT_EQ(glyph.bmHeight, 16);

    auto& pages = Control<TTabControl>(*form, "Pages");
    EXPECT_FALSE(IsWindowVisible(pages.Handle()));
    EXPECT_EQ(SendMessageW(pages.Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(pages.Handle(), TCM_GETCURSEL, 0, 0), 1);

    // Column captions from the text, rows from the program.
    auto& drives = Control<TListView>(*form, "Drives");
    wchar_t caption[64] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = caption;
    column.cchTextMax = 64;
    ASSERT_TRUE(ListView_GetColumn(drives.Handle(), 2, &column));
    EXPECT_STREQ(caption, L"Space Available:");
    EXPECT_EQ(column.cx, Scaled(86));
    ASSERT_EQ(ListView_GetItemCount(drives.Handle()), 2);
    wchar_t cell[64] = {};
    ListView_GetItemText(drives.Handle(), 1, 2, cell, 64);
    EXPECT_STREQ(cell, L"1,000 Bytes");
    EXPECT_EQ(ListView_GetItemState(drives.Handle(), 1, LVIS_STATEIMAGEMASK),
              INDEXTOSTATEIMAGEMASK(2u)); // state image 1
    EXPECT_EQ(ListView_GetItemState(drives.Handle(), 0, LVIS_STATEIMAGEMASK), 0u);
    EXPECT_EQ(ImageList_GetImageCount(ListView_GetImageList(drives.Handle(), LVSIL_SMALL)), 2);

    auto& groups = Control<TTreeView>(*form, "Groups");
    HTREEITEM root = TreeView_GetRoot(groups.Handle());
    wchar_t node[64] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.hItem = root;
    item.pszText = node;
    item.cchTextMax = 64;
    ASSERT_TRUE(TreeView_GetItem(groups.Handle(), &item));
    EXPECT_STREQ(node, L"Quillmore Notes");
    ASSERT_NE(groups.Selected(), nullptr);
    EXPECT_EQ(groups.Selected()->Text(), "Samples");
    EXPECT_TRUE(groups.Root(0)->Expanded());
    EXPECT_FALSE(groups.Selected()->Expanded());
    EXPECT_TRUE(groups.Selected()->Item(0)->DisplayRect(false).bottom == 0); // not shown yet
    groups.Selected()->Expand(false);
    EXPECT_GT(groups.Selected()->Item(0)->DisplayRect(false).bottom, 0);

    auto& grid = Control<TStringGrid>(*form, "Flags");
    EXPECT_EQ(grid.Cells(0, 2), "Italiano");
    std::vector<std::pair<int, int>> moves;
    grid.OnClick = [&](rtl::TComponent*) { moves.push_back({grid.Col(), grid.Row()}); };
    SendMessageW(grid.Handle(), WM_KEYDOWN, VK_UP, 0);
    SendMessageW(grid.Handle(), WM_KEYDOWN, VK_LEFT, 0);
    SendMessageW(grid.Handle(), WM_KEYDOWN, VK_LEFT, 0); // at the edge: no move
    const RECT cell11 = grid.CellRect(1, 1);
    SendMessageW(grid.Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(cell11.left + 3, cell11.top + 3));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 0}, {0, 0}, {1, 1}}));
}

TEST_F(FormText, ThePageTemplateIsInheritedAlignedAndScaled) {
    auto* page = FApplication.CreateForm<sample::TSamplePage>();
    const std::vector<TFormText> texts = FormResources(*page);
    ASSERT_EQ(texts.size(), 2u); // the template's, then the page's
    ReadFormTexts(*page, texts);
    page->CreateHandle();
    EXPECT_EQ(WindowText(page->Handle()), L"Welcome");
    EXPECT_EQ(page->ClientWidth(), Scaled(470));
    EXPECT_EQ(page->ClientHeight(), Scaled(368));

    // The buttons where the template puts them, in the bottom panel 52 pixels high.
    const int bottom = Scaled(368) - Scaled(52);
    const struct {
        const char* name;
        int left, width;
        bool visible;
    } buttons[] = {{"BackBtn", 208, 75, true},
                   {"ProceedBtn", 288, 75, true},
                   {"FinishBtn", 288, 75, false},
                   {"CancelBtn", 368, 89, true}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        HWND window = Control<TButton>(*page, b.name).Handle();
        const RECT r = RectIn(*page, window);
        EXPECT_EQ(r.left, Scaled(b.left));
        EXPECT_EQ(r.top, bottom + Scaled(13));
        EXPECT_EQ(r.right - r.left, Scaled(b.width));
        EXPECT_EQ(r.bottom - r.top, Scaled(33));
        EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0, b.visible);
    }
    EXPECT_TRUE(Control<TButton>(*page, "ProceedBtn").Default());
    EXPECT_TRUE(Control<TButton>(*page, "CancelBtn").Cancel());

    // The left panel above the bottom panel; the content right of it inside an 8-pixel border.
    const RECT left = RectIn(*page, Control<TPanel>(*page, "LeftPanel").Handle());
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.right, Scaled(136));
    EXPECT_EQ(left.bottom, bottom);
    const RECT title = RectIn(*page, Control<TLabel>(*page, "Title").Handle());
    EXPECT_EQ(title.left, Scaled(136) + Scaled(8));
    EXPECT_EQ(title.top, Scaled(8));
    EXPECT_EQ(title.right, Scaled(470) - Scaled(8));
    const RECT accept = RectIn(*page, Control<TCheckBox>(*page, "Accept").Handle());
    EXPECT_EQ(accept.bottom, bottom - Scaled(8));
    const RECT agreement = RectIn(*page, Control<TRichEdit>(*page, "Agreement").Handle());
    EXPECT_EQ(agreement.top, title.bottom);
    EXPECT_EQ(agreement.bottom, accept.top);
    EXPECT_EQ(WindowText(Control<TRichEdit>(*page, "Agreement").Handle()),
              L"Plain text, not RTF.\r\nA second line.");

    // Resizing the form lays the aligned controls out again.
    page->SetClientWidth(Scaled(570));
    EXPECT_EQ(RectIn(*page, Control<TLabel>(*page, "Title").Handle()).right,
              Scaled(570) - Scaled(8));
}

TEST_F(FormText, ALayoutDesignedAtAnotherDpiIsScaledToTheScreens) {
    // Designed at 48 DPI: everything doubles at 96, triples at 144.
    const char* text = "object Half: TForm\n"
                       "  PixelsPerInch = 48\n"
                       "  BorderStyle = bsDialog\n"
                       "  ClientWidth = 200\n"
                       "  ClientHeight = 100\n"
                       "  object Side: TPanel\n"
                       "    Align = alLeft\n"
                       "    Width = 50\n"
                       "    BorderWidth = 4\n"
                       "    BevelOuter = bvNone\n"
                       "    object Inner: TLabel\n"
                       "      Align = alClient\n"
                       "    end\n"
                       "  end\n"
                       "  object Grid: TStringGrid\n"
                       "    Left = 60\n"
                       "    Top = 10\n"
                       "    Width = 100\n"
                       "    Height = 50\n"
                       "    DefaultColWidth = 30\n"
                       "    DefaultRowHeight = 12\n"
                       "  end\n"
                       "end\n";
    TForm form(nullptr);
    ReadFormTexts(form, {{"half.bwf", text}});
    const int dpi = ScreenDpi();
    auto at = [dpi](int v) { return MulDiv(v, dpi, 48); };
    EXPECT_EQ(form.PixelsPerInch(), dpi);
    EXPECT_EQ(form.ClientWidth(), at(200));
    EXPECT_EQ(form.ClientHeight(), at(100));
    auto& side = Control<TPanel>(form, "Side");
    EXPECT_EQ(side.Width(), at(50));
    EXPECT_EQ(side.Height(), at(100));
    EXPECT_EQ(side.BorderWidth(), at(4));
    auto& inner = Control<TLabel>(form, "Inner");
    EXPECT_EQ(inner.Left(), at(4));
    EXPECT_EQ(inner.Width(), at(50) - 2 * at(4));
    auto& grid = Control<TStringGrid>(form, "Grid");
    EXPECT_EQ(grid.Left(), at(60));
    EXPECT_EQ(grid.DefaultColWidth(), at(30));
    EXPECT_EQ(grid.CellRect(1, 1).top, at(12));
}

TEST_F(FormText, MistakesInFormTextsNameTheTextAndLine) {
    const std::string base = "object Base: TForm\n"
                             "  object Panel: TPanel\n"
                             "    object Ok: TButton\n"
                             "    end\n"
                             "  end\n"
                             "end\n";
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"inherited Page: TForm\n  inherited Missing: TButton\n  end\nend\n",
         "page.bwf:2:3: inherited Missing is not in the inherited form text"},
        {"inherited Page: TForm\n  inherited Panel: TPanel\n    object Ok: TButton\n    end\n"
         "  end\nend\n",
         "page.bwf:3:5: object Ok is already in the inherited form text: write 'inherited Ok: "
         "TButton' to change it"},
        {"object Page: TForm\nend\n",
         "page.bwf:1:1: 'inherited Page: TForm' expected: the form text inherits another"},
        {"inherited Page: TForm\n  inherited Ok: TButton\n    Colour = 5\n  end\nend\n",
         "page.bwf:3:5: unknown property Colour of TButton (object Ok)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TForm form(nullptr);
        try {
            ReadFormTexts(form, {{"base.bwf", base}, {"page.bwf", c.text}});
            ADD_FAILURE() << "no error";
        } catch (const rtl::EProjectError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(form.ComponentCount(), 0); // nothing half read is left
    }
    // A text of another form's class, and 'inherited' where nothing is inherited.
    TForm form(nullptr);
    EXPECT_THROW(ReadFormTexts(form, {{"x.bwf", "object X: TSampleForm\nend\n"}}),
                 rtl::EProjectError);
    EXPECT_THROW(rtl::ReadProjectText("inherited X: TForm\nend\n", rtl::TReadOptions{}),
                 rtl::EProjectError);
}

TEST_F(FormText, TheHourglassShowsOverEveryWindowWhileTheProgramIsBusy) {
    auto* form = FApplication.CreateForm<sample::TSampleForm>();
    ReadFormResources(*form);
    form->Show();
    HWND edit = Control<TEdit>(*form, "NameEdit").Handle();
    auto cursorOver = [&](HWND window) {
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    FApplication.SetCursor(TCursor::crHourGlass);
    EXPECT_EQ(cursorOver(edit), LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(cursorOver(form->Handle()), LoadCursorW(nullptr, IDC_WAIT));
    FApplication.SetCursor(TCursor::crDefault);
    EXPECT_EQ(cursorOver(edit), LoadCursorW(nullptr, IDC_IBEAM)); // the edit's own again
}

TEST_F(FormText, AFormWrittenBackReadsTheSame) {
    // What a layout publishes (positions, texts, items, column captions) survives a round trip.
    auto* form = FApplication.CreateForm<sample::TSampleForm>();
    ASSERT_TRUE(ReadFormResources(*form));
    const std::string written = rtl::WriteProjectText(*form);
    sample::TSampleForm again(nullptr);
    rtl::ReadProject(rtl::ParseProject(written, "again"), again, rtl::TReadOptions{});
    EXPECT_EQ(rtl::WriteProjectText(again), written);
    EXPECT_NE(written.find("Caption = 'Space Required:'"), std::string::npos);
    EXPECT_NE(written.find("Items = ("), std::string::npos);
}
