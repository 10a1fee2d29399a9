#pragma once
// A set of character and paragraph properties, every one optional: a format applied to a
// field changes only the properties it sets.
#include <cstdint>
#include <optional>

#include "platform/core/String.h"

namespace plat {

enum class TextFormatAlign { LEFT, RIGHT, CENTER, JUSTIFY };

struct TextFormat {
    std::optional<String> font;     // a registered font name
    std::optional<double> size;     // pixels
    std::optional<uint32_t> color;  // drawn with the low 24 bits only
    std::optional<bool> bold, italic, underline;
    std::optional<double> letterSpacing;                    // pixels added after every character
    std::optional<double> leading;                          // pixels added between lines
    std::optional<double> leftMargin, rightMargin, indent;  // pixels
    std::optional<TextFormatAlign> align;

    TextFormat() = default;
    TextFormat(std::optional<String> font, std::optional<double> size = std::nullopt,
               std::optional<uint32_t> color = std::nullopt);

    // Copies every property that other sets; leaves the others as they are.
    void merge(const TextFormat& other);

    // The format of a new text field: every property set ("Times New Roman", 12, black, ...).
    static TextFormat fieldDefaults();

    bool operator==(const TextFormat&) const = default;
};

}  // namespace plat
