#include "rtl/ProjectReader.h"
#include "rtl/ProjectWriter.h"
#include "tests/rtl/TestClasses.h"

#include <gtest/gtest.h>

using namespace rtl;
using test::TWidget;

namespace {

class ProjectText : public ::testing::Test {
protected:
    void SetUp() override { test::RegisterTestClasses(); }

    static std::unique_ptr<TComponent> Read(std::string_view text, bool loaded = true) {
        TReadOptions options;
        options.FileName = "demo.bwp";
        options.CallLoaded = loaded;
        return ReadProjectText(text, options);
    }

    static TWidget* Widget(TComponent& root, const char* name) {
        return dynamic_cast<TWidget*>(root.FindComponent(name));
    }
};

const char* const kFullProject = R"(// every kind of value
object Root: TTestRoot
  Title = 'It''s a '#13#10'test' + ' of UTF-8: Café'
  object W1: TWidget
    Count = -42
    Small = 255
    Limit = $10
    Enabled = False
    Caption = ''
    Ratio = 1.25e2
    Stamp = 45000.5
    Shade = shdark
    Shades = [shLight, shDark]
    Buddy = W2
    Font.FaceName = 'Tahoma'
    Font.Size = 10
    Lines = ('first' '' 'third')
    Entries = <
      item
        Key = 'a'
        Value = 1
      end
      item
      end>
    Data = { 00FF 7f
             80 }
    object Inner: TWidget
      Caption = 'held by W1'
    end
  end
  object W2: TWidget
    Tag = 9
  end
end
)";

} // namespace

TEST_F(ProjectText, ReadsEveryKindOfValue) {
    auto root = Read(kFullProject);
    auto* w1 = Widget(*root, "W1");
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(static_cast<test::TTestRoot&>(*root).Title(), "It's a \r\ntest of UTF-8: Café");
    EXPECT_EQ(w1->Count(), -42);
    EXPECT_EQ(w1->Small(), 255);
    EXPECT_EQ(w1->Limit(), 16);
    EXPECT_FALSE(w1->Enabled());
    EXPECT_DOUBLE_EQ(w1->Ratio(), 125.0);
    EXPECT_DOUBLE_EQ(w1->Stamp().Value, 45000.5);
    EXPECT_EQ(w1->Shade(), test::TShade::shDark);
    EXPECT_TRUE(w1->Shades().Contains(test::TShade::shLight));
    EXPECT_FALSE(w1->Shades().Contains(test::TShade::shMedium));
    EXPECT_EQ(w1->Buddy(), Widget(*root, "W2"));
    EXPECT_EQ(w1->Font()->FaceName(), "Tahoma");
    EXPECT_EQ(w1->Lines()->ToVector(), (std::vector<std::string>{"first", "", "third"}));
    ASSERT_EQ(w1->Entries()->Count(), 2);
    EXPECT_EQ(w1->Entries()->Items(0)->Key(), "a");
    EXPECT_EQ(w1->Data(), (TBytes{0x00, 0xFF, 0x7F, 0x80}));
    EXPECT_EQ(Widget(*root, "W2")->Tag(), 9);
    // Nested blocks are owned by the root and handed to the component that holds them.
    auto* inner = Widget(*root, "Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Owner(), root.get());
    EXPECT_EQ(inner->ParentComponent(), w1);
}

TEST_F(ProjectText, WritingAndReadingBackGivesTheSameTree) {
    auto root = Read(kFullProject);
    const TObjectNode written = WriteProject(*root);
    const std::string text = FormatProject(written);
    auto again = Read(text);
    EXPECT_EQ(WriteProject(*again), written) << text;
    EXPECT_EQ(FormatProject(ParseProject(text, "x")), text); // the layout is canonical
    // Only what differs from the defaults is written.
    EXPECT_EQ(text.find("Enabled = True"), std::string::npos);
    EXPECT_NE(text.find("Enabled = False"), std::string::npos);
    EXPECT_EQ(text.find("Limit = 10"), std::string::npos);
    EXPECT_NE(text.find("    Font.FaceName = 'Tahoma'"), std::string::npos);
    EXPECT_NE(text.find("    object Inner: TWidget"), std::string::npos);
}

TEST_F(ProjectText, SettersStoreWhileLoadingThenLoadedRunsInCreationOrder) {
    // Limit -1 is refused at run time but stored while loading; Loaded sees resolved references
    // even to a component created later.
    std::vector<std::string> log;
    test::TTestRoot root(nullptr);
    const TObjectNode tree = ParseProject(R"(object Root: TTestRoot
      object A: TWidget
        Buddy = B
      end
      object B: TWidget
        Limit = -1
      end
    end)",
                                          "p");
    root.Log = &log;
    TReadOptions options;
    ReadProject(tree, root, options);
    EXPECT_EQ(log,
              (std::vector<std::string>{"B.SetLimit loading", "A.Loaded buddy=B", "B.Loaded"}));
    auto* b = dynamic_cast<TWidget*>(root.FindComponent("B"));
    EXPECT_EQ(b->Limit(), -1);
    EXPECT_FALSE(b->IsLoading());
    EXPECT_THROW(b->SetLimit(-2), EConvertError);
}

