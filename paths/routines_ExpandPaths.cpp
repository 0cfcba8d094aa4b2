#include "paths/routines_ExpandPaths.h"

#include "common/exceptions_Brackwen.h"
#include "common/routines_API.h"
#include "common/routines_FileSystem.h"
#include "common/routines_Registry.h"
#include "common/routines_Strings.h"
#include "engine/cmp_TInstall.h"

#include <cctype>

namespace bw {

namespace {

const char kShellFolders[] =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCurrentVersion[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A registry value, or the fall-back when it is missing; without a trailing backslash.
std::string Folder(TRootKeys root, const char* key, const char* value,
                   const std::string& fallback) {
    return ExcludeTrailingBackslash(ReadRegString(root, key, value, fallback));
}

std::string CurrentDrive() {
    return ExtractFileDrive(GetCurrentDir());
}

} // namespace

std::string GetStartMenuDir() {
    return Folder(TRootKeys::hkCurrentUser, kShellFolders, "Start Menu",
                  GetWindowsDir() + "\\Startmen");
}

std::string GetProgramsMenuDir() {
    return Folder(TRootKeys::hkCurrentUser, kShellFolders, "Programs",
                  GetStartMenuDir() + "\\Programs");
}

std::string GetDesktopDir() {
    return Folder(TRootKeys::hkCurrentUser, kShellFolders, "Desktop",
                  GetWindowsDir() + "\\Desktop");
}

std::string GetStartupDir() {
    return Folder(TRootKeys::hkCurrentUser, kShellFolders, "Startup",
                  GetWindowsDir() + "\\Startup");
}

std::string GetProgramFilesDir() {
    return Folder(TRootKeys::hkLocalMachine, kCurrentVersion, "ProgramFilesDir",
                  CurrentDrive() + "\\Program Files");
}

std::string GetCommonFilesDir() {
    return Folder(TRootKeys::hkLocalMachine, kCurrentVersion, "CommonFilesDir",
                  CurrentDrive() + "\\Program Files\\Common Files");
}

namespace {

std::string ExpandLetter(char letter, TInstallObject* component) {
    switch (letter) {
    case 'a':
        if (!component)
            throw EAICannotExpandContainerDirMV(
                "Cannot expand the %a meta variable because the component is Nil");
        return component->GetDestPath();
    case 'b':
        return GetProgramsMenuDir();
    case 'c':
        if (!component)
            throw EAICannotExpandContainerDirMV(
                "Cannot expand the %c meta variable because the component is Nil");
        if (!component->Container())
            throw EAICannotExpandContainerDirMV(
                "Cannot expand the %c meta variable because the Container property is Nil");
        return component->Container()->GetDestPath();
    case 'd':
        return GetDesktopDir();
    case 'f':
        return GetCommonFilesDir();
    case 'i':
        if (!InstallProgram().Engine)
            throw EAICannotExpandInstallDirMV(
                "Cannot expand the %i meta variable because there is no TInstall component");
        return InstallProgram().Engine->GetDestPath();
    case 'm':
        return GetStartMenuDir();
    case 'p':
        return GetProgramFilesDir();
    case 's':
        return GetSystemDir();
    case 'w':
        return GetWindowsDir();
    case '%':
        return "%";
    default:
        return {};
    }
}

} // namespace

std::string ExpandMetaVariables(std::string_view text, TInstallObject* component) {
    std::string out;
    bool pending = false;
    for (char c : text) {
        if (!pending && c == '%') {
            pending = true;
        } else if (!pending) {
            out += c;
        } else {
            out += ExcludeTrailingBackslash(ExpandLetter(
                static_cast<char>(std::tolower(static_cast<unsigned char>(c))), component));
            pending = false;
        }
    }
    return out;
}

} // namespace bw
