// The log of an installation run (-l<file>) and the unattended installation (-q): every step,
// every file installed or skipped and why, every message shown or suppressed, in a plain text
// file; and, unattended, no message box at all.
#include "engine/cmp_TInstall.h"

#include "common/routines_API.h"
#include "components/cmp_TInstallFile.h"

namespace bw {

using namespace rtl;

void TCustomInstall::Log(const std::string& line) {
    if (!HasSwitch(TInstallSwitch::sL) || SwitchValue(TInstallSwitch::sL).empty())
        return;
    if (!FLogFile) {
        FLogFile = _wfopen(Widen(SwitchValue(TInstallSwitch::sL)).c_str(), L"wb");
        if (!FLogFile)
            return; // a log that cannot be written must not stop the installation
    }
    // To the millisecond: where an installation spends its time shows between two lines.
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::fprintf(FLogFile, "%02u:%02u:%02u.%03u %s\r\n", now.wHour, now.wMinute, now.wSecond,
                 now.wMilliseconds, line.c_str());
    std::fflush(FLogFile);
}

namespace {

// The answer of a box that nobody sees: its default button; a box that asks for something the
// user would have to do (insert a disk) is cancelled.
int DefaultAnswer(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return (flags & MB_DEFMASK) == MB_DEFBUTTON2   ? IDNO
               : (flags & MB_DEFMASK) == MB_DEFBUTTON3 ? IDCANCEL
                                                       : IDYES;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

} // namespace

void TCustomInstall::HookMessageBoxes() {
    if (!forms::Application)
        return;
    forms::Application->OnMessageBox = [this](const std::string& text, const std::string&,
                                              UINT flags, int& answer) {
        if (!Quiet()) {
            Log("Message shown: " + OneLine(text));
            return false;
        }
        answer = DefaultAnswer(flags);
        Log("Message suppressed: " + OneLine(text));
        return true;
    };
}

void TCustomInstall::DoInformationEventControl(TInstallContainer* sender, int code,
                                               TPersistent* po) {
    if (auto* file = dynamic_cast<TCustomInstallFile*>(po)) {
        switch (code) {
        case ieFileInstalled:
            if (file->ShouldInstall())
                Log(Format("Installed %s as %s%s", file->FileName(), file->DestinationPath(),
                           file->InUse() ? " (in use: replaced at the next start of Windows)"
                                         : ""));
            break;
        case ieFileNotReplaced:
            Log(Format("Skipped %s: %s is kept by its overwrite rule %s", file->FileName(),
                       file->DestinationPath(),
                       EnumInfo(file->OverwriteMode())
                           .Names[static_cast<std::size_t>(file->OverwriteMode())]));
            break;
        case ieFileSkipped:
            Log(Format("Skipped %s: its OnBeforeInstall event passed it over", file->FileName()));
            break;
        default:
            break;
        }
    }
    TFileContainer::DoInformationEventControl(sender, code, po);
}

} // namespace bw
