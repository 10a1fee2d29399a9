/*
 * Returns a pointer to the first copy of needle inside bytes, found by a Boyer-Moore search, or
 * nullptr if there is none.
 */
#include "support/FindBytes.h"

#include <algorithm>
#include <functional>

namespace velmo::etc {

const char* findBytes(const char* bytes, std::size_t size, const char* needle, std::size_t length) {
    if (length == 0) return bytes;
    const char* end = bytes + size;
    const char* hit =
        std::search(bytes, end, std::boyer_moore_searcher<const char*>(needle, needle + length));
    return hit == end ? nullptr : hit;
}

}  // namespace velmo::etc
