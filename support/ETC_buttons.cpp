// ETC: the simple-button factories.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Number.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/SimpleButton.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "support/ETC.h"
#include "support/SAVE_LOAD.h"

namespace velmo::etc {

using plat::String;

namespace {

// The true argument makes the bitmap transparent, so the alpha byte of color counts.
std::shared_ptr<plat::BitmapData> filled(int32_t width, int32_t height, uint32_t color) {
    return std::make_shared<plat::BitmapData>(width, height, true, color);
}

// The Bitmap shares the data, so whatever is drawn into that data later still shows.
std::shared_ptr<plat::Bitmap> show(std::shared_ptr<plat::BitmapData> data) {
    return std::make_shared<plat::Bitmap>(std::move(data));
}

// Up, over and down at (x, y) (down first, as the states were always placed); the hit
// area stays at (0, 0).
std::shared_ptr<plat::SimpleButton> assemble(std::shared_ptr<plat::Bitmap> up,
                                             std::shared_ptr<plat::Bitmap> over,
                                             std::shared_ptr<plat::Bitmap> down, double x, double y,
                                             int32_t hitWidth, int32_t hitHeight) {
    down->setX(x);
    over->setX(x);
    up->setX(x);
    down->setY(y);
    over->setY(y);
    up->setY(y);
    // The hit area is opaque black. It is not moved with the states, so with a nonzero x or y the
    // hit area stays at the origin while the pictures move.
    auto hit = show(filled(hitWidth, hitHeight, 0xFF000000u));
    return std::make_shared<plat::SimpleButton>(up, over, down, hit);
}

// Only the colour in the field's current format is replaced, so the font and size from
// createTextField stay.
void recolor(plat::TextField& field, uint32_t color) {
    plat::TextFormat format = field.getTextFormat();
    format.color = color;
    field.setTextFormat(format);
}

// The smaller over the larger: 1 when equal, so fitting only ever shrinks.
double shrinkRatio(double a, double b) {
    // The ratio is the same whichever side is larger: a 150-wide label on a 100-wide button gives
    // 0.667, and a 50-wide label on a 100-wide one gives 0.5.
    if (a == b) return 1;
    return std::min(a, b) / std::max(a, b);
}

}  // namespace

std::shared_ptr<plat::SimpleButton> ETC::createSimpleButton(
    int32_t width, int32_t height, std::optional<uint32_t> upColor,
    std::optional<uint32_t> overColor, std::optional<uint32_t> downColor, std::optional<double> x,
    std::optional<double> y, std::optional<int32_t> hitWidth, std::optional<int32_t> hitHeight) {
    auto up = show(filled(width, height, upColor.value_or(0xFFFFCCFFu)));
    auto over = show(filled(width, height, overColor.value_or(0xFFFFFFCCu)));
    auto down = show(filled(width, height, downColor.value_or(0xFFCCFFFFu)));
    // -1, 0 and every negative value fall back to the state's own width or height.
    const int32_t hw = hitWidth.value_or(-1);
    const int32_t hh = hitHeight.value_or(-1);
    return assemble(up, over, down, x.value_or(0), y.value_or(0), hw <= 0 ? width : hw,
                    hh <= 0 ? height : hh);
}

std::shared_ptr<plat::SimpleButton> ETC::createSimpleButton4Label(
    int32_t width, int32_t height, std::optional<String> label, std::optional<int32_t> labelSize,
    std::optional<double> textWidth, std::optional<double> textHeight,
    std::optional<uint32_t> textColor, std::optional<bool> fit) {
    // labelSize is accepted and not used: labels are always made at 24.
    auto upData = filled(width, height, 0x00FFFF00u);
    auto overData = filled(width, height, 0x00FF00EEu);
    auto downData = filled(width, height, 0x00FFEE00u);

    const String text = label.value_or(u"");
    if (!text.empty()) {
        auto field = createTextField(text, 24, textColor.value_or(0xFF000000u));
        double tw = 0, th = 0;
        // With neither size given, the auto-sized field is measured and truncated to whole pixels.
        if (!textWidth && !textHeight) {
            field->setAutoSize(plat::TextFieldAutoSize::LEFT);
            tw = plat::toInt32(field->width());
            th = plat::toInt32(field->height());
        } else if (!textWidth) {
            // Without a width, each UTF-16 unit counts as 24 pixels: "OK" is estimated at 48.
            tw = static_cast<double>(text.size()) * 24;
            th = *textHeight;
        } else if (!textHeight) {
            tw = *textWidth;
            // Without a height, a fixed 29 stands in for one line at size 24.
            th = 29;
        } else {
            tw = *textWidth;
            th = *textHeight;
        }

        plat::Matrix m;
        // Each axis gets its own factor: a label measured at 200 x 29 on a 100 x 29 button scales
        // to 0.5 x 1.
        if (fit.value_or(false)) m.scale(shrinkRatio(tw, width), shrinkRatio(th, height));
        const auto draw = [&](plat::BitmapData& into) {
            into.draw(*field, m, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, false);
        };
        draw(*upData);
        // The translation comes after the scale and is added as is. The over label sits at (1, -4)
        // and the down label at (1, -1), each relative to the up label.
        m.translate(1, -4);
        // The recolours stay on the field, so the up label must be drawn before the first one.
        recolor(*field, 0xFFCC5555u);
        draw(*overData);
        m.translate(0, 3);
        recolor(*field, 0xFFCC55CCu);
        draw(*downData);
    }
    // Here the hit area is always the button's own width x height, and the states stay at (0, 0).
    return assemble(show(upData), show(overData), show(downData), 0, 0, width, height);
}

std::shared_ptr<plat::SimpleButton> ETC::createSimpleButton4Image(
    const String& base, std::optional<String> label, std::optional<int32_t> labelSize,
    std::optional<double> width, std::optional<double> height, std::optional<uint32_t> textColor,
    std::optional<bool> fit, std::optional<double> x, std::optional<double> y,
    std::optional<int32_t> hitWidth, std::optional<int32_t> hitHeight) {
    // labelSize is accepted and not used: the label is always made at 24. fit has no effect
    // either: the picture and the label are drawn at their own size, and what fitting them
    // to the button should do was never settled.
    const String text = label.value_or(u"");
    std::shared_ptr<plat::TextField> field;
    if (!text.empty()) {
        // A label sets the size before the picture is read, so the picture's own size is then used
        // on neither axis.
        if (!width) width = static_cast<double>(text.size()) * 24;
        if (!height) height = 96;
        field = createTextField(text, 24, textColor.value_or(0xFFFFFFFFu));
        field->setAutoSize(plat::TextFieldAutoSize::LEFT);
    }
    // The main picture is loaded even when both sizes are given, because the up state always draws
    // it.
    const auto picture = SAVE_LOAD::getImage(base + u".png");
    if (!width) width = picture->width();
    if (!height) height = picture->height();
    // Fractions are floored: a width of 99.9 makes 99-pixel bitmaps.
    const int32_t w = plat::toInt32(std::floor(*width));
    const int32_t h = plat::toInt32(std::floor(*height));

    auto upData = filled(w, h, 0x00FFFFFFu);
    auto overData = filled(w, h, 0x00FFFFFFu);
    auto downData = filled(w, h, 0x00FFFFFFu);
    const auto drawPicture = [](plat::BitmapData& into, const plat::BitmapData& source,
                                const std::optional<plat::ColorTransform>& tint) {
        // The picture is drawn at its own size from (0, 0), not stretched to w x h.
        into.draw(source, plat::Matrix(), tint, plat::BlendMode::NORMAL, std::nullopt, false);
    };
    // A state without a picture of its own shows the main one, tinted.
    const auto drawState = [&](plat::BitmapData& into, const String& suffix,
                               const plat::ColorTransform& tint) {
        const String path = base + suffix;
        // A state picture that exists is drawn untinted. Only the fallback to the main picture
        // takes the tint.
        if (SAVE_LOAD::CheckFile(path)) {
            drawPicture(into, *SAVE_LOAD::getImage(path), std::nullopt);
        } else {
            drawPicture(into, *picture, tint);
        }
    };
    drawPicture(*upData, *picture, std::nullopt);
    drawState(*overData, u"_over.png", plat::ColorTransform(1.2, 1.2, 0.8, 0.8));
    drawState(*downData, u"_down.png", plat::ColorTransform(0.8, 1.2, 1.0, 1.0));

    if (field) {
        // One matrix through the three states: each scale also scales the translation
        // already in it, so the label lands at (5, 5), (6, 1.1) and (6, 3.69).
        plat::Matrix m;
        const auto drawLabel = [&](plat::BitmapData& into,
                                   const std::optional<plat::ColorTransform>& tint) {
            into.draw(*field, m, tint, plat::BlendMode::NORMAL, std::nullopt, false);
        };
        m.translate(5, 5);
        drawLabel(*upData, std::nullopt);
        m.translate(1, -4);
        // The vertical scale builds up as well: the over label is drawn 1.1 high, and after the
        // 0.9 below, the down label is drawn 0.99 high.
        m.scale(1, 1.1);
        drawLabel(*overData, plat::ColorTransform(0.5, 0.5, 1.5, 1));
        m.translate(0, 3);
        m.scale(1, 0.9);
        drawLabel(*downData, plat::ColorTransform(1.5, 0.5, 1.5, 1));
    }

    // As in createSimpleButton, a hit size of 0 or less falls back to the floored w or h.
    const int32_t hw = hitWidth.value_or(-1);
    const int32_t hh = hitHeight.value_or(-1);
    return assemble(show(upData), show(overData), show(downData), x.value_or(0), y.value_or(0),
                    hw <= 0 ? w : hw, hh <= 0 ? h : hh);
}

}  // namespace velmo::etc
