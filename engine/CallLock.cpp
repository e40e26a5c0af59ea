/*
 * Hands each caller a held lock on one process-wide mutex.
 */
#include "engine/CallLock.h"

std::unique_lock<std::mutex> LockEngineCall()
{
    // Built once, on the first call; every caller locks this same mutex.
    static std::mutex lock;
    return std::unique_lock<std::mutex>(lock);
}
