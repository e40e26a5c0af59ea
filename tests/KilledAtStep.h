// Ending a writer at a chosen step, as a kill there would: the work runs in a
// forked child that raises SIGKILL when the writer reaches the step.
//   ASSERT_TRUE(KilledAtStep("deck written", [&] { SavePptFile(p, path); }));
#pragma once

#include "platform/win32/WriterSteps.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline const char*& StepToKillAt()
{
    static const char* step = "";
    return step;
}

inline void KillAtChosenStep(const char* step)
{
    if (std::strcmp(step, StepToKillAt()) == 0)
        raise(SIGKILL);
}

// Runs body in a forked child killed at the step; true when the child
// ended that way. The child's id in *child, when given.
inline bool KilledAtStep(const char* step, const std::function<void()>& body, pid_t* child = nullptr)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        StepToKillAt() = step;
        SetWriterStepHook(KillAtChosenStep);
        body();
        _exit(0);
    }
    if (child)
        *child = pid;
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
