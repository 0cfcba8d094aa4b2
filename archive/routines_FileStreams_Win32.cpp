// File services over the wide Win32 API: UTF-8 paths are converted at this boundary.
#include "archive/routines_FileStreams.h"

#include <algorithm>
#include <cstring>

#include <windows.h>

namespace bw {

namespace {

std::wstring Wide(const std::string& s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Utf8(const wchar_t* w, int length) {
    if (length <= 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, length, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, length, s.data(), n, nullptr, nullptr);
    return s;
}

} // namespace

struct TFileStream::THandle {
    HANDLE H = INVALID_HANDLE_VALUE;
};

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, TFileMode mode) {
    DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode == TFileMode::fmOpenRead) {
        // An archive may stay open between extractions: others may still remove or replace it.
        access = GENERIC_READ;
        share |= FILE_SHARE_DELETE;
    } else if (mode == TFileMode::fmCreate || mode == TFileMode::fmCreateNew) {
        access |= DELETE; // for Rename
        share = FILE_SHARE_READ;
        disposition = mode == TFileMode::fmCreate ? CREATE_ALWAYS : CREATE_NEW;
    }
    const HANDLE h = CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    auto handle = std::make_unique<THandle>();
    handle->H = h;
    return std::unique_ptr<TFileStream>(new TFileStream(path, std::move(handle)));
}

TFileStream::TFileStream(std::string path, std::unique_ptr<THandle> handle)
    : FPath(std::move(path)), FHandle(std::move(handle)) {}

TFileStream::~TFileStream() {
    FlushBuffer();
    CloseHandle(FHandle->H);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    FlushBuffer();
    std::int64_t done = 0;
    while (done < count) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 30));
        if (!ReadFile(FHandle->H, static_cast<char*>(buffer) + done, want, &n, nullptr) || n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::RawWrite(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 30));
        if (!WriteFile(FHandle->H, static_cast<const char*>(buffer) + done, want, &n, nullptr) ||
            n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FlushBuffer();
    const DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                         : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                            : FILE_END;
    LARGE_INTEGER distance, result;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(FHandle->H, distance, &result, method))
        return -1;
    return result.QuadPart;
}

bool TFileStream::Truncate() {
    FlushBuffer();
    return SetEndOfFile(FHandle->H) != 0;
}

bool TFileStream::GetDate(rtl::TDateTime& date) const {
    FILETIME written, local;
    WORD dosDate = 0, dosTime = 0;
    if (!GetFileTime(FHandle->H, nullptr, nullptr, &written) ||
        !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToDosDateTime(&local, &dosDate, &dosTime))
        return false;
    date = EncodeDateTime((dosDate >> 9) + 1980, (dosDate >> 5) & 15, dosDate & 31, dosTime >> 11,
                          (dosTime >> 5) & 63, (dosTime & 31) * 2);
    return true;
}

bool TFileStream::SetDate(rtl::TDateTime date) {
    // Bytes written after the time was set would change it again.
    FlushBuffer();
    int year, month, day, hour, minute, second;
    if (!IsFileDate(date))
        return false;
    DecodeDateTime(date, year, month, day, hour, minute, second);
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    FILETIME localTime, written;
    return SystemTimeToFileTime(&local, &localTime) &&
           LocalFileTimeToFileTime(&localTime, &written) &&
           SetFileTime(FHandle->H, nullptr, nullptr, &written);
}

bool TFileStream::Rename(const std::string& path) {
    if (FlushBuffer() != 0)
        return false;
    const std::wstring name = Wide(path);
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, name.data(), bytes);
    if (!SetFileInformationByHandle(FHandle->H, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())))
        return false;
    FPath = path;
    return true;
}

// FileExists and ForceDirectories: the Windows helpers of the common library.

bool RemoveFile(const std::string& path) {
    return DeleteFileW(Wide(path).c_str()) != 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const HANDLE h = CreateFileW(Wide(*paths[i]).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const BOOL got = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (!got)
            return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string TempFileName(const std::string& prefix) {
    wchar_t dir[MAX_PATH + 1], name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, dir) == 0 ||
        GetTempFileNameW(dir, Wide(prefix).c_str(), 0, name) == 0)
        return {};
    DeleteFileW(name);
    return Utf8(name, lstrlenW(name));
}

std::string ProgramFileName() {
    wchar_t name[32768];
    const DWORD n = GetModuleFileNameW(nullptr, name, 32768);
    return Utf8(name, static_cast<int>(n));
}

} // namespace bw
