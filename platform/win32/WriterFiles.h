// The files a writer makes beside a file it puts in place: named
// "<name><mark><pid>-<number><tail>", so that each writer's is its own and
// what a writer that no longer runs left (a process killed while it wrote)
// can be told apart and removed.
#pragma once

#include <string>
#include <sys/types.h>

struct WriterFileNames {
    const char* mark; // after the file's name: "." or ".new-"
    const char* tail; // at the end: ".part" or ""
};

// The file a writer replaces: the path, or the file its chain of symbolic
// links ends at (which need not exist yet). A loop of links gives the path.
std::string WriteTarget(const std::string& path);

// Makes one for path here and now (O_EXCL, never through a link, with the
// mode given): its descriptor, and its name in temp; -1 when none can be
// made.
int CreateWriterFile(const std::string& path, const WriterFileNames& names, mode_t mode, std::string& temp);

// Whether no process has the id any more: the one that left a file of ours
// under a name holding its id was killed, or ended without removing it.
bool ProcessIsGone(pid_t pid);

// The writer of a writer file of any name, and in bareName the name it was
// made for; 0 when the entry is none.
pid_t WriterFileOf(const std::string& entry, const WriterFileNames& names, std::string& bareName);

// Removes those that writers of bareName in folder (empty, or ending in a
// separator) left and that no longer run.
void RemoveDeadWritersFiles(const std::string& folder, const std::string& bareName, const WriterFileNames& names);
