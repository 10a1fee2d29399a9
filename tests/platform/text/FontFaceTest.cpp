// The private text engine on its own: faces, shaping, line layout and glyph rasterising.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/text/Font.h"
#include "platform/text/FontFace.h"
#include "platform/text/TextLayout.h"

namespace {

using plat::FontFace;
using plat::TextLayout;

// The static face is opened on the first call only, so every test shares one face; EXPECT_TRUE
// rather than ASSERT_TRUE because gtest's ASSERT macros cannot be used in a function that returns
// a value.
std::shared_ptr<FontFace> mincho() {
    static auto face = FontFace::open(Q2_FONT_MINCHO);  // opened once for all tests
    EXPECT_TRUE(face) << "BIZ UDPMincho is not installed";
    return face;
}

// A second open of the same path must hand back the very object already held, so faces are shared
// per file by FontFace::open itself.
TEST(FontFace, SharesOneFacePerFile) {
    auto a = mincho();
    auto b = FontFace::open(Q2_FONT_MINCHO);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->familyName(), "BIZ UDPMincho");
}

// Each case is a path open must refuse; the error text must name the path and contain the case's
// reason.
TEST(FontFace, RefusesMissingAndNonFontFiles) {
    const std::string junk = std::string(Q2_BINARY_DIR) + "/not-a-font.ttf";
    const std::string empty = std::string(Q2_BINARY_DIR) + "/empty-font.ttf";
    const std::string fifo = std::string(Q2_BINARY_DIR) + "/fifo-font.ttf";
    const std::string huge = std::string(Q2_BINARY_DIR) + "/huge-font.ttf";
    std::ofstream(junk) << "this is not a font";
    std::ofstream{empty};
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // opened without waiting for a writer
    std::ofstream{huge};
    // One byte over the limit, so the size check is the reason given, without writing the bytes.
    std::filesystem::resize_file(huge, plat::Font::kMaxFileBytes + 1);  // sparse
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {{"/nonexistent/dir/none.ttf", "cannot open"},
                          {junk, "is not a font"},
                          {empty, "is not a font"},
                          {"/", "cannot open"},
                          {fifo, "not a regular file"},
                          {huge, "allowed"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(FontFace::open(c.path, &error), nullptr) << c.path;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The same file found to be no font again is not named again.
    std::string again = "not empty";
    // After junk has once been reported, a second failure on it empties the error string rather
    // than leaving the caller's text or naming the file again.
    EXPECT_EQ(FontFace::open(junk, &again), nullptr);
    EXPECT_EQ(again, "");
    ::unlink(fifo.c_str());
    ::unlink(huge.c_str());
}

// A file named with controls that a terminal would act on, and at length, is named cut and
// masked: the reason stays one readable line.
TEST(FontFace, AHostileFileNameIsNamedCutAndMasked) {
    // The directory name carries an escape sequence setting a terminal title, a BEL, a
    // screen-clear sequence, a C1 control in UTF-8 and a right-to-left override; each is expected
    // back as one '?'.
    const std::filesystem::path dir = std::filesystem::path(Q2_BINARY_DIR) /
                                      "font-names\x1b]0;title\x07\x1b[2J\xC2\x9B"
                                      "2J\xE2\x80\xAE";
    // A 250-character name must come back cut in the middle with an ellipsis, keeping its end
    // "yyy.ttf".
    const std::filesystem::path junk = dir / (std::string(250, 'y') + ".ttf");
    std::filesystem::create_directories(dir);
    std::ofstream(junk) << "this is not a font";
    std::string error;
    EXPECT_EQ(FontFace::open(junk.string(), &error), nullptr);
    EXPECT_NE(error.find("is not a font file"), std::string::npos) << error;
    EXPECT_NE(error.find("font-names?]0;title??[2J?2J?"), std::string::npos) << error;
    EXPECT_NE(error.find("y\xE2\x80\xA6y"), std::string::npos) << "cut: " << error;
    EXPECT_NE(error.find("yyy.ttf\" is"), std::string::npos) << error;
    EXPECT_LT(plat::fromUtf8(error).size(), plat::kNameInMessage + 40) << error;
    std::filesystem::remove_all(dir);
}

// The face holds the file's bytes: the file cut short or overwritten with another font on disk
// while the face is in use changes nothing it draws, however many new glyphs it is asked
// for; the file opened again afterwards is another file.
TEST(FontFace, AFontChangedOnDiskKeepsTheBytesItRead) {
    // A private copy of the font, so it can be truncated and overwritten while a face holds it.
    const std::string copy = std::string(Q2_BINARY_DIR) + "/changing-font.ttf";
    std::filesystem::copy_file(Q2_FONT_MINCHO, copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto face = FontFace::open(copy);
    ASSERT_TRUE(face);
    // Rasterised before the file changes, to compare its coverage afterwards.
    const auto before = face->glyph(face->glyphFor(U'\u3042'), 24);
    std::filesystem::resize_file(copy, 0);
    char32_t c = U'\u4E00';
    // Code points U+4E00, U+4E25 and so on up to U+7937, all within the BMP and each drawn for the
    // first time, so their outlines must come from bytes the face already holds.
    for (int i = 0; i < 300; ++i, c += 37) {  // CJK ideographs drawn for the first time
        const plat::String text(1, static_cast<char16_t>(c));
        ASSERT_EQ(face->shape(text).size(), 1u);
        face->glyph(face->shape(text)[0].glyph, 24);
    }
    // Another font now sits at the same path while the old face is still in use.
    std::filesystem::copy_file(Q2_FONT_PEN, copy,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(face->familyName(), "BIZ UDPMincho");
    EXPECT_GT(face->glyph(face->glyphFor(U'\u6587'), 24)->width, 0);
    EXPECT_EQ(face->glyph(face->glyphFor(U'\u3042'), 24)->coverage, before->coverage);
    // Opening the path again must give a new face with the new file's family, not the shared old
    // one.
    auto now = FontFace::open(copy);
    ASSERT_TRUE(now);
    EXPECT_NE(now, face);
    EXPECT_EQ(now->familyName(), "DkgHandwriting");
    std::filesystem::remove(copy);
}

TEST(FontFace, CharacterOutsideTheBmpIsOneGlyph) {
    auto face = mincho();
    // In UTF-16 the ideograph is a surrogate pair at units 1 and 2, so the three glyphs have
    // clusters 0, 1 and 3.
    const plat::String text = u"a\U00020BB7b";  // a, a CJK extension B ideograph, b
    const auto& glyphs = face->shape(text);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].cluster, 1u);
    EXPECT_EQ(glyphs[2].cluster, 3u);
}

TEST(FontFace, MissingCharacterShapesAsGlyphZeroWithItsOwnAdvance) {
    auto face = mincho();
    // glyphFor returns 0 when no mapping exists; the shaped glyph 0 still needs a positive advance
    // so text after it does not overlap.
    const char16_t lacking = u'\uE0FF';  // private use: no font maps it
    ASSERT_EQ(face->glyphFor(lacking), 0u);
    const auto glyphs = face->shape(plat::String(1, lacking));
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].glyph, 0u);
    EXPECT_GT(glyphs[0].advance, 0);
    auto image = face->glyph(0, 24);
    EXPECT_GT(image->width, 0) << "the missing-glyph box has ink";
}

