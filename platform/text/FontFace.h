#pragma once
// One font file's face: the file's bytes, read whole into memory, its FreeType face for
// rasterising and its HarfBuzz face for shaping over those same bytes, and the caches that
// make drawing one character cheap (shaped strings, glyph coverage per pixel size). The file
// is not read again: one changed or cut short on disk while the game runs does not touch the
// face. Private to the text layer; no library type shows here.
//
// Every face of one file is shared: FontFace::open returns the same object for the same file
// (by its identity, whatever path named it) while anyone holds it, so fields and fonts never
// read a file twice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/String.h"

namespace plat {

class FontFace {
  public:
    // The face of an open font file: the one made from that file while anyone holds it, else
    // one made now from its bytes, read whole through the file's bounded read. Null when the
    // bytes cannot be read or are not a scalable font; *error then holds a one-line reason
    // naming the file, or nothing where the file was found to be no font before.
    static std::shared_ptr<FontFace> open(OpenFile& file, std::string* error = nullptr);
    // The same for a file named by its path and read from anywhere (the build's own font
    // files), within Font::kMaxFileBytes; a file that cannot be opened is named too.
    static std::shared_ptr<FontFace> open(const std::string& path, std::string* error = nullptr);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const;
    // The family name the file gives itself ("BIZ UDPMincho"), UTF-8.
    const std::string& familyName() const;
    double unitsPerEm() const;

    // Vertical metrics in font units (ascent and descent both positive, lineGap >= 0).
    struct Metrics {
        double ascent = 0, descent = 0, lineGap = 0;
    };
    const Metrics& metrics() const;

    // One shaped glyph, in font units. cluster is the UTF-16 index of the first unit of the
    // character (or ligature) it belongs to; glyphs come in visual order (left to right).
    struct ShapedGlyph {
        uint32_t glyph = 0;
        uint32_t cluster = 0;
        double advance = 0, xOffset = 0, yOffset = 0;
    };
    // Shapes a run of text (no line breaks in it). The result lives in a cache and stays
    // valid until the next call on this face.
    const std::vector<ShapedGlyph>& shape(StringView text);

    // Coverage of one glyph rasterised at a pixel size (one fixed set of options: no
    // hinting, greyscale anti-aliasing, outlines only), with the pen quarterX / 4 of a pixel
    // right of and quarterY / 4 of a pixel below a whole pixel (0 to 3 each), so that text
    // keeps its spacing at any scale. left/top place the image relative to that whole pixel
    // on the baseline (top is upwards, as FreeType gives it).
    struct GlyphImage {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<uint8_t> coverage;  // width * height, row after row
    };
    std::shared_ptr<const GlyphImage> glyph(uint32_t glyphId, double pixelSize, int quarterX = 0,
                                            int quarterY = 0);

    // The glyph the font maps a code point to, 0 when it lacks one.
    uint32_t glyphFor(char32_t codePoint) const;

  private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Composites one glyph's coverage in a colour over premultiplied ARGB32 pixels, clipped to
// the buffer. (x, y) is the image's top-left pixel.
void blitGlyph(uint32_t* pixels, int stride, int width, int height, const FontFace::GlyphImage& g,
               int x, int y, uint32_t rgb);

}  // namespace plat
