#include "engine/Corvane.h"

#include "engine/CallLock.h"
#include "engine/PageSet.h"

#include <new>

extern "C" int CorvaneSetup(const char* pageRange)
{
    auto call = LockEngineCall();
    try {
        SetPageSet(pageRange);
        return 0;
    } catch (const std::bad_alloc&) {
        // A set that selects no page, never one of pages that were not asked for.
        g_pageRanges.clear();
        g_pageSet = ",";
        return kCorvaneNoWriter;
    }
}
