// What a load of the engine leaves under the temporary path while it runs:
// its per-load folder, marked with the id of its process, holding the
// core's language data and a link to each page picture made beside the
// folder. A load killed while it converts leaves them all behind; a later
// load finds the process gone and removes them.
#pragma once

#include <string>

// Marks the per-load folder (given with its trailing "/") as this
// process's, unless it is marked so already; false when it cannot be.
bool MarkLoadFolder(const std::string& folder);

// Removes this process's mark from the folder.
void UnmarkLoadFolder(const std::string& folder);

// Makes the picture, an empty file for this account alone, beside the folder
// and linked into the folder under its own name, so that a later load
// knows it for this load's. It is made in the folder first and linked out
// (a link, like an exclusive create, fails on a taken name): a load killed
// at any step leaves nothing that a later load does not find. Where it
// cannot be linked (the folder on another disk, say) it is made unmarked.
// False when the name is taken or nothing can be made.
bool CreateMarkedPicture(const std::string& folder, const std::string& picture);

// Removes the picture's link from the folder.
void UnmarkPicture(const std::string& folder, const std::string& picture);

// Removes, under the temporary path (with its trailing "/"), the folders of
// loads whose process is gone: their language data, the pictures they link
// (the very files, never another file made since under the same name) and
// their links. Another user's folder or a live process's is never touched,
// nor is one that holds anything a load does not make. A folder no load
// marked is left too, unless it is an empty load folder ({GUID}) that has
// not changed for a minute: its load was killed between making the folder
// and marking it, or between taking the mark away and removing the folder.
void RemoveDeadLoadsLeftovers(const std::string& tempPath);
