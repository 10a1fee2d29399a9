// Picture decoding over fuzzed bytes.
#include <string>

#include "fuzz/entries/Entries.h"
#include "platform/display/BitmapData.h"

namespace q2fuzz {

void picture(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto bitmap = plat::BitmapData::fromBytes(bytes);
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) return;
    // Read back the corners: the decoded buffer is as large as it says.
    bitmap->getPixel32(0, 0);
    bitmap->getPixel32(bitmap->width() - 1, bitmap->height() - 1);
}

}  // namespace q2fuzz
