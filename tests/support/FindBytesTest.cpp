// The byte search layouts replace placeholders with.
#include <gtest/gtest.h>

#include <string>

#include "support/FindBytes.h"

namespace {

// Where the needle stands in the text, as an index; npos for nowhere.
std::size_t at(const std::string& text, const std::string& needle) {
    const char* hit = velmo::etc::findBytes(text.data(), text.size(), needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(hit - text.data()) : std::string::npos;
}

}  // namespace

TEST(FindBytes, FindsTheFirstPlaceAsFindDoes) {
    const struct {
        std::string text, needle;
    } cases[] = {
        {"", ""},
        {"abc", ""},
        {"", "a"},
        {"${name}", "${name}"},
        {"x${name}", "${name}"},
        {"${nam${name}${name}", "${name}"},
        {"${nam", "${name}"},
        {"aaaaab", "aab"},
        {std::string("a\0b\0c\0", 6), std::string("b\0c", 3)},
        {"abcabd", "abd"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.text, c.needle), c.text.find(c.needle)) << c.text;
}
