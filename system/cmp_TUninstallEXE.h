// The uninstaller: an install file that installs the product's uninstaller program
// ("uninstall.exe") and registers it in Windows' list of installed software under the product's
// uninstall key, so that the user can remove the product. The uninstaller finds what to remove in
// the uninstall log under the same key.
#pragma once

#include "components/cmp_TInstallFile.h"

namespace bw {

BW_DECLARE_IEXCEPTION(IEUninstallEXE, IException);

class TUninstallEXE : public TCustomInstallFile {
public:
    RTL_DECLARE_CLASS()
    // Net defaults to True: the uninstaller may travel with the files fetched from the internet.
    explicit TUninstallEXE(rtl::TComponent* owner);

    // The uninstaller is no ActiveX server: ActiveX stays False.
    void SetActiveX(bool v) override;
    // For the author: takes "uninstall.exe" from the toolkit directory when it is there.
    void ApplyDesignDefaults() override;
    // Instead of a "Files" entry: "DisplayName", "UninstallString" ("<path> <product>", unquoted,
    // as the uninstaller reads it), "QuietUninstallString" ("<path> /S <product>"),
    // "DisplayVersion", "Publisher", "InstallLocation" and "EstimatedSize" (DWORD, kilobytes).
    void WriteUninstallLog(const std::string& key) override;
};

} // namespace bw
