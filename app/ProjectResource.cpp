#include "app/ProjectResource.h"

#include "rtl/SysUtils.h"
#include "common/routines_API.h"

namespace app {

const wchar_t kProjectResource[] = L"PROJECT";
const wchar_t kTitleResource[] = L"TITLE";

namespace {

const WORD kLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

std::string LastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = buffer ? rtl::Trim(bw::Narrow(buffer)) : std::string();
    LocalFree(buffer);
    return rtl::Format("%s (error %d)", text, static_cast<int>(code));
}

} // namespace

void WriteProjectResources(const std::string& exePath, const std::string& projectText,
                           const std::string& title) {
    HANDLE update = BeginUpdateResourceW(bw::Widen(exePath).c_str(), FALSE);
    if (!update)
        throw rtl::Exception(rtl::Format("Cannot open %s to write the project into it: %s", exePath,
                                         LastErrorText()));
    auto put = [&](const wchar_t* name, const std::string& text) {
        return UpdateResourceW(update, MAKEINTRESOURCEW(10), name, kLanguage,
                               const_cast<char*>(text.data()), static_cast<DWORD>(text.size()));
    };
    std::string failure;
    if (!put(kProjectResource, projectText) || !put(kTitleResource, title)) {
        failure = LastErrorText();
        EndUpdateResourceW(update, TRUE); // discard
    } else if (!EndUpdateResourceW(update, FALSE)) {
        failure = LastErrorText();
    }
    if (!failure.empty())
        throw rtl::Exception(rtl::Format("Cannot write the project into %s: %s", exePath, failure));
}

} // namespace app
