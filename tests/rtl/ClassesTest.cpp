#include "tests/rtl/TestClasses.h"

#include <gtest/gtest.h>

using namespace rtl;
using test::TWidget;

TEST(Component, OwnerOwnsAndDestroysItsComponents) {
    auto root = std::make_unique<TComponent>(nullptr);
    auto* a = new TWidget(root.get());
    auto* b = new TWidget(root.get());
    a->SetName("A");
    b->SetName("B");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent("a"), a);
    delete a;
    EXPECT_EQ(root->ComponentCount(), 1);
    EXPECT_EQ(root->Components(0), b);
    root.reset(); // b goes with its owner; ASan reports a leak or a double free otherwise
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
    TComponent root(nullptr);
    auto* a = new TWidget(&root);
    auto* b = new TWidget(&root);
    a->SetName("Label1");
    EXPECT_THROW(b->SetName("LABEL1"), EComponentError);
    EXPECT_THROW(b->SetName("1abel"), EComponentError);
    b->SetName("Label2");
    a->SetName("label1"); // a new case of its own name is no clash
    EXPECT_EQ(a->Name(), "label1");
    try {
        b->SetName("Label1");
        FAIL();
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named Label1 already exists");
    }
}

TEST(Component, RemovalIsAnnouncedToSiblingsAndToFreeNotifications) {
    TComponent root(nullptr), other(nullptr);
    auto* a = new TWidget(&root);
    auto* b = new TWidget(&root);
    auto* far = new TWidget(&other);
    a->SetBuddy(b);   // a sibling: hears through the owner
    far->SetBuddy(a); // another owner: hears through FreeNotification
    delete b;
    EXPECT_EQ(a->Buddy(), nullptr);
    delete a;
    EXPECT_EQ(far->Buddy(), nullptr);
}

// A component told of an insertion may destroy its siblings: those that are gone are not told,
// every other one is, once, in their order.
TEST(Component, ComponentsDestroyedWhileTheOwnerTellsOthersAreNotTold) {
    struct TListener : TComponent {
        using TComponent::TComponent;
        std::vector<TComponent*>* Told = nullptr;
        std::vector<TComponent*> Victims;
        void Notification(TComponent* c, TOperation op) override {
            if (op == TOperation::opInsert && Told) {
                Told->push_back(this);
                for (TComponent* v : Victims)
                    delete v;
                Victims.clear();
            }
            TComponent::Notification(c, op);
        }
    };
    std::vector<TComponent*> told;
    TComponent root(nullptr);
    std::vector<TListener*> listeners;
    for (int i = 0; i < 6; ++i)
        listeners.push_back(new TListener(&root));
    for (TListener* listener : listeners)
        listener->Told = &told;
    listeners[0]->Victims = {listeners[2]};
    listeners[3]->Victims = {listeners[5]};
    new TComponent(&root);
    const std::vector<TComponent*> expected = {listeners[0], listeners[1], listeners[3],
                                               listeners[4]};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(root.ComponentCount(), 5);
}

// An owner being destroyed does not tell each of its components of each other one: destroying
// N components costs N notifications, not N * N. One that another asked to hear of is still
// announced to every component of its owner.
TEST(Component, DestroyingAnOwnerTellsOnlyThoseThatAskedOfEachComponent) {
    struct TCounter : TComponent {
        using TComponent::TComponent;
        int* Told = nullptr;
        void Notification(TComponent* c, TOperation op) override {
            if (op == TOperation::opRemove)
                ++*Told;
            TComponent::Notification(c, op);
        }
    };
    for (const int count : {100, 1000, 4000}) {
        int told = 0;
        auto* root = new TComponent(nullptr);
        for (int i = 0; i < count; ++i)
            (new TCounter(root))->Told = &told;
        delete root;
        EXPECT_EQ(told, 0) << count;
    }
    // A watched component among them: its siblings hear of it, and the one that asked drops its
    // reference.
    int told = 0;
    auto* root = new TComponent(nullptr);
    for (int i = 0; i < 10; ++i)
        (new TCounter(root))->Told = &told;
    auto* watched = new TWidget(root);
    auto* watcher = new TWidget(root);
    TComponent other(nullptr);
    auto* far = new TWidget(&other);
    watcher->SetBuddy(watched);
    far->SetBuddy(watched);
    delete root;
    EXPECT_EQ(told, 10);
    EXPECT_EQ(far->Buddy(), nullptr);
}

