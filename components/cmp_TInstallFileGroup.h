// File groups: named file containers that divide a product into parts the user can choose, such
// as the program files, the help files or the samples. A group's files take its directory and go
// into its archive; groups can hold further groups.
//
// A group may include a folder of the author's machine instead of naming its files one by one
// (IncludeFolder). When the author tool stamps the project, ExpandFolder turns the folder into
// the group's install files and, for its subfolders, into groups of their own that mirror the
// tree: the stamped project names every file, and the folder include is gone from it.
#pragma once

#include "components/cmp_TFileRelated.h"

namespace bw {

class TInstallFileGroup : public TFileContainer {
public:
    RTL_DECLARE_CLASS()
    // Named "Group #<n>" after its container's file containers, "Unnamed File Group" without one.
    explicit TInstallFileGroup(rtl::TComponent* owner);

    // Published: everything of TFileContainer, and the folder include:
    // The folder whose files the group takes (relative to the project's folder); empty: none.
    const std::string& IncludeFolder() const { return FIncludeFolder; }
    void SetIncludeFolder(const std::string& v) { FIncludeFolder = v; }
    // Wildcards ("*", "?"; ";" between them) a file name must match; empty: every file.
    const std::string& IncludeMasks() const { return FIncludeMasks; }
    void SetIncludeMasks(const std::string& v) { FIncludeMasks = v; }
    // Wildcards of what is left out: a mask without a backslash is matched against the name of
    // every file and folder, one with a backslash against the path below IncludeFolder.
    const std::string& ExcludeMasks() const { return FExcludeMasks; }
    void SetExcludeMasks(const std::string& v) { FExcludeMasks = v; }
    // Subfolders are included too, each as a group inside its parent's.
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool v) { FRecursive = v; }

    // Operations, in slot order after those of TFileContainer.
    // Destroys each file whose source file does not exist (an authoring operation).
    virtual void RemoveMissingFiles();
    // Expands the folder include (an authoring operation, outside loading): the files of the
    // folder, sorted by name, become install files of this group (made as the project reader
    // makes them: nothing is derived from their names; a file the group names already is left
    // to the author's settings), and with Recursive each
    // subfolder that holds an included file becomes a group inside it, named after the folder,
    // with the folder's name as its DestDir and without a choice of its own. The components are
    // owned by the group's owner and named <group>_<n>, n counting up in the order they are
    // made. Afterwards IncludeFolder is empty. A missing folder fails with IEFileContainer.
    void ExpandFolder();

    void ApplyDesignDefaults() override;

private:
    void ExpandInto(TInstallFileGroup& group, const std::string& folder,
                    const std::string& relative, int& counter);

    std::string FIncludeFolder;
    std::string FIncludeMasks;
    std::string FExcludeMasks;
    bool FRecursive = true;
};

// Whether Name matches Mask, a wildcard with "*" (any run of characters) and "?" (one
// character), without regard to case.
bool MatchesWildcard(const std::string& name, const std::string& mask);

} // namespace bw
