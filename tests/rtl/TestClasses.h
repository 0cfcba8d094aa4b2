// Small classes with a property of every kind, for the run-time library's tests.
#pragma once

#include "rtl/ClassBuilder.h"

namespace test {

enum class TShade { shLight, shMedium, shDark };
const rtl::TEnumInfo& EnumInfo(TShade);

class TFont : public rtl::TPersistent {
public:
    RTL_DECLARE_CLASS()
    const std::string& FaceName() const { return FFaceName; }
    void SetFaceName(const std::string& v) { FFaceName = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }

private:
    std::string FFaceName = "Arial";
    int FSize = 8;
};

class TEntry : public rtl::TCollectionItem {
public:
    RTL_DECLARE_CLASS()
    using TCollectionItem::TCollectionItem;
    const std::string& Key() const { return FKey; }
    void SetKey(const std::string& v) { FKey = v; }
    std::int64_t Value() const { return FValue; }
    void SetValue(std::int64_t v) { FValue = v; }

private:
    std::string FKey;
    std::int64_t FValue = 0;
};

// A component with one property of every kind. SetLimit refuses negative values unless loading,
// as the program's setters do; the log records the order of setter calls and Loaded steps.
class TWidget : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    explicit TWidget(rtl::TComponent* owner);

    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    std::uint8_t Small() const { return FSmall; }
    void SetSmall(std::uint8_t v) { FSmall = v; }
    int Limit() const { return FLimit; }
    void SetLimit(int v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v) { FEnabled = v; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    const std::string& SourceDir() const { return FSourceDir; }
    void SetSourceDir(const std::string& v) { FSourceDir = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    rtl::TDateTime Stamp() const { return FStamp; }
    void SetStamp(rtl::TDateTime v) { FStamp = v; }
    TShade Shade() const { return FShade; }
    void SetShade(TShade v) { FShade = v; }
    rtl::TSet<TShade> Shades() const { return FShades; }
    void SetShades(rtl::TSet<TShade> v) { FShades = v; }
    TWidget* Buddy() const { return FBuddy; }
    void SetBuddy(TWidget* v);
    TFont* Font() const { return FFont.get(); }
    rtl::TStrings* Lines() const { return FLines.get(); }
    void SetLines(const rtl::TStrings& v) { FLines->Assign(v); }
    rtl::TItemCollection<TEntry>* Entries() const { return FEntries.get(); }
    const rtl::TBytes& Data() const { return FData; }
    void SetData(const rtl::TBytes& v) { FData = v; }

    void Notification(rtl::TComponent* c, rtl::TOperation op) override;
    void Loaded() override;
    void InsertChild(rtl::TComponent* child) override;
    rtl::TComponent* ParentComponent() const override { return FHolder; }

private:
    void Record(const std::string& event) const;

    int FCount = 0;
    std::uint8_t FSmall = 0;
    int FLimit = 10;
    bool FEnabled = true;
    std::string FCaption;
    std::string FSourceDir;
    double FRatio = 0.5;
    rtl::TDateTime FStamp;
    TShade FShade = TShade::shMedium;
    rtl::TSet<TShade> FShades;
    TWidget* FBuddy = nullptr;
    TWidget* FHolder = nullptr;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    std::unique_ptr<rtl::TStringList> FLines = std::make_unique<rtl::TStringList>();
    std::unique_ptr<rtl::TItemCollection<TEntry>> FEntries =
        std::make_unique<rtl::TItemCollection<TEntry>>();
    rtl::TBytes FData;
};

// The root of test projects.
class TTestRoot : public rtl::TComponent {
public:
    RTL_DECLARE_CLASS()
    using TComponent::TComponent;
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }

    std::vector<std::string>* Log = nullptr; // where its widgets record setter calls and Loaded

private:
    std::string FTitle;
};

// Registers the classes above (idempotent).
void RegisterTestClasses();

} // namespace test
