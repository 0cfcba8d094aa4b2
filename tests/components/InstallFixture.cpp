#include "tests/components/InstallFixture.h"

#include "paths/cmp_TPathSpecifier.h"

namespace test {

using namespace rtl;

TClassInfo& TTestFile::StaticClass() {
    static TClassInfo info =
        DefineClass<TTestFile>("TTestFile", TFileRelated::StaticClass(), [](auto&) {});
    return info;
}

void TTestFile::Install() {
    TFileRelated::Install();
    if (Log)
        Log->push_back(Name());
}

TClassInfo& TInstallBDE::StaticClass() {
    static TClassInfo info =
        DefineClass<TInstallBDE>("TInstallBDE", TTestFile::StaticClass(), [](auto&) {});
    return info;
}

TClassInfo& TTestRegistry::StaticClass() {
    static TClassInfo info =
        DefineClass<TTestRegistry>("TTestRegistry", TInstallObject::StaticClass(), [](auto&) {});
    return info;
}

TClassInfo& TTestDialog::StaticClass() {
    static TClassInfo info =
        DefineClass<TTestDialog>("TTestDialog", TInstallObject::StaticClass(), [](auto&) {});
    return info;
}

void TTestDialog::HandleInstallMessage(bw::TInstallContainer*, int code, TPersistent* po) {
    const auto* message = dynamic_cast<bw::TMessageParameter*>(po);
    Heard.push_back(std::to_string(code) + (message ? ":" + message->Text : std::string()));
}

void RegisterTestInstallClasses() {
    forms::RegisterFormClasses();
    bw::RegisterComponentClasses();
    bw::RegisterPathSpecifierClasses();
    bw::RegisterEngineClasses();
    RegisterClassInfo(TTestFile::StaticClass());
    RegisterClassInfo(TTestRegistry::StaticClass());
    RegisterClassInfo(TTestDialog::StaticClass());
}

std::string InstallTest::HelperNames(const bw::TInstallContainer& container) {
    std::string names;
    for (int i = 0; i < container.HelperCount(); ++i)
        names += (i ? " " : "") + container.Helpers(i)->Name() + "=" +
                 std::to_string(container.Helpers(i)->Order());
    return names;
}

} // namespace test
