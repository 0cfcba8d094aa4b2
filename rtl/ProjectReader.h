// Restoring components from a project tree: the reader creates each object by its registered
// class, sets its properties through their setters while the object is in the loading state,
// resolves references to components once the whole tree is read, and then runs every
// component's Loaded step in creation order. Any error names the file, line and column, and the
// class and property concerned; components created before the error are destroyed again.
#pragma once

#include "rtl/Classes.h"
#include "rtl/ProjectTree.h"

#include <memory>

namespace rtl {

struct TReadOptions {
    std::string FileName = "project"; // names the source in error messages
    bool CallLoaded = true;           // false: restore only (the author tool's check)
    bool Designing = false;           // restore in design mode
};

// Restores Tree into Root, an existing component whose class must be the class the tree's root
// names. Components of the tree are owned by Root.
void ReadProject(const TObjectNode& tree, TComponent& root, const TReadOptions& options);

// Creates the root from the class the tree names, then restores the tree into it.
std::unique_ptr<TComponent> ReadProject(const TObjectNode& tree, const TReadOptions& options);

// Parses and restores a project text.
std::unique_ptr<TComponent> ReadProjectText(std::string_view text, const TReadOptions& options);

// Makes the relative file and folder names of a project (string properties marked pfPath, in the
// root, its components, their sub-objects and collection items) absolute by putting Folder, which
// ends with a backslash, before them. Names with a drive, a leading slash or backslash, or a
// leading "%" (a folder of the user's machine, expanded at install time) stay as written.
void ResolvePathProperties(TComponent& root, const std::string& folder);

} // namespace rtl