TEST(Component, DestroyingStateReachesOwnedComponents) {
    struct TProbe : TComponent {
        using TComponent::TComponent;
        bool* SawDestroying = nullptr;
        ~TProbe() override { *SawDestroying = IsDestroying(); }
    };
    bool saw = false;
    auto* root = new TComponent(nullptr);
    (new TProbe(root))->SawDestroying = &saw;
    delete root;
    EXPECT_TRUE(saw);
}

TEST(Strings, EditOperationsAndText) {
    TStringList list{"one", "two"};
    list.Insert(1, "x");
    list.Put(0, "ONE");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"ONE", "x", "two"}));
    EXPECT_EQ(list.IndexOf("TWO"), 2);
    EXPECT_EQ(list.Text(), "ONE\r\nx\r\ntwo\r\n");
    list.SetText("a=1\nb=2\r\n\r\nc");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a=1", "b=2", "", "c"}));
    EXPECT_EQ(list.Values("B"), "2");
    EXPECT_EQ(list.Names(0), "a");
    EXPECT_THROW(list.Delete(4), EStringListError);
    EXPECT_THROW(list.Insert(-1, "z"), EStringListError);
}

TEST(Strings, DescendantsOverrideTheEditOperations) {
    // Every operation built on the edit operations must go through the override.
    struct TUpperList : TStringList {
        void Insert(int index, const std::string& s) override {
            TStringList::Insert(index, UpperCase(s));
        }
    };
    TUpperList list;
    list.Add("a");
    list.SetText("b\nc");
    TStringList other{"d"};
    list.AddStrings(other);
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"B", "C", "D"}));
}

TEST(Persistent, AssignCopiesEveryPublishedPropertyOfTheSameClass) {
    TComponent root(nullptr);
    auto* a = new TWidget(&root);
    auto* b = new TWidget(&root);
    a->SetCount(7);
    a->SetCaption("Hi");
    a->Font()->SetSize(12);
    a->Lines()->Add("line");
    a->Entries()->AddItem()->SetKey("k");
    a->SetShades({test::TShade::shDark});
    b->Assign(*a);
    EXPECT_EQ(b->Count(), 7);
    EXPECT_EQ(b->Caption(), "Hi");
    EXPECT_EQ(b->Font()->Size(), 12);
    EXPECT_EQ(b->Lines()->ToVector(), a->Lines()->ToVector());
    ASSERT_EQ(b->Entries()->Count(), 1);
    EXPECT_EQ(b->Entries()->Items(0)->Key(), "k");
    EXPECT_TRUE(b->Shades().Contains(test::TShade::shDark));
    TComponent plain(nullptr);
    EXPECT_THROW(plain.Assign(*a), EConvertError);
}

TEST(ClassInfo, KindsFollowTheGetterTypes) {
    const TClassInfo& c = TWidget::StaticClass();
    const std::pair<const char*, TPropKind> expected[] = {
        {"Tag", TPropKind::Integer},       {"Count", TPropKind::Integer},
        {"Enabled", TPropKind::Boolean},   {"Caption", TPropKind::String},
        {"Ratio", TPropKind::Float},       {"Stamp", TPropKind::DateTime},
        {"Shade", TPropKind::Enumeration}, {"Shades", TPropKind::Set},
        {"Buddy", TPropKind::Component},   {"Font", TPropKind::Persistent},
        {"Lines", TPropKind::StringList},  {"Entries", TPropKind::Collection},
        {"Data", TPropKind::Binary},
    };
    for (const auto& [name, kind] : expected) {
        const TPropInfo* p = c.FindProperty(name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->Kind, kind) << name;
    }
    EXPECT_EQ(c.FindProperty("small")->Max, 255);
    EXPECT_EQ(&c.FindProperty("Buddy")->ClassOf(), &TWidget::StaticClass());
    EXPECT_TRUE(c.InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(c));
    EXPECT_EQ(c.AllProperties().front()->Name, "Tag"); // inherited ones first
}
