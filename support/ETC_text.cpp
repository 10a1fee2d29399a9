// ETC: text fields, sprites and drawing into bitmaps.
#include <algorithm>
#include <memory>

#include "platform/assets/Assets.h"
#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/text/Font.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "support/ETC.h"

namespace velmo::etc {

using plat::String;

// getDefTextFormat looks this id up on every call, so assigning another id changes every field
// created afterwards.
String ETC::stageFont = kStageFontId;

// Every field made here gets its font from this format, so a missing font asset makes text
// creation throw.
plat::TextFormat ETC::getDefTextFormat() {
    const std::shared_ptr<plat::Font> font = plat::Assets::getFont(stageFont);
    if (!font) throw plat::Error(u"No font asset registered under " + stageFont);
    plat::TextFormat format;
    format.font = font->fontName();
    return format;
}

// Unset arguments give size 24, opaque black and the field's own width and height.
std::shared_ptr<plat::TextField> ETC::createTextField(std::optional<String> text,
                                                      std::optional<int32_t> size,
                                                      std::optional<uint32_t> color,
                                                      std::optional<double> width,
                                                      std::optional<double> height) {
    auto field = std::make_shared<plat::TextField>();
    plat::TextFormat format = getDefTextFormat();
    format.size = size.value_or(24);
    format.color = color.value_or(0xFF000000u);
    if (width) field->setWidth(*width);
    if (height) field->setHeight(*height);
    field->setType(plat::TextFieldType::DYNAMIC);
    field->setSelectable(false);
    field->setWordWrap(false);
    // An empty or absent text leaves the field's text unset.
    if (const String t = text.value_or(u""); !t.empty()) field->setText(t);
    // Last: merged into the format the text above already uses.
    field->setDefaultTextFormat(format);
    return field;
}

std::shared_ptr<plat::Sprite> ETC::createSprite(int32_t width, int32_t height,
                                                std::optional<uint32_t> color,
                                                std::optional<String> text,
                                                std::optional<int32_t> size) {
    auto sprite = std::make_shared<plat::Sprite>();
    // Without a color the sprite has no bitmap and holds at most the caption.
    if (color) {
        auto data = std::make_shared<plat::BitmapData>(width, height, true, *color);
        sprite->addChild(std::make_shared<plat::Bitmap>(data));
    }
    if (const String t = text.value_or(u""); !t.empty()) {
        // The caption is 800 x 30 whatever the sprite's size.
        auto caption = createTextField(t, size.value_or(12), 0xFF000000u, 800, 30);
        // The name "text" distinguishes the caption among the sprite's children.
        caption->setName(u"text");
        sprite->addChild(caption);
    }
    return sprite;
}

void ETC::draw_forString(plat::BitmapData& target, const String& text, std::optional<int32_t> size,
                         std::optional<uint32_t> color, std::optional<int32_t> letterSpacing,
                         std::optional<int32_t> leftMargin, plat::Matrix* matrix,
                         const std::optional<plat::ColorTransform>& colorTransform,
                         const std::optional<plat::Rectangle>& bounds) {
    plat::Matrix identity;
    // A caller's matrix is changed in place when the text is shrunk to fit, so the caller sees the
    // scaled matrix afterwards.
    plat::Matrix& m = matrix ? *matrix : identity;

    plat::TextField field;
    field.setText(text);
    plat::TextFormat format = getDefTextFormat();
    format.size = size.value_or(20);
    format.color = color.value_or(0xFF0000u);
    format.letterSpacing = letterSpacing.value_or(0);
    format.leftMargin = leftMargin.value_or(0);
    field.setTextFormat(format);
    // Auto-sizing makes width and height the measured size of the text, which the bounds check
    // below relies on.
    field.setAutoSize(plat::TextFieldAutoSize::LEFT);

    if (bounds) {
        // The auto-sized field is the measure; the caller's own matrix takes the factor,
        // its linear part only, so the text shrinks from where the caller placed it.
        const double w = field.width();
        const double h = field.height();
        if (w > bounds->width || h > bounds->height) {
            // For a field 200 x 40 in bounds 100 x 50, kx is 0.5 and ky is 1, so k is 0.5. One
            // factor for both axes keeps the text's proportions, and tx and ty stay as they were.
            const double kx = w > bounds->width ? bounds->width / w : 1;
            const double ky = h > bounds->height ? bounds->height / h : 1;
            const double k = std::min(kx, ky);
            m.a *= k;
            m.b *= k;
            m.c *= k;
            m.d *= k;
        }
    }
    target.draw(field, m, colorTransform, plat::BlendMode::NORMAL, std::nullopt, false);
}

void ETC::drawing_forSize(plat::BitmapData& target, const plat::BitmapData& source,
                          std::optional<double> x, std::optional<double> y,
                          std::optional<double> width, std::optional<double> height) {
    // An absent or zero size keeps the source's own size on that axis.
    const double w = width.value_or(0);
    const double h = height.value_or(0);
    plat::Matrix m;
    // For a source 50 wide drawn at width 100, sx is 2.
    const double sx = w != 0 ? w / source.width() : 1;
    const double sy = h != 0 ? h / source.height() : 1;
    // Scaled first, so the offset is not scaled.
    m.scale(sx, sy);
    m.translate(x.value_or(0), y.value_or(0));
    target.draw(source, m, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
}

}  // namespace velmo::etc
