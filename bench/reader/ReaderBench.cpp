// The project reader against itself at two sizes, in one run: a project of many components is read
// (and destroyed) as fast, per component, as a small one. Prints the seconds of each and the ratio
// of the time per component (goal: under 2; a reader that is not linear gives about the ratio of
// the sizes). Not a test: the numbers depend on the machine.
//   usage: bench_reader [--small N] [--large N]   (10000 and 100000 by default)
#include "rtl/ClassBuilder.h"
#include "rtl/ProjectReader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using namespace rtl;
using Clock = std::chrono::steady_clock;

class TBenchRoot : public TComponent {
public:
    RTL_DECLARE_CLASS()
    using TComponent::TComponent;
};

class TBenchItem : public TComponent {
public:
    RTL_DECLARE_CLASS()
    using TComponent::TComponent;
    TBenchItem* Next() const { return FNext; }
    void SetNext(TBenchItem* v) { FNext = v; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }

private:
    TBenchItem* FNext = nullptr;
    std::string FCaption;
};

TClassInfo& TBenchRoot::StaticClass() {
    static TClassInfo info =
        DefineClass<TBenchRoot>("TBenchRoot", TComponent::StaticClass(), [](auto&) {});
    return info;
}

TClassInfo& TBenchItem::StaticClass() {
    static TClassInfo info = DefineClass<TBenchItem>(
        "TBenchItem", TComponent::StaticClass(), [](TClassBuilder<TBenchItem>& b) {
            b.Property("Caption", &TBenchItem::Caption, &TBenchItem::SetCaption, "");
            b.Property("Next", &TBenchItem::Next, &TBenchItem::SetNext);
        });
    return info;
}

// A project of Count items, each referring to the one after it.
std::string Project(int count) {
    std::string text = "object Root: TBenchRoot\n";
    for (int i = 0; i < count; ++i)
        text += "  object Item" + std::to_string(i) + ": TBenchItem\n    Caption = 'item " +
                std::to_string(i) + "'\n    Next = Item" + std::to_string((i + 1) % count) +
                "\n  end\n";
    return text + "end\n";
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds to read a project of Count items, and to destroy what was read.
std::pair<double, double> SecondsToRead(int count) {
    const std::string text = Project(count);
    auto start = Clock::now();
    auto root = ReadProjectText(text, {});
    const double read = Since(start);
    start = Clock::now();
    root.reset();
    return {read, Since(start)};
}

} // namespace

int main(int argc, char** argv) {
    int small = 10000, large = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--small") == 0)
            small = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--large") == 0)
            large = std::atoi(argv[i + 1]);
    }
    RegisterClassInfo(TBenchRoot::StaticClass());
    RegisterClassInfo(TBenchItem::StaticClass());
    const auto [readSmall, freeSmall] = SecondsToRead(small);
    const auto [readLarge, freeLarge] = SecondsToRead(large);
    std::printf("%d components: read %.3f s, destroyed %.3f s\n", small, readSmall, freeSmall);
    std::printf("%d components: read %.3f s, destroyed %.3f s\n", large, readLarge, freeLarge);
    std::printf("per-component ratio: read %.2f, destroyed %.2f\n",
                (readLarge / large) / (readSmall / small),
                (freeLarge / large) / (freeSmall / small));
    return 0;
}
