// Systems other than Windows have no version API: every file reads as one without a version
// resource, which is what the format stores for such files (an empty FileVersion).
#include "archive/cmp_TVersion.h"

namespace bw {

std::unique_ptr<TVersionData> LoadVersionData(const std::string&) {
    return nullptr;
}

} // namespace bw
