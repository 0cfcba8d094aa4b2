// Writing components as a project tree: the root and every named component it owns, nested
// under the component that holds it, each with the published properties that differ from their
// defaults. Reading the result back restores the same tree.
#pragma once

#include "rtl/Classes.h"
#include "rtl/ProjectTree.h"

namespace rtl {

TObjectNode WriteProject(const TComponent& root);

inline std::string WriteProjectText(const TComponent& root) {
    return FormatProject(WriteProject(root));
}

} // namespace rtl
