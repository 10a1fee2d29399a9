#pragma once
// Reads a fuzzer's input: small numbers off the front, then the rest as bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace q2fuzz {

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next byte, 0 once the input is used up.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A number from lo to hi (inclusive) out of the next byte.
    int32_t range(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(byte() % static_cast<uint32_t>(hi - lo + 1));
    }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace q2fuzz
