#include "tests/platform/picture/PeakMemory.h"

#include <sys/resource.h>

namespace testmem {

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

}  // namespace testmem
