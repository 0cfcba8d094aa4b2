// What the system integration tests share: the program-wide objects with a form and an engine to
// own the components of one test, and the stand-in Program Manager (progman_server.exe), started
// for a suite and ended after it, whose log holds every command it executed.
#pragma once

#include "common/routines_API.h"
#include "common/routines_Registry.h"
#include "net/cmp_TNetInstallLocation.h"
#include "system/SystemProgram.h"
#include "tests/components/InstallFixture.h"

#include <string>

namespace test {

// The uninstall log of the test product.
inline const std::string kProduct = "System Test App";
inline const std::string kUninstallKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kProduct;

class SystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    // An engine named Install1 for kProduct, with no uninstall log left from an earlier test.
    void SetUp() override;

    template <class T>
    T* Make(const std::string& name, bw::TInstallContainer* container = nullptr) {
        auto* c = new T(Form.get());
        c->SetName(name);
        if constexpr (std::is_base_of_v<bw::TInstallObject, T>)
            if (container)
                c->SetContainer(container);
        return c;
    }
    template <class T> T* Standard() const { return Program.StandardSpecifiers.Find<T>(); }

    bw::TInstallProgram Program;
    bw::TNetProgram Net;
    bw::TSystemProgram System;
    std::unique_ptr<forms::TForm> Form = std::make_unique<forms::TForm>(nullptr);
    TTestInstall* Engine = nullptr;
};

// The stand-in Program Manager of the test process.
class ProgmanStandIn {
public:
    // Starts the server and waits until it has registered its service.
    static void Start();
    static void Stop();
    // Everything logged so far, and what was logged since Mark (a size of Log()).
    static std::string Log();
    static std::string Since(std::size_t mark) { return Log().substr(mark); }

private:
    static std::string LogPath;
    static PROCESS_INFORMATION Server;
};

// The text a Program Manager receives for Utf8: the system's ANSI code page.
std::string Ansi(const std::string& utf8);

// Runs the tests of Filter in a copy of this program for which Wine reports Version ("win95",
// "nt351", ...), with the environment variable BW_CHILD_VERSION set to it; true when they passed.
bool RunAsWindowsVersion(const std::string& version, const std::string& filter);

} // namespace test