TEST(FontFace, GlyphImagesAreCachedPerSize) {
    auto face = mincho();
    const uint32_t g = face->glyphFor(U'\u3042');
    // Same glyph and size give the same cached image; size 48 gives a separate one, more than half
    // again as wide; a size of 0 or NaN gives an empty image rather than failing.
    auto a = face->glyph(g, 24), b = face->glyph(g, 24), c = face->glyph(g, 48);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_GT(c->width, a->width * 3 / 2);
    EXPECT_EQ(face->glyph(g, 0)->width, 0);
    EXPECT_EQ(face->glyph(g, std::nan(""))->width, 0);
}

TEST(FontFace, AQuarterPixelPenMovesTheInkByAQuarterPixel) {
    auto face = mincho();
    const uint32_t g = face->glyphFor(U'\u76ee');
    // The ink's centre relative to the whole pixel the pen is placed on.
    auto centre = [](const FontFace::GlyphImage& image) {
        double mass = 0, x = 0, y = 0;
        for (int row = 0; row < image.height; ++row)
            for (int col = 0; col < image.width; ++col) {
                const double v = image.coverage[static_cast<size_t>(row) * image.width + col];
                mass += v, x += v * (image.left + col + 0.5), y += v * (row + 0.5 - image.top);
            }
        return std::pair{x / mass, y / mass};
    };
    // Coverage is cut at full where strokes overlap, which a tiny glyph does most.
    for (const auto& [size, tolerance] : {std::pair{3.0, 0.15}, std::pair{24.0, 0.05}}) {
        SCOPED_TRACE(size);
        const auto [x0, y0] = centre(*face->glyph(g, size));
        for (int q = 1; q < 4; ++q) {
            // Offsets are in quarter pixels, so q = 2 should move the ink's centre half a pixel
            // right or down, and only along that axis.
            auto right = face->glyph(g, size, q, 0), down = face->glyph(g, size, 0, q);
            EXPECT_NE(right.get(), face->glyph(g, size).get()) << "kept apart in the cache";
            EXPECT_EQ(right.get(), face->glyph(g, size, q, 0).get());
            EXPECT_NEAR(centre(*right).first - x0, q / 4.0, tolerance) << q;
            EXPECT_NEAR(centre(*right).second, y0, tolerance) << q;
            EXPECT_NEAR(centre(*down).second - y0, q / 4.0, tolerance) << q;
            EXPECT_NEAR(centre(*down).first, x0, tolerance) << q;
        }
    }
}

