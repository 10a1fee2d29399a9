#pragma once
// The fuzzing entry points. Each takes one input, runs it through a part of the game the way
// the game drives that part, and returns. Only the errors the code is designed to raise
// (plat::Error) are caught; anything else that escapes, a crash, a hang or a memory bomb is
// a finding. The libFuzzer harnesses (fuzz/FuzzMain.cpp) and the regression replay in the
// unit tests (tests/fuzz) call the same functions.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace q2fuzz {

using Entry = void (*)(const uint8_t* data, size_t size);

// The text engine: a header of grid size and options, then the event script.
void script(const uint8_t* data, size_t size);
// Both layout passes over one layout file, with loop data read from after its first NUL.
void layout(const uint8_t* data, size_t size);
// The colour parser and the channel operations.
void color(const uint8_t* data, size_t size);
// The asset manifest reader.
void manifest(const uint8_t* data, size_t size);
// Picture decoding.
void picture(const uint8_t* data, size_t size);

// The entry of a harness by its name ("script", "layout", ...); null for an unknown name.
Entry entryNamed(std::string_view name);

}  // namespace q2fuzz
