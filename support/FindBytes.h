#pragma once
// Finding a run of bytes in a longer one, in time linear in their lengths: layouts replace
// placeholders all over long texts, and a text made to slow a naive search must not.
#include <cstddef>

namespace velmo::etc {

// The first place where the needle's `length` bytes stand within the `size` bytes at
// `bytes`, or null. An empty needle stands at the start. On POSIX the C library's memmem; on
// Windows, which has none, a Boyer-Moore search.
const char* findBytes(const char* bytes, std::size_t size, const char* needle, std::size_t length);

}  // namespace velmo::etc
