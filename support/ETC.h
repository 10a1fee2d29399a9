#pragma once
// ETC: the game's static utilities. Never instantiated.
// This header stays free of display includes; the drawing and factory functions live in
// their own sources.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/String.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Rectangle.h"

namespace plat {
class BitmapData;
class SimpleButton;
class Sprite;
class TextField;
struct TextFormat;
}  // namespace plat

namespace velmo::etc {

class ETC {
  public:
    ETC() = delete;

    // ---------------------------------------------------------------------------------
    // Strings, clock and random
    //
    // Positions and lengths count code points: a high surrogate (0xD800..0xDBFF) takes the
    // unit after it, whatever it is; a high surrogate at the very end, and a low surrogate
    // without a high one before it, are one code point each. Callers holding an absent
    // (null) string pass the empty string.
    // ---------------------------------------------------------------------------------

    // Wall clock in seconds since 1970-01-01 00:00 UTC, millisecond resolution
    // (read through plat::clock, so tests can drive it).
    static double getNow();

    // floor(r * max) with r uniform in [0, 1): 0..max-1 for max > 0, 0 for max 0,
    // max..0 for max < 0.
    static int32_t ran(int32_t max);

    // r * max, unrounded.
    static double ranF(double max);

    // Number of code points.
    static int32_t str_len(const plat::String& text);

    // Up to count code points from code point start. A negative start counts from the end
    // (clamped at 0); a negative count is added to the length of the whole text. Never
    // cuts a code point in two.
    static plat::String substr(const plat::String& text, int32_t start, int32_t count);

    // The text trimmed (units 9..13 and 32 at both ends), then cut at every occurrence of
    // the delimiter, left to right without overlap, empty pieces kept. An empty delimiter
    // cuts into single 16-bit units.
    static std::vector<plat::String> TextSplit(const plat::String& text,
                                               const plat::String& delimiter);

    // The random source behind ran and ranF (and Color.random): by default uniform in
    // [0, 1) with a resolution of 2^-32, seeded once per process. A test may put its own
    // source in place; an empty function restores the default.
    static void setRandomSourceForTesting(std::function<double()> source);

    // ---------------------------------------------------------------------------------
    // End of strings, clock and random
    // ---------------------------------------------------------------------------------

    // ---------------------------------------------------------------------------------
    // Text fields, sprites and drawing into bitmaps
    //
    // Every text made here takes its font from stageFont through getDefTextFormat. Absent
    // arguments get each function's own defaults (they differ between the functions).
    // Colours are 0xAARRGGBB; text is drawn with the low 24 bits only.
    // ---------------------------------------------------------------------------------

    // Asset id of the font of all text; read afresh by every getDefTextFormat.
    static plat::String stageFont;
    // stageFont's initial value: the id of the game's first font, which the start-up
    // registers under it.
    static constexpr const char16_t* kStageFontId = u"data/font/BIZUDPMincho-Regular.ttf";

    // A new format whose only field set is font: the fontName of the font asset stageFont
    // (from the asset cache). Raises when no font asset is registered under that id.
    static plat::TextFormat getDefTextFormat();

    // A dynamic, unselectable field without word wrap showing text (default "") in the
    // stage font at size (24) in color (0xFF000000); width and height are set only where
    // given, else the field keeps its default size. At (0, 0), unnamed, in no container.
    static std::shared_ptr<plat::TextField> createTextField(
        std::optional<plat::String> text = std::nullopt, std::optional<int32_t> size = std::nullopt,
        std::optional<uint32_t> color = std::nullopt, std::optional<double> width = std::nullopt,
        std::optional<double> height = std::nullopt);

    // A sprite holding, where color is given, a width x height transparent bitmap filled
    // with it, then, where text (default "") is not empty, an 800 x 30 black caption named
    // "text" at size (12).
    static std::shared_ptr<plat::Sprite> createSprite(
        int32_t width, int32_t height, std::optional<uint32_t> color = std::nullopt,
        std::optional<plat::String> text = std::nullopt,
        std::optional<int32_t> size = std::nullopt);

