#pragma once
// The most memory the test process has held at once, for checks that a decoder does not
// allocate what a picture announces but the game does not need.

namespace testmem {

// The process's peak resident memory so far, in kilobytes.
long peakKb();

}  // namespace testmem
