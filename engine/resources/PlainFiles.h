// Plain files as the engine tests and writes them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// Writes the bytes under a passing name of this writer's own beside the
// path, then puts the file in place, so that the path holds either the
// whole new file or what it held before, whoever else writes it at once.
// What writers of the path that no longer run left half-written is removed.
// The file gets the mode (less the umask). Returns whether the file was put
// in place.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, mode_t mode = 0666);

// Removes, in folder (ending in a separator), what writers of any name that
// isName accepts left half-written and no longer run: for a writer killed
// while another put the same file in place, no later write of that name
// comes to remove it.
void RemoveDeadWritersPassingFiles(const std::string& folder, const std::function<bool(const std::string&)>& isName);

// Whether the path names an existing regular file (through links): not a
// folder, and not a pipe or device that a read would hang on or never end.
bool IsFile(const std::string& path);

// Whether both paths name one existing file (the same device and inode),
// through links and however each is spelt.
bool IsSameFile(const std::string& one, const std::string& other);
