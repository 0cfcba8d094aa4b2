// Removing a product by its uninstall log: ActiveX servers unregistered first, then every listed
// file and shortcut deleted (a shared DLL only when its "SharedDLLs" count reaches 0), the
// registry values the installation wrote removed with the keys they leave empty, and the folders
// that held the files removed when empty. What has been removed is taken out of the log as it
// goes; what fails stays in the log and is reported.
#pragma once
#include "uninstaller/UninstallLog.h"

#include <functional>
#include <string>
#include <vector>

namespace bw {

struct TRemovalReport {
    std::vector<std::string> Failures; // what is left and should be retried
    std::vector<std::string> Warnings; // what went wrong but is removed all the same
    std::vector<std::string> FilesAtRestart;
};

// Told before each step: a text naming what is being removed, the steps done, and their total.
using TProgressEvent = std::function<void(const std::string& what, int done, int total)>;

TRemovalReport RemoveProduct(const TUninstallLog& log, const TProgressEvent& progress);

} // namespace bw
