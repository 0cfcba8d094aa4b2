// What the install component tests share: the program-wide objects and a form to own the
// components, a stand-in for each registered type, and an engine whose command line the test
// gives.
#pragma once

#include "components/cmp_TFileRelated.h"
#include "engine/cmp_TInstall.h"

#include <gtest/gtest.h>

namespace test {

// An install file as the helper tree sees it.
class TTestFile : public bw::TFileRelated {
public:
    RTL_DECLARE_CLASS()
    using TFileRelated::TFileRelated;
    int RegisteredType() const override { return bw::rtInstallFile; }
    void Install() override;
    std::vector<std::string>* Log = nullptr; // records each install step
};

// Named as the database engine's installer, which always goes first.
class TInstallBDE : public TTestFile {
public:
    RTL_DECLARE_CLASS()
    using TTestFile::TTestFile;
};

// A registry key as the helper tree sees it.
class TTestRegistry : public bw::TInstallObject {
public:
    RTL_DECLARE_CLASS()
    explicit TTestRegistry(rtl::TComponent* owner) : TInstallObject(owner) { FInstallable = true; }
    int RegisteredType() const override { return bw::rtRegistry; }
    void SetOrder(int v) { FOrder = v; }
};

// A dialog: records the messages it hears as "code" or "code:text".
class TTestDialog : public bw::TInstallObject {
public:
    RTL_DECLARE_CLASS()
    using TInstallObject::TInstallObject;
    int RegisteredType() const override { return bw::rtDialog; }
    void HandleInstallMessage(bw::TInstallContainer* sender, int code,
                              rtl::TPersistent* po) override;
    std::vector<std::string> Heard;
};

// The engine, reading the arguments the test gives instead of the process's.
class TTestInstall : public bw::TInstall {
public:
    using TInstall::TInstall;
    void ParseCommandLine() override { ParseArguments(Args); }
    std::vector<std::string> Args;
};

void RegisterTestInstallClasses();

// The program's objects and a form that owns the components of one test.
class InstallTest : public ::testing::Test {
protected:
    template <class T>
    T* Make(const std::string& name, bw::TInstallContainer* container = nullptr) {
        auto* c = new T(Form.get());
        c->SetName(name);
        if constexpr (std::is_base_of_v<bw::TInstallObject, T>)
            if (container)
                c->SetContainer(container);
        return c;
    }
    // The names of Container's helpers in list order, each with its Order.
    static std::string HelperNames(const bw::TInstallContainer& container);

    bw::TInstallProgram Program;
    std::unique_ptr<forms::TForm> Form = std::make_unique<forms::TForm>(nullptr);
};

} // namespace test
