#include "tests/rtl/TestClasses.h"

namespace test {

using namespace rtl;

const TEnumInfo& EnumInfo(TShade) {
    static const TEnumInfo info{"TShade", {"shLight", "shMedium", "shDark"}};
    return info;
}

TClassInfo& TFont::StaticClass() {
    static TClassInfo info =
        DefineClass<TFont>("TFont", TPersistent::StaticClass(), [](TClassBuilder<TFont>& b) {
            b.Property("FaceName", &TFont::FaceName, &TFont::SetFaceName, "Arial");
            b.Property("Size", &TFont::Size, &TFont::SetSize, 8);
        });
    return info;
}

TClassInfo& TEntry::StaticClass() {
    static TClassInfo info =
        DefineClass<TEntry>("TEntry", TCollectionItem::StaticClass(), [](TClassBuilder<TEntry>& b) {
            b.Property("Key", &TEntry::Key, &TEntry::SetKey, "");
            b.Property("Value", &TEntry::Value, &TEntry::SetValue, 0);
        });
    return info;
}

TClassInfo& TWidget::StaticClass() {
    static TClassInfo info =
        DefineClass<TWidget>("TWidget", TComponent::StaticClass(), [](TClassBuilder<TWidget>& b) {
            b.Property("Count", &TWidget::Count, &TWidget::SetCount, 0);
            b.Property("Small", &TWidget::Small, &TWidget::SetSmall, 0);
            b.Property("Limit", &TWidget::Limit, &TWidget::SetLimit, 10);
            b.Property("Enabled", &TWidget::Enabled, &TWidget::SetEnabled, true);
            b.Property("Caption", &TWidget::Caption, &TWidget::SetCaption, "");
            b.PathProperty("SourceDir", &TWidget::SourceDir, &TWidget::SetSourceDir, "");
            b.Property("Ratio", &TWidget::Ratio, &TWidget::SetRatio, 0.5);
            b.Property("Stamp", &TWidget::Stamp, &TWidget::SetStamp, TDateTime{});
            b.Property("Shade", &TWidget::Shade, &TWidget::SetShade, TShade::shMedium);
            b.Property("Shades", &TWidget::Shades, &TWidget::SetShades, TSet<TShade>{});
            b.Property("Buddy", &TWidget::Buddy, &TWidget::SetBuddy);
            b.Property("Font", &TWidget::Font, nullptr);
            b.Property("Lines", &TWidget::Lines, &TWidget::SetLines);
            b.Property("Entries", &TWidget::Entries, nullptr);
            b.Property("Data", &TWidget::Data, &TWidget::SetData);
        });
    return info;
}

TWidget::TWidget(TComponent* owner) : TComponent(owner) {}

void TWidget::SetLimit(int v) {
    Record(".SetLimit" + std::string(IsLoading() ? " loading" : ""));
    if (v < 0 && !IsLoading())
        throw EConvertError("Limit must not be negative");
    FLimit = v;
}

void TWidget::SetBuddy(TWidget* v) {
    FBuddy = v;
    if (v)
        v->FreeNotification(this);
}

void TWidget::Notification(TComponent* c, TOperation op) {
    if (op == TOperation::opRemove && c == FBuddy)
        FBuddy = nullptr;
    TComponent::Notification(c, op);
}

void TWidget::Loaded() {
    TComponent::Loaded();
    Record(".Loaded" + (FBuddy ? " buddy=" + FBuddy->Name() : std::string()));
}

void TWidget::Record(const std::string& event) const {
    if (const auto* root = dynamic_cast<const TTestRoot*>(Owner()); root && root->Log)
        root->Log->push_back(Name() + event);
}

void TWidget::InsertChild(TComponent* child) {
    if (auto* widget = dynamic_cast<TWidget*>(child))
        widget->FHolder = this;
    else
        TComponent::InsertChild(child);
}

TClassInfo& TTestRoot::StaticClass() {
    static TClassInfo info = DefineClass<TTestRoot>(
        "TTestRoot", TComponent::StaticClass(), [](TClassBuilder<TTestRoot>& b) {
            b.Property("Title", &TTestRoot::Title, &TTestRoot::SetTitle, "");
        });
    return info;
}

void RegisterTestClasses() {
    RegisterClassInfo(TWidget::StaticClass());
    RegisterClassInfo(TTestRoot::StaticClass());
}

} // namespace test
