// The engine serves one call at a time: the core's settings, the page set,
// the font list and the temporary pictures are process-wide. Every export
// holds this lock for its whole call; a call from another thread waits.
#pragma once

#include <mutex>

std::unique_lock<std::mutex> LockEngineCall();
