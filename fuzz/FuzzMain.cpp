// One libFuzzer harness: Q2_FUZZ_ENTRY names the entry it runs.
#include "fuzz/entries/Entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    q2fuzz::Q2_FUZZ_ENTRY(data, size);
    return 0;
}
