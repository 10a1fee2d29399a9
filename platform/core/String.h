#pragma once
// Strings inside the program are UTF-16 (the game counts 16-bit units and code points);
// text is converted at the edges only: files, XML, JSON, printing.
#include <string>
#include <string_view>

namespace plat {

using String = std::u16string;
using StringView = std::u16string_view;

// UTF-8 bytes to UTF-16. A leading byte-order mark is dropped; every invalid or truncated
// sequence (overlong forms, surrogates, values above U+10FFFF) becomes one U+FFFD.
String fromUtf8(std::string_view bytes);

// UTF-16 to UTF-8. A lone surrogate is written as U+FFFD.
std::string toUtf8(StringView text);

// A name (an id, a path, a file's name, an argument) as a message shows it: at most
// kNameInMessage code points, a longer one cut in the middle with a visible "…" so that its
// start and its end (the file's own name) stay; every character that could act on the
// terminal or the line rather than show becomes '?' (the C0 and C1 controls, DEL, the line
// and paragraph separators, and the bidirectional embeddings, overrides and isolates), so the
// message stays one line that reads as written. Invalid UTF-8 becomes U+FFFD. Text from a file
// can be megabytes long: every name in every message goes through this.
constexpr size_t kNameInMessage = 120;
std::string nameForMessage(std::string_view utf8);
String nameForMessage(StringView text);

// A reason after a name (a library's own words, such as a parser's): masked as a name is, and
// not cut.
std::string reasonForMessage(std::string_view utf8);

}  // namespace plat