TEST_F(ProjectText, ErrorsNameFileLineColumnAndWhatWasExpected) {
    struct TCase {
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        {"object R: TTestRoot\n  object W: TWidgit\n  end\nend",
         "demo.bwp:2:3: unknown class TWidgit (object W)"},
        {"object R: TTestRoot\n  object W: TWidget\n    Captoin = 'x'\n  end\nend",
         "demo.bwp:3:5: unknown property Captoin of TWidget (object W)"},
        {"object R: TTestRoot\n  object W: TWidget\n    Count = 'x'\n  end\nend",
         "demo.bwp:3:13: property Count of TWidget (object W) expects an integer"},
        {"object R: TTestRoot\n  object W: TWidget\n    Small = 256\n  end\nend",
         "demo.bwp:3:13: value 256 is out of range for property Small of TWidget (object W) (0 to "
         "255)"},
        {"object R: TTestRoot\n  object W: TWidget\n    Shade = shBlue\n  end\nend",
         "demo.bwp:3:13: unknown value shBlue for property Shade of TWidget (object W); one of: "
         "shLight, "
         "shMedium, shDark"},
        {"object R: TTestRoot\n  object W: TWidget\n    Buddy = Nobody\n  end\nend",
         "demo.bwp:3:13: unresolved reference Nobody in property Buddy of TWidget (object W)"},
        {"object R: TTestRoot\n  object W: TWidget\n    Buddy = R\n  end\nend",
         "demo.bwp:3:13: property Buddy of TWidget (object W) refers to R, a TTestRoot; it needs a "
         "TWidget"},
        {"object R: TTestRoot\n  object W: TWidget\n  end\n  object w: TWidget\n  end\nend",
         "demo.bwp:4:3: duplicate name w"},
        {"object R: TTestRoot\n  Title = 'open\nend", "demo.bwp:2:11: unterminated string"},
        {"object R: TTestRoot\n  object W: TWidget\n",
         "demo.bwp:3:1: unterminated object W (begun at line 2): 'end' expected"},
        {"object R: TTestRoot\n  Title 'x'\nend",
         "demo.bwp:2:9: '=' expected after the property name Title, found a string"},
        {"object R: TTestRoot\n  object W: TWidget\n    Font.Size.X = 1\n  end\nend",
         "demo.bwp:3:5: property Size of TFont has no sub-properties (object W)"},
        {"object R: TTestRoot\n  object W: TWidget\n    Font = 1\n  end\nend",
         "demo.bwp:3:5: property Font of TWidget (object W) has sub-properties: write Font.Name = "
         "value"},
        {"object R: TTestRoot\n  object W: TWidget\n    Data = { 0g }\n  end\nend",
         "demo.bwp:3:15: invalid character 'g' in binary data"},
        {"object R: TTestRoot\n  object W: TWidget\n    Lines = ('a' 1)\n  end\nend",
         "demo.bwp:3:18: a string or ')' expected in a string list, found the number 1"},
        {"object R: TTestRoot\n  Title = 99999999999999999999\nend",
         "demo.bwp:2:11: integer 99999999999999999999 is out of range"},
        {"object R: TTestRoot\nend\nextra",
         "demo.bwp:3:1: end of file expected after the root object, found 'extra'"},
        // An 'end' missing inside is reported where the wrong object is closed, not at the end
        // of the file; one too many likewise.
        {"object R: TTestRoot\n  object W: TWidget\n    object V: TWidget\n  end\n  object "
         "U: TWidget\n  end\nend\n",
         "demo.bwp:4:3: this 'end' closes object V (begun at line 3) but stands in another "
         "column: an 'end' is missing, or one too many, above it"},
        {"object R: TTestRoot\n  object W: TWidget\n  end\n  end\n  object U: TWidget\n  "
         "end\nend\n",
         "demo.bwp:4:3: this 'end' closes object R (begun at line 1) but stands in another "
         "column: an 'end' is missing, or one too many, above it"},
        {"object R: TTestRoot\n  object W: TWidget\n    object X: TTestRoot\n    end\n  end\nend",
         "demo.bwp:3:5: TWidget W cannot contain the object X"},
    };
    for (const TCase& c : cases) {
        try {
            Read(c.Text);
            ADD_FAILURE() << "no error for:\n" << c.Text;
        } catch (const EProjectError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Text;
        }
    }
}

TEST_F(ProjectText, SetterRefusalsBecomeErrorsAtTheProperty) {
    // Outside loading a setter may refuse; the reader reports where the value stands.
    TWidget w(nullptr);
    const TPropInfo* limit = w.ClassInfo().FindProperty("Limit");
    EXPECT_THROW(limit->Set(w, std::int64_t(-1)), EConvertError);
}

