#pragma once
// Lays out one field's text in one format: paragraphs split at CR, LF and CRLF, shaped per
// paragraph, word-wrapped at the line-break opportunities of libunibreak, with letter
// spacing, margins, indent and leading. Private to the text layer.
//
// Units are the field's pixels at scale 1; the 2-pixel gutter is included in the
// positions. Rendering at another scale rasterises the glyphs at size x scale, so text
// stays crisp wherever the field is drawn.
#include <cstdint>
#include <vector>

#include "platform/core/String.h"
#include "platform/text/FontFace.h"
#include "platform/text/TextFormat.h"

namespace plat {

class TextLayout {
  public:
    static constexpr double kGutter = 2;

    struct Params {
        double size = 12, letterSpacing = 0, leading = 0;
        double leftMargin = 0, rightMargin = 0, indent = 0;
        TextFormatAlign align = TextFormatAlign::LEFT;
        bool wordWrap = false;
        double boxWidth = 100;  // the field's width: wrap width (less gutters and margins)
    };

    struct Glyph {
        uint32_t glyph;
        double x;        // pen position from the line's start
        double xOffset;  // shaping offsets, pixels
        double yOffset;  // upwards
    };
    struct Line {
        size_t glyphBegin = 0, glyphEnd = 0;
        size_t textBegin = 0, textEnd = 0;  // UTF-16 range, line break excluded
        double width = 0;                   // advance of the line, trailing spaces excluded
        double top = 0;                     // of the line box, field pixels
        bool firstOfParagraph = true;
    };

    // face may be null (no font could be loaded): lines are measured with no glyphs.
    void run(FontFace* face, StringView text, const Params& params);

    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }
    int numLines() const { return static_cast<int>(lines_.size()); }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }
    double ascent() const { return ascent_; }
    double lineHeight() const { return ascent_ + descent_; }

    // Where a line starts horizontally in a box of the given width, by the alignment.
    double lineX(const Line& line, double boxWidth) const;

    // Draws the glyphs into premultiplied ARGB32 pixels at a scale (field pixel (x, y) lands
    // on buffer pixel (x * scale, y * scale)), in the low 24 bits of rgb.
    void render(FontFace& face, uint32_t* pixels, int stride, int width, int height, double scale,
                double boxWidth, uint32_t rgb) const;

  private:
    void layoutParagraph(FontFace* face, StringView text, size_t offset, double& top);

    Params params_;
    std::vector<Line> lines_;
    std::vector<Glyph> glyphs_;
    double textWidth_ = 0, textHeight_ = 0;
    double ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

}  // namespace plat
