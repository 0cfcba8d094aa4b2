// File services over POSIX, for the native build of the portable core.
#include "archive/routines_FileStreams.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

struct TFileStream::THandle {
    int Fd = -1;
};

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, TFileMode mode) {
    const int flags = mode == TFileMode::fmOpenRead        ? O_RDONLY
                      : mode == TFileMode::fmOpenReadWrite ? O_RDWR
                      : mode == TFileMode::fmCreate        ? O_RDWR | O_CREAT | O_TRUNC
                                                           : O_RDWR | O_CREAT | O_EXCL;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto handle = std::make_unique<THandle>();
    handle->Fd = fd;
    return std::unique_ptr<TFileStream>(new TFileStream(path, std::move(handle)));
}

TFileStream::TFileStream(std::string path, std::unique_ptr<THandle> handle)
    : FPath(std::move(path)), FHandle(std::move(handle)) {}

TFileStream::~TFileStream() {
    FlushBuffer();
    ::close(FHandle->Fd);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    FlushBuffer();
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(FHandle->Fd, static_cast<char*>(buffer) + done,
                                 static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::RawWrite(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FHandle->Fd, static_cast<const char*>(buffer) + done,
                                  static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FlushBuffer();
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(FHandle->Fd, static_cast<off_t>(offset), whence);
}

bool TFileStream::Rename(const std::string& path) {
    if (FlushBuffer() != 0 || std::rename(FPath.c_str(), path.c_str()) != 0)
        return false;
    FPath = path;
    return true;
}

bool TFileStream::Truncate() {
    FlushBuffer();
    const off_t here = ::lseek(FHandle->Fd, 0, SEEK_CUR);
    return here >= 0 && ::ftruncate(FHandle->Fd, here) == 0;
}

bool TFileStream::GetDate(rtl::TDateTime& date) const {
    struct stat st {};
    struct tm local {};
    if (::fstat(FHandle->Fd, &st) != 0 || !::localtime_r(&st.st_mtime, &local))
        return false;
    // The range and 2-second steps of a DOS date and time, which the archive stores.
    if (local.tm_year < 80 || local.tm_year > 207)
        return false;
    date = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec / 2 * 2);
    return true;
}

bool TFileStream::SetDate(rtl::TDateTime date) {
    // Bytes written after the time was set would change it again.
    FlushBuffer();
    struct tm local {};
    if (!IsFileDate(date) || !DecodeDateTime(date, local.tm_year, local.tm_mon, local.tm_mday,
                                             local.tm_hour, local.tm_min, local.tm_sec))
        return false;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const time_t t = ::mktime(&local);
    if (t == static_cast<time_t>(-1))
        return false;
    struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    return ::futimens(FHandle->Fd, times) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void ForceDirectories(const std::string& dir) {
    const std::string d = ExcludeTrailingPathDelimiter(dir);
    struct stat st {};
    if (d.empty() || ::stat(d.c_str(), &st) == 0)
        return;
    const std::string parent = ExtractFilePath(d);
    if (!parent.empty() && parent != dir)
        ForceDirectories(parent);
    ::mkdir(d.c_str(), 0755);
}

std::string TempFileName(const std::string& prefix) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = IncludeTrailingPathDelimiter(dir && *dir ? dir : "/tmp") + prefix + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    ::close(fd);
    ::unlink(name.c_str());
    return name;
}

std::string ProgramFileName() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace bw