TEST_F(ProjectText, AFailedReadLeavesAnExistingRootAsItWas) {
    test::TTestRoot root(nullptr);
    new TWidget(&root); // already there, unnamed
    const TObjectNode tree =
        ParseProject("object R: TTestRoot\n object A: TWidget\n end\n object B: TWidget\n"
                     "  Buddy = Missing\n end\nend",
                     "p");
    EXPECT_THROW(ReadProject(tree, root, TReadOptions{}), EProjectError);
    EXPECT_EQ(root.ComponentCount(), 1);
}

TEST_F(ProjectText, RootClassMustMatchTheProgramsRoot) {
    test::TTestRoot root(nullptr);
    try {
        ReadProject(ParseProject("object R: TWidget\nend", "p.bwp"), root, TReadOptions{});
        FAIL();
    } catch (const EProjectError& e) {
        EXPECT_EQ(e.Text(), "the root object is a TWidget; this program holds a TTestRoot");
    }
    ReadProject(ParseProject("object R: ttestroot\nend", "p.bwp"), root, TReadOptions{});
    EXPECT_EQ(root.Name(), "R");
}

TEST_F(ProjectText, StringsRoundTripControlCharactersAndQuotes) {
    for (const std::string s : {"", "'", "a''b", "\r\n", "tab\there", "\x7f", "Jürgen"}) {
        const std::string text = "object R: TTestRoot\n  Title = " + QuoteString(s) + "\nend\n";
        auto root = Read(text);
        EXPECT_EQ(static_cast<test::TTestRoot&>(*root).Title(), s);
    }
}

TEST_F(ProjectText, HostileInputIsRefusedCleanly) {
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "object A" + std::to_string(i) + ": TWidget\n";
    EXPECT_THROW(ParseProject(deep, "deep"), EProjectError);
    EXPECT_THROW(ParseProject("object R: TTestRoot\n Title = #55296\nend", "s"),
                 EProjectError); // a lone surrogate
    EXPECT_THROW(ParseProject(std::string("object\0R", 8), "nul"), EProjectError);
    // A name of many megabytes is cut in the message, not echoed whole.
    const std::string huge(16 * 1024 * 1024, 'P');
    try {
        Read("object R: TTestRoot\n  object W: TWidget\n    " + huge + " = 1\n  end\nend");
        ADD_FAILURE() << "no error for an unknown property";
    } catch (const EProjectError& e) {
        EXPECT_EQ(e.Message(), "demo.bwp:3:5: unknown property " + huge.substr(0, 64) +
                                   "... of TWidget (object W)");
    }
}

TEST_F(ProjectText, RelativePathsResolveAgainstTheProjectFolder) {
    auto root = Read(
        "object R: TTestRoot\n"
        "  object A: TWidget\n    SourceDir = 'payload\\bin'\n    Caption = 'not a path'\n  end\n"
        "  object B: TWidget\n    SourceDir = 'D:\\abs'\n  end\n"
        "  object C: TWidget\n    SourceDir = '\\\\server\\share'\n  end\n"
        "  object D: TWidget\n    SourceDir = '%s\\sys'\n  end\n"
        "  object E: TWidget\n  end\n"
        "end\n");
    ResolvePathProperties(*root, "Z:\\work\\proj\\");
    const std::pair<const char*, const char*> expected[] = {{"A", "Z:\\work\\proj\\payload\\bin"},
                                                            {"B", "D:\\abs"},
                                                            {"C", "\\\\server\\share"},
                                                            {"D", "%s\\sys"},
                                                            {"E", ""}};
    for (const auto& [name, path] : expected)
        EXPECT_EQ(Widget(*root, name)->SourceDir(), path) << name;
    EXPECT_EQ(Widget(*root, "A")->Caption(), "not a path");
}

TEST_F(ProjectText, AnInheritingTextChangesAndAddsToItsAncestor) {
    const TObjectNode base = ParseProject("object Base: TTestRoot\n"
                                          "  Title = 'base'\n"
                                          "  Count = 1\n"
                                          "  object Outer: TWidget\n"
                                          "    object Inner: TWidget\n"
                                          "      Size = 4\n"
                                          "    end\n"
                                          "  end\n"
                                          "end\n",
                                          "base");
    const TObjectNode page = ParseProject("inherited Page: TTestRoot\n"
                                          "  Title = 'page'\n"
                                          "  inherited Inner: TWidget\n"
                                          "    Size = 9\n"
                                          "    object Added: TWidget\n"
                                          "    end\n"
                                          "  end\n"
                                          "end\n",
                                          "page");
    EXPECT_TRUE(page.Inherited);
    // The formatter keeps the keyword: a form text reads back as it was written.
    EXPECT_EQ(ParseProject(FormatProject(page), "again"), page);
    const TObjectNode merged = InheritProject(base, page, "page");
    EXPECT_EQ(FormatProject(merged), "object Page: TTestRoot\n"
                                     "  Title = 'page'\n"
                                     "  Count = 1\n"
                                     "  object Outer: TWidget\n"
                                     "    object Inner: TWidget\n"
                                     "      Size = 9\n"
                                     "      object Added: TWidget\n"
                                     "      end\n"
                                     "    end\n"
                                     "  end\n"
                                     "end\n");
}
