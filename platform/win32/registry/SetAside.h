// Keeping a file aside under a numbered name beside it, with a bounded
// number of such copies.
#pragma once

#include <string>

// Keeps the file also as "<path><suffix>", or "<path><suffix>-2", "-3", ...:
// one past the highest number already kept, so no copy is ever written
// over. The file itself stays at its name (the copy is a second link to it,
// or a byte copy where links cannot be made), so whatever ends the process
// meanwhile, the name is never missing. When the numbers run out, the
// copies kept are renumbered from 1 first. Then removes the lowest-numbered
// copies until at most kept remain. Returns whether the copy was kept;
// errno EOVERFLOW when no number was free.
bool SetFileAside(const std::string& path, const std::string& suffix, int kept);
