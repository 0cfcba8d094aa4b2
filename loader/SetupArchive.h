// The loading program's view of setup.1: where the archive lies (a file of its own beside
// setup.exe, or appended to setup.exe and found through the extraction info block at its end),
// and the unpacking of every file it holds into one directory. The loader is plain Win32 with
// no C++ run-time library: text lives in fixed buffers, and a failure ends the program (Fail).
#pragma once

#include <cstdint>

namespace bw {

// Wide text of bounded length, built by appending: a path or a message. Paths on Windows are
// shorter than 32768 characters; text beyond the capacity is cut.
class TText {
public:
    static constexpr int Capacity = 32768 + 512;

    TText() { FChars[0] = 0; }
    explicit TText(const wchar_t* s) : TText() { Add(s); }
    TText(const TText&) = delete;
    TText& operator=(const TText&) = delete;

    // Appends Count characters of S, or all of it up to its 0 when Count is -1.
    TText& Add(const wchar_t* s, int count = -1) {
        for (int i = 0; (count < 0 ? s[i] != 0 : i < count) && FLength < Capacity - 1; ++i)
            FChars[FLength++] = s[i];
        FChars[FLength] = 0;
        return *this;
    }
    TText& Add(const TText& s) { return Add(s.FChars, s.FLength); }
    // Cuts the text to its first Length characters.
    void Cut(int length) { FChars[FLength = length] = 0; }
    const wchar_t* Chars() const { return FChars; }
    wchar_t* Chars() { return FChars; } // CreateProcess may write into its command line
    int Length() const { return FLength; }
    // Where the file-name part of the path starts: after its last "\", "/" or ":".
    int FileNameStart() const {
        int i = FLength;
        while (i > 0 && FChars[i - 1] != L'\\' && FChars[i - 1] != L'/' && FChars[i - 1] != L':')
            --i;
        return i;
    }

private:
    wchar_t FChars[Capacity];
    int FLength = 0;
};

// Ends the loading program after a failure: removes what it unpacked and its directory, shows
// Message in a message box titled "Setup" and exits with code 1603.
[[noreturn]] void Fail(const TText& message);

// Where setup.1 lies: the file Path, from position First to position Last inclusive.
struct TArchiveLocation {
    TText Path;
    std::int64_t First = 0;
    std::int64_t Last = 0;
    bool SelfExtracting = false; // appended to setup.exe
};

// The last 56 bytes of a self-extracting setup.exe: the length byte 14 and "SELFEXTRACTING",
// then the first and last positions of setup.1 (and of files.1) as signed 32-bit little-endian
// integers at 16 and 20 (24 and 28).
constexpr int ExtractionInfoSize = 56;

// Finds setup.1 for the program SetupExe: appended to it when it ends with an extraction info
// block, otherwise the file "setup.1" beside it. Fails when that file is missing, or when the
// block names positions outside SetupExe.
void LocateSetupArchive(const TText& setupExe, TArchiveLocation& location);

// Told the compressed bytes read so far and their total after every block.
using TProgress = void (*)(std::int64_t done, std::int64_t total);

// Unpacks every file of the archive at Location into Dir (which exists and is this run's own),
// each under the file-name part of its stored name, with its stored date, in the archive's
// order; Program is set to the path of the first file. Fails naming Location.Path when the
// archive is damaged, and naming the file when one cannot be created or written.
void UnpackSetupArchive(const TArchiveLocation& location, const TText& dir, TProgress progress,
                        TText& program);

} // namespace bw
