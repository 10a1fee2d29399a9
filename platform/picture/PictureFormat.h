#pragma once
// What one picture format gives the registry: a signature test, the size its header
// announces, and a decoder writing into a buffer the caller hands it. A format is stateless;
// the registry holds one of each.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::pictures {

// Where a decoder writes: asked once with the picture's size and whether it can hold
// transparency, it gives the first row of an ARGB32 buffer (straight alpha, the machine's byte
// order) and its stride in pixels, or null to give up. It must not throw.
struct Target {
    virtual uint32_t* rows(int width, int height, bool alpha, size_t& stride) = 0;
    virtual ~Target() = default;
};

struct Size {
    int64_t width = 0, height = 0;
};

class PictureFormat {
  public:
    virtual ~PictureFormat() = default;
    // The endings of the file names the format is stored under, lower case with their dot.
    virtual std::vector<std::string_view> extensions() const = 0;
    // Whether the bytes begin with the format's signature.
    virtual bool matches(const std::string& bytes) const = 0;
    // The size the header announces, read without allocating anything for the pixels; none
    // when the bytes are too short or too broken to tell.
    virtual std::optional<Size> announcedSize(const std::string& bytes) const = 0;
    // Decodes into the target, asked only once the announced size fits the budget. False on
    // any fault, or when `stop` (asked between rows, on the decoding thread) answers true.
    virtual bool decode(const std::string& bytes, Target& target,
                        const std::function<bool()>& stop) const = 0;
};

}  // namespace plat::pictures
