// An install program for the loading program's test: it writes how it was started to the file
// named by BW_PROBE_REPORT (UTF-8, one "key: value" a line: each argument, the working directory,
// its own path, the files beside it and their last-write times as local times) and ends with the
// exit code that the file "exitcode.txt" beside it holds, so that the test also sees that this
// pre-setup file was unpacked with it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

std::wstring Directory(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\'));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t buffer[32768];
    std::string report;
    for (int i = 1; i < argc; ++i)
        report += "arg: " + Utf8(argv[i]) + "\n";
    GetCurrentDirectoryW(32768, buffer);
    report += "cwd: " + Utf8(buffer) + "\n";
    GetModuleFileNameW(nullptr, buffer, 32768);
    const std::wstring dir = Directory(buffer);
    report += "exe: " + Utf8(buffer) + "\n";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            FILETIME local;
            SYSTEMTIME t;
            FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
            FileTimeToSystemTime(&local, &t);
            char date[32];
            std::snprintf(date, sizeof date, " %04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth,
                          t.wDay, t.wHour, t.wMinute, t.wSecond);
            report += "file: " + Utf8(found.cFileName) + "\n";
            report += "date: " + Utf8(found.cFileName) + date + "\n";
        }
    FindClose(search);

    int code = 255;
    if (FILE* f = _wfopen((dir + L"\\exitcode.txt").c_str(), L"r")) {
        if (std::fscanf(f, "%d", &code) != 1)
            code = 254;
        std::fclose(f);
    }
    const DWORD n = GetEnvironmentVariableW(L"BW_PROBE_REPORT", buffer, 32768);
    if (n == 0 || n >= 32768)
        return 253;
    if (FILE* f = _wfopen(buffer, L"wb")) {
        std::fwrite(report.data(), 1, report.size(), f);
        std::fclose(f);
    }
    return code;
}