TEST(TextLayout, LinesBreakAtCrLfAndCrLf) {
    auto face = mincho();
    struct Case {
        plat::String text;
        int lines;
    };
    // Each lone CR or LF breaks a line and CRLF breaks once, so "a\r\rb" is three lines, a
    // trailing CR leaves an empty second line, and empty text is still one line.
    const Case cases[] = {{u"", 1},       {u"a", 1},      {u"a\rb", 2}, {u"a\nb", 2},
                          {u"a\r\nb", 2}, {u"a\r\rb", 3}, {u"a\r", 2}};
    // One line's height is the reference; n lines must take at least about n times it, 0.99
    // allowing for rounding.
    TextLayout one;
    one.run(face.get(), u"a", {24});
    for (const Case& c : cases) {
        TextLayout layout;
        layout.run(face.get(), c.text, {24});
        EXPECT_EQ(layout.numLines(), c.lines) << plat::toUtf8(c.text);
        if (c.lines > 1) {
            EXPECT_GT(layout.textHeight(), one.textHeight() * c.lines * 0.99);
        }
    }
}

TEST(TextLayout, WordWrapKeepsEveryLineWithinTheWidth) {
    auto face = mincho();
    const plat::String texts[] = {
        u"The quick brown fox jumps over the lazy dog again and again",
        u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f\u3051\u3053\u3002\u3055\u3057\u3059",
        u"Averyveryverylongwordthatcannotfitinthewidth"};
    for (const plat::String& text : texts) {
        // Size 20 in a 120-wide box; each line must fit in 116, as 4 of the box width is not
        // available to text.
        TextLayout::Params p{20};
        p.wordWrap = true;
        p.boxWidth = 120;
        TextLayout layout;
        layout.run(face.get(), text, p);
        EXPECT_GT(layout.numLines(), 1) << plat::toUtf8(text);
        // Line lengths must sum to the text's length, so every character, spaces included, lands
        // in exactly one line; the unbroken last text shows a word wider than the box is still
        // split.
        size_t covered = 0;
        for (const auto& line : layout.lines()) {
            EXPECT_LE(line.width, 120 - 4 + 1e-6) << plat::toUtf8(text);
            EXPECT_GT(line.textEnd, line.textBegin);
            covered += line.textEnd - line.textBegin;
        }
        EXPECT_EQ(covered, text.size()) << "no character lost or repeated";
    }
}

TEST(TextLayout, WrapsAtSpacesNotInsideWords) {
    auto face = mincho();
    TextLayout::Params p{20};
    TextLayout probe;
    probe.run(face.get(), u"aaaa bbbb", p);
    p.wordWrap = true;
    // The one-line width plus the same 4 held back, minus 1: the two words no longer fit together,
    // and the second line must start at index 5, the first b, leaving the space on the first line.
    p.boxWidth = probe.textWidth() + 4 - 1;  // one pixel too narrow for both words
    TextLayout layout;
    layout.run(face.get(), u"aaaa bbbb", p);
    ASSERT_EQ(layout.numLines(), 2);
    EXPECT_EQ(layout.lines()[1].textBegin, 5u);
}

}  // namespace
