#include "ui/forms/Forms.h"
#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

class Forms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterFormClasses(); }
    void SetUp() override { FApplication.Initialize(); }
    TApplication FApplication;
};

// Clicks a button the way Windows reports it: WM_COMMAND with BN_CLICKED to its form.
void ClickThroughWindows(TForm& form, TButton& button) {
    SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.Handle()));
}

} // namespace

TEST_F(Forms, AnExceptionInAnEventHandlerReachesTheApplicationHook) {
    auto* form = FApplication.CreateForm<TForm>();
    auto* button = new TButton(form);
    button->SetParent(form);
    button->OnClick = [](rtl::TComponent*) { throw rtl::Exception("from the handler"); };
    std::string seen;
    rtl::TComponent* sender = nullptr;
    FApplication.OnException = [&](rtl::TComponent* s, const std::exception& e) {
        sender = s;
        seen = e.what();
    };
    form->CreateHandle();
    ASSERT_TRUE(button->HandleAllocated());
    ClickThroughWindows(*form, *button);
    EXPECT_EQ(seen, "from the handler");
    EXPECT_EQ(sender, form);
    // The silent abort goes nowhere.
    seen.clear();
    button->OnClick = [](rtl::TComponent*) { throw rtl::EAbort(); };
    ClickThroughWindows(*form, *button);
    EXPECT_EQ(seen, "");
}

TEST_F(Forms, AButtonWithAModalResultEndsTheModalLoop) {
    FApplication.CreateForm<TForm>(); // the main form
    auto* dialog = FApplication.CreateForm<TForm>();
    auto* ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetModalResult(TModalResult::mrOk);
    dialog->CreateHandle();
    PostMessageW(dialog->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ok->Handle()));
    EXPECT_EQ(dialog->ShowModal(), TModalResult::mrOk);
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    // Closing a modal form answers mrCancel.
    PostMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), TModalResult::mrCancel);
}

TEST_F(Forms, ControlsNestedInAProjectAreParentedAndWrittenBackNested) {
    // A project's nested blocks become parent links; the writer nests by them again.
    const char* text = "object Form1: TForm\n"
                       "  Caption = 'Café'\n"
                       "  object Ok: TButton\n"
                       "    Caption = 'OK'\n"
                       "  end\n"
                       "end\n";
    TForm form(nullptr);
    rtl::ReadProject(rtl::ParseProject(text, "p"), form, rtl::TReadOptions{});
    auto* ok = dynamic_cast<TButton*>(form.FindComponent("Ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Parent(), &form);
    const rtl::TObjectNode tree = rtl::WriteProject(form);
    ASSERT_EQ(tree.Children.size(), 1u);
    EXPECT_EQ(tree.Children[0].Name, "Ok");
    form.CreateHandle();
    wchar_t caption[16] = {};
    GetWindowTextW(form.Handle(), caption, 16);
    EXPECT_STREQ(caption, L"Caf\u00e9");
}

TEST_F(Forms, DeletingAControlTakesItOffItsParent) {
    auto* form = FApplication.CreateForm<TForm>();
    auto* label = new TLabel(form);
    label->SetParent(form);
    form->CreateHandle();
    HWND window = label->Handle();
    ASSERT_TRUE(IsWindow(window));
    delete label;
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_FALSE(IsWindow(window));
}
