// The user's system folders, read from the registry with fixed fall-backs, and the expansion of
// "%"-meta-variables into directories. Every folder comes without a trailing backslash.
#pragma once

#include <string>
#include <string_view>

namespace bw {

class TInstallObject;

// HKEY_CURRENT_USER "...\Explorer\Shell Folders" values; without them the Windows directory
// followed by "Startmen", "Desktop" or "Startup", and Programs under the Start menu.
std::string GetStartMenuDir();
std::string GetProgramsMenuDir();
std::string GetDesktopDir();
std::string GetStartupDir();
// HKEY_LOCAL_MACHINE "...\CurrentVersion" values; without them "Program Files" and
// "Program Files\Common Files" on the drive of the current directory.
std::string GetProgramFilesDir();
std::string GetCommonFilesDir();

// Text with each "%" and letter replaced: a (Component's directory), b (Programs menu),
// c (its container's directory), d (desktop), f (common files), i (the engine's directory),
// m (Start menu), p (program files), s (system), w (Windows), % (a "%"). Any other pair and a
// final "%" are dropped. Component may be none when Text needs neither %a nor %c.
std::string ExpandMetaVariables(std::string_view text, TInstallObject* component);

} // namespace bw
