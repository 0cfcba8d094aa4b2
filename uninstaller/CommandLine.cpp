#include "uninstaller/CommandLine.h"

#include "common/routines_API.h"
#include "uninstaller/FileRemoval.h"

#include <cwctype>

namespace bw {

namespace {

std::wstring Trim(const std::wstring& s) {
    const auto first = s.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
}

bool IsQuietSwitch(const std::wstring& token) {
    return token.size() == 2 && (token[0] == L'/' || token[0] == L'-') &&
           std::towupper(token[1]) == L'S';
}

// The length of the program's path at the start of CommandLine (with its quotes).
std::size_t ProgramLength(const std::wstring& commandLine, const std::wstring& modulePath) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const auto close = commandLine.find(L'"', 1);
        return close == std::wstring::npos ? commandLine.size() : close + 1;
    }
    const std::string module = Narrow(modulePath);
    for (std::size_t i = 0; i <= commandLine.size(); ++i) {
        if (i < commandLine.size() && commandLine[i] != L' ')
            continue;
        const std::string candidate = Narrow(commandLine.substr(0, i));
        if (SamePath(candidate, module) || SamePath(candidate + ".exe", module))
            return i;
    }
    return std::min(commandLine.find(L' '), commandLine.size());
}

} // namespace

TCommandLine ParseCommandLine(const std::wstring& commandLine, const std::wstring& modulePath) {
    TCommandLine result;
    std::wstring rest = Trim(commandLine.substr(ProgramLength(commandLine, modulePath)));

    const std::wstring cleanup = L"/CLEANUP:";
    if (rest.compare(0, cleanup.size(), cleanup) == 0) {
        const auto space = rest.find(L' ');
        result.Cleanup = true;
        result.WaitHandle = static_cast<std::uintptr_t>(std::wcstoull(
            rest.substr(cleanup.size(), space - cleanup.size()).c_str(), nullptr, 10));
        std::wstring path = space == std::wstring::npos ? L"" : Trim(rest.substr(space));
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        result.OriginalPath = Narrow(path);
        return result;
    }

    const auto firstSpace = rest.find(L' ');
    const auto lastSpace = rest.rfind(L' ');
    if (IsQuietSwitch(rest.substr(0, firstSpace))) {
        result.Quiet = true;
        rest = firstSpace == std::wstring::npos ? L"" : Trim(rest.substr(firstSpace));
    } else if (lastSpace != std::wstring::npos && IsQuietSwitch(rest.substr(lastSpace + 1))) {
        result.Quiet = true;
        rest = Trim(rest.substr(0, lastSpace));
    }
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"')
        rest = rest.substr(1, rest.size() - 2);
    result.ProductName = Narrow(rest);
    return result;
}

std::string ProgramOfCommand(const std::string& command, const std::string& arguments) {
    if (!command.empty() && command[0] == '"') {
        const auto close = command.find('"', 1);
        return command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    const std::string tail = " " + arguments;
    if (command.size() > tail.size() &&
        command.compare(command.size() - tail.size(), tail.size(), tail) == 0)
        return command.substr(0, command.size() - tail.size());
    return command.substr(0, command.find(' '));
}

} // namespace bw
