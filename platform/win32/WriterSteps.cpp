/*
 * Keeps one process-wide step hook that is swapped atomically; WriterStep calls it when set.
 */
#include "platform/win32/WriterSteps.h"

#include <atomic>

namespace {

std::atomic<WriterStepHook> g_stepHook{nullptr};

} // namespace

WriterStepHook SetWriterStepHook(WriterStepHook hook)
{
    return g_stepHook.exchange(hook);
}

void WriterStep(const char* step)
{
    // One load, so the hook tested is the hook called, even if swapped meanwhile.
    if (WriterStepHook hook = g_stepHook.load())
        hook(step);
}
