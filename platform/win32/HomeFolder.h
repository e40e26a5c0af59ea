// The user's home folder, as the program's per-user folders and "~" use it.
#pragma once

#include <string>

// $HOME when it names a full path, else the account's home folder; empty
// when neither is one. A relative HOME would depend on where the program
// was started, so it counts as unset.
std::string HomeFolder();
