// Registry removal: single values, and keys only when nothing is left in them.
#pragma once
#include <string>
#include <vector>

#include <windows.h>

namespace bw {

// The names of the values of Key under Root; empty when the key cannot be opened.
std::vector<std::string> ValueNames(HKEY root, const std::string& key);

// Deletes the value Name of Key; ERROR_SUCCESS also when the key or value is already gone.
LONG DeleteRegValue(HKEY root, const std::string& key, const std::string& name);

// Deletes Key when it has no values and no subkeys, then each parent left empty in the same
// way, stopping below the first key that is not empty and below well-known keys ("Software",
// "Software\Microsoft\Windows\CurrentVersion\Uninstall", any first-level key...), which are
// never deleted.
void DeleteEmptyKeys(HKEY root, const std::string& key);

} // namespace bw
