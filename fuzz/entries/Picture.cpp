// Picture decoding over fuzzed bytes, through the picture formats' registry.
#include <string>
#include <vector>

#include "fuzz/entries/Entries.h"
#include "platform/picture/Pictures.h"

namespace q2fuzz {

void picture(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    struct Buffer : plat::pictures::Target {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        uint32_t* rows(int w, int h, bool, size_t& stride) override {
            if (w <= 0 || h <= 0) return nullptr;
            pixels.assign(size_t(w) * size_t(h), 0);
            width = w;
            height = h;
            stride = size_t(w);
            return pixels.data();
        }
    } buffer;
    if (!plat::pictures::decode(bytes, buffer) || buffer.pixels.empty()) return;
    // Read back the corners: the decoded buffer is as large as it says.
    volatile uint32_t corners = buffer.pixels.front() ^ buffer.pixels.back();
    (void)corners;
}

}  // namespace q2fuzz
