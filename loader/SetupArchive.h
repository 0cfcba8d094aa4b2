// The loading program's view of setup.1: where the archive lies (a file of its own beside
// setup.exe, or appended to setup.exe and found through the extraction info block at its end),
// and the unpacking of every file it holds into one directory. Portable: no <windows.h>.
#pragma once

#include "rtl/SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw {

// A failure with a complete message for the user, naming the file concerned.
class ELoader : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// Where setup.1 lies: the file Path, from position First to position Last inclusive.
struct TArchiveLocation {
    std::string Path;
    std::int64_t First = 0;
    std::int64_t Last = 0;
    bool SelfExtracting = false; // appended to setup.exe
};

// The last 56 bytes of a self-extracting setup.exe: the length byte 14 and "SELFEXTRACTING",
// then the first and last positions of setup.1 (and of files.1) as signed 32-bit little-endian
// integers at 16 and 20 (24 and 28).
constexpr int ExtractionInfoSize = 56;

// setup.1 appended to SetupExe when SetupExe ends with an extraction info block; otherwise the
// file "setup.1" beside it. Raises ELoader when that file is missing, or when the block names
// positions outside SetupExe.
TArchiveLocation LocateSetupArchive(const std::string& setupExe);

// Unpacks every file of the archive at Location into Dir (which exists), each under the
// file-name part of its stored name, in the archive's order, adding each file's path to Files
// as soon as it is created, so that the caller can remove them also after a failure. Progress is
// told the compressed bytes read so far and their total after every block. A damaged archive
// raises ELoader naming Location.Path; a file that cannot be written raises ELoader naming it.
void UnpackSetupArchive(const TArchiveLocation& location, const std::string& dir,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress,
                        std::vector<std::string>& files);

} // namespace bw
