#include "tests/platform/picture/PeakMemory.h"

#include <windows.h>
// After windows.h, which it needs; version 2 takes the function from kernel32.
#define PSAPI_VERSION 2
#include <psapi.h>

namespace testmem {

long peakKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace testmem
