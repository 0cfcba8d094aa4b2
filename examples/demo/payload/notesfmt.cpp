// notesfmt.dll: the text functions of Quillmore Notes, in a library of its own so that the
// installation carries a program and the DLL it loads.
#define NOTESFMT_BUILD
#include "notesfmt.h"

#include <cwchar>
#include <cwctype>

namespace {
HMODULE Module;
wchar_t Version[32];
} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        Module = instance;
    return TRUE;
}

void WINAPI NotesCount(const wchar_t* text, int* lines, int* words) {
    *lines = *text ? 1 : 0;
    *words = 0;
    bool inWord = false;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\n' && p[1])
            ++*lines;
        const bool letter = !std::iswspace(*p);
        if (letter && !inWord)
            ++*words;
        inWord = letter;
    }
}

const wchar_t* WINAPI NotesFormatVersion() {
    if (!Version[0]) {
        HRSRC found = FindResourceW(Module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
        const auto* data =
            found ? static_cast<const BYTE*>(LockResource(LoadResource(Module, found))) : nullptr;
        // VS_VERSIONINFO: a 6-byte header, the key L"VS_VERSION_INFO" and padding to 4 bytes.
        const auto* info = data ? reinterpret_cast<const VS_FIXEDFILEINFO*>(data + 40) : nullptr;
        if (info && info->dwSignature == 0xFEEF04BD)
            std::swprintf(Version, 32, L"%u.%u", HIWORD(info->dwFileVersionMS),
                          LOWORD(info->dwFileVersionMS));
        else
            std::wcscpy(Version, L"?");
    }
    return Version;
}
