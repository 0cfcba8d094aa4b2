#include "archive/routines_FileStreams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw {

std::int64_t TStream::Size() {
    const std::int64_t here = Position();
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return size;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0 || FPosition >= FBytes.size())
        return 0;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(count), FBytes.size() - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return static_cast<std::int64_t>(n);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(count);
    if (FPosition + n > FBytes.size())
        FBytes.resize(FPosition + n);
    std::memcpy(FBytes.data() + FPosition, buffer, n);
    FPosition += n;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                              : origin == TSeekOrigin::soCurrent
                                  ? static_cast<std::int64_t>(FPosition)
                                  : static_cast<std::int64_t>(FBytes.size());
    if (offset < -base)
        return -1;
    FPosition = static_cast<std::size_t>(base + offset);
    return base + offset;
}

void TFileStream::SetWriteBuffer(std::size_t size) {
    FlushBuffer();
    FBufferSize = size;
    FBuffer.clear();
    FBuffer.shrink_to_fit();
    FBuffer.reserve(size);
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    if (FBufferSize == 0)
        return WriteThrough(buffer, count);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::int64_t lost = 0;
    for (std::int64_t done = 0; done < count;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(
            count - done, static_cast<std::int64_t>(FBufferSize - FBuffer.size())));
        FBuffer.insert(FBuffer.end(), bytes + done, bytes + done + n);
        done += static_cast<std::int64_t>(n);
        if (FBuffer.size() == FBufferSize)
            lost += FlushBuffer();
    }
    return std::max<std::int64_t>(0, count - lost);
}

bool TFileStream::Flush() {
    return FlushBuffer() == 0;
}

std::int64_t TFileStream::FlushBuffer() {
    if (FBuffer.empty())
        return 0;
    // Taken out first: WriteThrough asks the position, and a seek flushes.
    std::vector<std::uint8_t> pending;
    pending.swap(FBuffer);
    const auto count = static_cast<std::int64_t>(pending.size());
    const std::int64_t written = WriteThrough(pending.data(), count);
    pending.clear();
    FBuffer.swap(pending);
    return count - written;
}

std::int64_t TFileStream::WriteThrough(const void* buffer, std::int64_t count) {
    if (FCapacity > 0) {
        const std::int64_t room = std::max<std::int64_t>(0, FCapacity - Position());
        count = std::min(count, room);
    }
    return count > 0 ? RawWrite(buffer, count) : 0;
}

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::size_t FileNameStart(const std::string& path) {
    const std::size_t i = path.find_last_of("\\/:");
    return i == std::string::npos ? 0 : i + 1;
}

// Days from 1 March of year 0 (proleptic Gregorian) scheme, after H. Hinnant's civil algorithms.
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// Day 0 of a date-time is 30 December 1899.
constexpr std::int64_t DateTimeEpoch = DaysFromCivil(1899, 12, 30);

} // namespace

std::string ExtractFileName(const std::string& path) {
    return path.substr(FileNameStart(path));
}

std::string ExtractFilePath(const std::string& path) {
    return path.substr(0, FileNameStart(path));
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    return !path.empty() && IsSeparator(path.back()) ? path.substr(0, path.size() - 1) : path;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    return path.empty() || IsSeparator(path.back()) ? path : path + PathDelim;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < FileNameStart(path))
        return path + ext;
    return path.substr(0, dot) + ext;
}

rtl::TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const double days = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        DateTimeEpoch);
    return rtl::TDateTime{days + (hour * 3600 + minute * 60 + second) / 86400.0};
}

bool DecodeDateTime(rtl::TDateTime date, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
    year = month = day = hour = minute = second = 0;
    // Years 1 to 9999.
    if (!std::isfinite(date.Value) || date.Value < -693593.0 || date.Value >= 2958466.0)
        return false;
    const double whole = std::floor(date.Value);
    long seconds = std::lround((date.Value - whole) * 86400.0);
    std::int64_t days = static_cast<std::int64_t>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    CivilFromDays(days + DateTimeEpoch, year, month, day);
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
    return true;
}

bool IsFileDate(rtl::TDateTime date) {
    int year, month, day, hour, minute, second;
    return DecodeDateTime(date, year, month, day, hour, minute, second) && year >= 1601;
}

} // namespace bw
