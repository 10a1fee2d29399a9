/*
 * Combines formats one property at a time, and builds the fully set format that a new field starts
 * from.
 */
#include "platform/text/TextFormat.h"

namespace plat {

TextFormat::TextFormat(std::optional<String> font_, std::optional<double> size_,
                       std::optional<uint32_t> color_)
    : font(std::move(font_)), size(size_), color(color_) {}

// A property is copied only when the other's optional holds a value, so a property set to false or
// 0 still overrides, and an unset one never clears anything.
void TextFormat::merge(const TextFormat& o) {
    if (o.font) font = o.font;
    if (o.size) size = o.size;
    if (o.color) color = o.color;
    if (o.bold) bold = o.bold;
    if (o.italic) italic = o.italic;
    if (o.underline) underline = o.underline;
    if (o.letterSpacing) letterSpacing = o.letterSpacing;
    if (o.leading) leading = o.leading;
    if (o.leftMargin) leftMargin = o.leftMargin;
    if (o.rightMargin) rightMargin = o.rightMargin;
    if (o.indent) indent = o.indent;
    if (o.align) align = o.align;
}

// Every property gets a value here, so merging any format onto this result leaves nothing unset.
TextFormat TextFormat::fieldDefaults() {
    TextFormat f(u"Times New Roman", 12.0, 0u);
    f.bold = false;
    f.italic = false;
    f.underline = false;
    f.letterSpacing = 0.0;
    f.leading = 0.0;
    f.leftMargin = 0.0;
    f.rightMargin = 0.0;
    f.indent = 0.0;
    f.align = TextFormatAlign::LEFT;
    return f;
}

}  // namespace plat
