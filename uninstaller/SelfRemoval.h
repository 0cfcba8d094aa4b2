// The uninstaller removes its own file and folder after it has ended. A running program cannot
// delete its own file, so it copies itself into the temporary folder and starts the copy with
// "/CLEANUP", which waits for the first process to end, deletes the original and its folder when
// empty. The copy is opened for deletion on close and that handle is inherited by the copy's
// process, so Windows deletes the copy when it ends.
#pragma once
#include <cstdint>
#include <string>

namespace bw {

// Starts the clean-up of the running program's file Self; false when it could not be started.
bool StartSelfRemoval(const std::string& self);

// The clean-up run: waits for Process to end, then removes Original and its folder.
void RunCleanup(std::uintptr_t process, const std::string& original);

} // namespace bw
