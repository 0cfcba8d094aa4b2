// What the tests of the wizard's pages and forms share: every class a page's form text or a test
// project names is registered once per suite.
#pragma once

#include "tests/components/InstallFixture.h"
#include "translate/cmp_TTranslator.h"

namespace test {

class PageTest : public InstallTest {
protected:
    static void SetUpTestSuite() {
        forms::RegisterFormClasses();
        bw::translation::RegisterTranslateClasses();
        RegisterTestInstallClasses();
    }
};

} // namespace test
