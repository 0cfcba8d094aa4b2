// A project as the author tool works on it: the text's syntax tree beside the components read
// from it, so that whatever the tool finds in the components it reports at its line and column.
#pragma once

#include "app/MainForm.h"
#include "rtl/ProjectTree.h"

#include <memory>
#include <string>
#include <vector>

namespace bwproject {

// The bytes of the file at Path; rtl::Exception naming it when it cannot be read.
std::string ReadText(const std::string& path);
// The folder of a file, from its full path, with its trailing backslash.
std::string FolderOf(const std::string& path);

struct TProject {
    std::string Path;
    rtl::TObjectNode Tree;
    std::unique_ptr<app::TForm1> Form;

    // The position of the object named Name, or of its property Property when the project
    // writes it; the root's position when there is no such object (it was made by the tool).
    rtl::TSourcePos PosOf(const std::string& name, const std::string& property = {}) const;
};

// Reads the project text at Path as the setup program will (every class, property, value and
// reference; EProjectError on the first fault) and makes its relative paths absolute against
// the project's folder. Nothing of the project runs.
TProject ReadProjectFile(const std::string& path);

// What stamping makes of a project that was read: its folder includes expanded into files and
// groups, and the defaults it left out assigned (AssignProjectDefaults). Fails with
// EProjectError at the group or file concerned.
void Expand(TProject& project);

struct TFinding {
    bool Error; // an error fails the check; a warning is reported only
    rtl::TSourcePos Pos;
    std::string Object; // the component concerned
    std::string Text;
};

// Everything the check reports of a project that was read, in the order of the text: what
// would fail later (a missing source file, an unknown %-variable, two files with one UniqueID,
// no engine, a net distribution without a net location, a folder include without its folder)
// and what would surprise (a project without files). Expands the project as stamping would.
std::vector<TFinding> CheckProject(TProject& project);

} // namespace bwproject
