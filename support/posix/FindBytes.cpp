/*
 * Searches a byte buffer for a byte sequence through the C library's memmem.
 */
#include "support/FindBytes.h"

#include <string.h>

namespace velmo::etc {

// Points at the first match inside bytes, or is null where none occurs.
const char* findBytes(const char* bytes, std::size_t size, const char* needle, std::size_t length) {
    return static_cast<const char*>(::memmem(bytes, size, needle, length));
}

}  // namespace velmo::etc