    // Draws text over the pixels of target, in the stage font at size (20) in color
    // (0xFF0000) with letterSpacing and leftMargin (0), its top-left corner at the origin of
    // matrix (a new identity where null), through colorTransform where given. With bounds, a
    // text whose auto-sized field is wider or taller than bounds is shrunk by one factor so
    // that it fits both: a, b, c and d of the caller's own matrix are multiplied by it (tx
    // and ty stay), so the caller sees its matrix changed. Only bounds' width and height
    // count, and nothing is clipped.
    static void draw_forString(
        plat::BitmapData& target, const plat::String& text,
        std::optional<int32_t> size = std::nullopt, std::optional<uint32_t> color = std::nullopt,
        std::optional<int32_t> letterSpacing = std::nullopt,
        std::optional<int32_t> leftMargin = std::nullopt, plat::Matrix* matrix = nullptr,
        const std::optional<plat::ColorTransform>& colorTransform = std::nullopt,
        const std::optional<plat::Rectangle>& bounds = std::nullopt);

    // Draws source into target at (x, y) (0, 0), stretched to width x height where those
    // are not 0 (0 keeps the source's own size on that axis; negative mirrors), smoothed.
    static void drawing_forSize(plat::BitmapData& target, const plat::BitmapData& source,
                                std::optional<double> x = std::nullopt,
                                std::optional<double> y = std::nullopt,
                                std::optional<double> width = std::nullopt,
                                std::optional<double> height = std::nullopt);

    // ---------------------------------------------------------------------------------
    // End of text fields, sprites and drawing into bitmaps
    // ---------------------------------------------------------------------------------

    // ---------------------------------------------------------------------------------
    // Simple-button factories
    //
    // Every state is a flat bitmap of its own (transparent, smoothing off). A hit size of 0
    // or less stands for the button's own size.
    // ---------------------------------------------------------------------------------

    // States filled with upColor (0xFFFFCCFF), overColor (0xFFFFFFCC) and downColor
    // (0xFFCCFFFF), placed at (x, y) (0, 0); the black hit area, hitWidth x hitHeight (-1),
    // stays at (0, 0).
    static std::shared_ptr<plat::SimpleButton> createSimpleButton(
        int32_t width, int32_t height, std::optional<uint32_t> upColor = std::nullopt,
        std::optional<uint32_t> overColor = std::nullopt,
        std::optional<uint32_t> downColor = std::nullopt, std::optional<double> x = std::nullopt,
        std::optional<double> y = std::nullopt, std::optional<int32_t> hitWidth = std::nullopt,
        std::optional<int32_t> hitHeight = std::nullopt);

    // Transparent states with label (default "") drawn at size 24 in textColor (0xFF000000)
    // at (0, 0), in 0xFFCC5555 at (1, -4) and in 0xFFCC55CC at (1, -1); labelSize is not
    // used. textWidth and textHeight (measured when both are absent) feed fit (false),
    // which only ever shrinks the label, per axis.
    static std::shared_ptr<plat::SimpleButton> createSimpleButton4Label(
        int32_t width, int32_t height, std::optional<plat::String> label = std::nullopt,
        std::optional<int32_t> labelSize = std::nullopt,
        std::optional<double> textWidth = std::nullopt,
        std::optional<double> textHeight = std::nullopt,
        std::optional<uint32_t> textColor = std::nullopt, std::optional<bool> fit = std::nullopt);

    // States from the pictures base + ".png", "_over.png" and "_down.png" (files relative to
    // the working directory; a missing over or down picture is the main one tinted), with
    // an optional label at size 24 in textColor (0xFFFFFFFF). Size: floor(width) x
    // floor(height), absent: label length x 24 by 96 with a label, else the picture's size.
    // labelSize and fit have no effect. Placed and hit-tested as createSimpleButton.
    static std::shared_ptr<plat::SimpleButton> createSimpleButton4Image(
        const plat::String& base, std::optional<plat::String> label = std::nullopt,
        std::optional<int32_t> labelSize = std::nullopt, std::optional<double> width = std::nullopt,
        std::optional<double> height = std::nullopt,
        std::optional<uint32_t> textColor = std::nullopt, std::optional<bool> fit = std::nullopt,
        std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
        std::optional<int32_t> hitWidth = std::nullopt,
        std::optional<int32_t> hitHeight = std::nullopt);

    // ---------------------------------------------------------------------------------
    // End of simple-button factories
    // ---------------------------------------------------------------------------------
};

}  // namespace velmo::etc
