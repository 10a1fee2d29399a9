// The positioning pass: sizes and places objects that the creation pass made.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Busy.h"
#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/geom/Matrix.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "platform/ui/Button.h"
#include "support/TEMPLATE.h"

namespace velmo::etc {

using plat::String;

namespace {

// A name from the layout (an element's, a loop's, a picture's id), cut to a readable length.
String quoted(const String& text) { return u"\"" + plat::nameForMessage(text) + u"\""; }

String inFile() {
    const String file = TEMPLATE::currentFile();
    return file.empty() ? String() : u" in " + file;
}

bool has(const pugi::xml_node& element, const char* name) {
    return static_cast<bool>(element.attribute(name));
}

// Lenient integer and real readings of an attribute that is present.
int32_t intOf(const pugi::xml_node& element, const char* name) {
    return plat::parseInt(*TEMPLATE::attribute(element, name));
}

double realOf(const pugi::xml_node& element, const char* name) {
    return plat::parseFloat(*TEMPLATE::attribute(element, name));
}

// floor, then to a signed 32-bit integer.
double floored(double value) { return static_cast<double>(plat::toInt32(std::floor(value))); }

double labelLength(const plat::Button& button) { return static_cast<double>(button.text().size()); }

// One requested size: W or H of an element, -1 where none is requested.
double requestedSize(const pugi::xml_node& element, const char* sub, const char* par,
                     const char* plain, const std::optional<double>& base, double s) {
    if (has(element, sub) && base) return s * floored(*base + intOf(element, sub));
    if (has(element, par) && base) return s * floored(intOf(element, par) * *base / 100);
    if (has(element, plain)) return s * intOf(element, plain);
    return -1;
}

void resampleImg(plat::Bitmap& bitmap, double w, double h, double s, const String& name) {
    auto current = bitmap.bitmapData();
    if (!current) return;
    // The layout's own size: one the element gives was scaled for the window, one it leaves
    // to the bitmap was not. At a scale of nothing it cannot be told: the canvas is judged.
    auto own = [s](double scaled, bool given) {
        return given && s > 0 ? std::round(scaled / s) : floored(scaled);
    };
    const bool givenW = w != -1, givenH = h != -1;
    if (!givenW) w = bitmap.width();
    if (!givenH) h = bitmap.height();
    // What is scaled is the content as it was last drawn, by the layout or by the game, never
    // a copy that an earlier pass made of it: a window shrunk and grown back shows the
    // pictures as they were. Before anything draws into a bitmap it is its own content.
    std::shared_ptr<plat::BitmapData> source = current->resampledFrom();
    plat::BitmapData& content = source ? *source : *current;
    if (content.width() <= 0) {
        throw plat::Error(u"img " + quoted(name) + inFile() +
                          u": its picture is 0 pixels wide and cannot be scaled");
    }
    // A negative or oversized canvas is the layout's fault and is named as such; one that
    // rounds to nothing gets 1 x 1, since a canvas of no pixels could never be scaled back up
    // (a tiny window).
    TEMPLATE::checkCanvas(own(w, givenW), own(h, givenH), name);
    const double fw = std::max(1.0, floored(w));
    const double fh = std::max(1.0, floored(h));
    // Past the side limit only through the window's scale (the layout's own size passed the
    // check): the canvas is cut there, the picture keeps its scale.
    constexpr double side = plat::BitmapData::kMaxSide;
    const bool cut = fw > side || fh > side;
    const int cw = static_cast<int>(std::min(fw, side));
    const int ch = static_cast<int>(std::min(fh, side));
    // Whether the canvas is new or kept, the object shows one of this size after the pass.
    TEMPLATE::take(static_cast<double>(cw) * ch, "img", name);
    if (TEMPLATE::Tally::measuring()) return;
    // Drawing the content 1:1 into a clear canvas of its own size gives back the same pixels:
    // where it is that size, has an alpha channel as the canvas would, and nothing else holds
    // it (one shared with the asset library must not become the one drawn into later), it is
    // shown itself. The holders counted are this function's and the object's, or the copy's.
    const std::shared_ptr<plat::BitmapData>& held = source ? source : current;
    if (!cut && content.width() == cw && content.height() == ch && content.transparent() &&
        held.use_count() == 2) {
        if (source) bitmap.setBitmapData(source);
        return;
    }
    // A copy of the content at this very size holds what a new one would, unless its width
    // was cut, which leaves its scale unknown.
    if (source && !cut && current->width() == cw && current->height() == ch && cw < side &&
        current.use_count() == 2)
        return;
    auto canvas = std::make_shared<plat::BitmapData>(cw, ch, true, 0x00FFFFFFu);
    // One factor both ways: the picture fills the new width and keeps its proportions. The
    // canvas is another bitmap, so the picture is read in place, without a copy.
    const double k = fw / content.width();
    plat::Matrix matrix;
    matrix.scale(k, k);
    // Content without ink leaves the canvas clear: its fresh pages are not even touched.
    if (!content.ink().empty())
        canvas->draw(content, matrix, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
    canvas->setResampledFrom(source ? std::move(source) : current);
    // The object lets go of what it showed: a copy goes, what was drawn stays as the content.
    current.reset();
    bitmap.setBitmapData(canvas);
}

// The pixels of a text field or control sized to w x h, -1 keeping a side as it is; nothing
// for a bitmap (sizing scales it) or a sprite (its parts count for themselves).
double drawnPixels(const plat::DisplayObject& object, double w, double h) {
    if (dynamic_cast<const plat::Bitmap*>(&object) || dynamic_cast<const plat::Sprite*>(&object))
        return 0;
    return (w == -1 ? object.width() : w) * (h == -1 ? object.height() : h);
}

void formatText(plat::TextField& field, const pugi::xml_node& element, double w, double h,
                double s) {
    plat::TextFormat format = field.getTextFormat();
    if (has(element, "fontsize")) format.size = floored(s * intOf(element, "fontsize"));
    if (has(element, "leading")) format.leading = floored(s * realOf(element, "leading"));
    if (has(element, "letterSpacing")) format.letterSpacing = s * realOf(element, "letterSpacing");
    field.setTextFormat(format);
    if (w > -1) field.setWidth(w);
    if (h > -1) field.setHeight(h);
    if (const auto autoSize = TEMPLATE::attribute(element, "auto")) {
        if (*autoSize == u"left") {
            field.setAutoSize(plat::TextFieldAutoSize::LEFT);
        } else if (*autoSize == u"right") {
            field.setAutoSize(plat::TextFieldAutoSize::RIGHT);
        } else if (*autoSize == u"center") {
            field.setAutoSize(plat::TextFieldAutoSize::CENTER);
        }
    } else if (has(element, "wardwrap")) {
        field.setWordWrap(true);
    }
    TEMPLATE::take(field.width() * field.height(), "text", field.name());
}

}  // namespace

plat::Point TEMPLATE::posStage(plat::Sprite* container, const String& layoutName,
                               const std::optional<String>& namePrefix,
                               std::optional<double> baseWidth, std::optional<double> baseHeight,
                               std::optional<double> originX, std::optional<double> originY,
                               std::optional<double> scale,
                               const std::optional<LoopData>& loopData) {
    FileScope scope(u"data/" + layoutName + u".xml");
    pugi::xml_document doc;
    const pugi::xml_node root = loadLayout(doc, layoutName);
    return posStage2Xml(container, root, namePrefix, baseWidth, baseHeight, originX.value_or(0),
                        originY.value_or(0), scale.value_or(1), loopData);
}

int64_t TEMPLATE::posStagePixels(plat::Sprite* container, const String& layoutName,
                                 const std::optional<String>& namePrefix,
                                 std::optional<double> baseWidth, std::optional<double> baseHeight,
                                 double scale, const std::optional<LoopData>& loopData) {
    Tally tally(true);
    posStage(container, layoutName, namePrefix, baseWidth, baseHeight, 0.0, 0.0, scale, loopData);
    return Tally::pixels();
}

plat::Point TEMPLATE::posStage2Xml(plat::Sprite* container, const pugi::xml_node& element,
                                   const std::optional<String>& namePrefix,
                                   std::optional<double> baseWidth,
                                   std::optional<double> baseHeight, std::optional<double> originX,
                                   std::optional<double> originY, std::optional<double> scale,
                                   const std::optional<LoopData>& loopData) {
    const String prefix = namePrefix.value_or(u"");
    const double x0 = originX.value_or(0);
    const double y0 = originY.value_or(0);
    const double s = scale.value_or(1);
    double runX = x0, runY = y0;
    double spacingX = 0, spacingY = 0;
    std::shared_ptr<plat::DisplayObject> previous;
    if (!container) return {runX, runY};
    Nesting nesting(element);
    Tally tally;
    const bool measuring = Tally::measuring();

    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // A layout of many thousand parts takes a while: a request to quit is answered.
        plat::busy::poll();
        const String name = prefix + attribute(child, "name").value_or(u"");
        const std::string kind = child.name();

        if (kind == "space") {
            if (has(child, "x")) spacingX = realOf(child, "x");
            if (has(child, "y")) spacingY = realOf(child, "y");
            if (has(child, "value")) spacingX = spacingY = realOf(child, "value");
            continue;
        }
        if (kind == "loop") {
            const plat::RecordPtr repetitions = loopRecord(child, loopData);
            if (!repetitions) continue;
            double y = 0;
            for (const auto& repetition : repetitions->fields()) {
                y = posStage2Xml(container, child, repetition.first + u"_", baseWidth, baseHeight,
                                 0, y, s, loopData)
                        .y;
            }
            continue;
        }

        const double w = requestedSize(child, "width_sub", "width_par", "width", baseWidth, s);
        const double h = requestedSize(child, "height_sub", "height_par", "height", baseHeight, s);

        const std::shared_ptr<plat::DisplayObject> object = Tally::child(*container, name);
        if (measuring && kind != "sprite" && kind != "img") {
            // What the kind step below would count, without giving the sizes.
            if (kind == "button") {
                if (auto button = std::dynamic_pointer_cast<plat::Button>(object))
                    take((w == -1 ? 24 * labelLength(*button) + 10 : w) * (h == -1 ? 34 : h),
                         kind.c_str(), name);
            } else if (kind == "text") {
                if (std::dynamic_pointer_cast<plat::TextField>(object))
                    take(drawnPixels(*object, w, h), kind.c_str(), name);
            } else if (object) {
                take(drawnPixels(*object, w, h), kind.c_str(), name);
            }
            continue;
        }
        if (kind == "sprite") {
            if (auto sprite = std::dynamic_pointer_cast<plat::Sprite>(object)) {
                // From this call's origin; the outer prefix is not carried.
                posStage2Xml(sprite.get(), child, attribute(child, "id").value_or(u""), baseWidth,
                             baseHeight, x0, y0, s, loopData);
            }
        } else if (kind == "img") {
            if (auto bitmap = std::dynamic_pointer_cast<plat::Bitmap>(object)) {
                resampleImg(*bitmap, w, h, s, name);
            }
        } else if (kind == "text") {
            if (auto field = std::dynamic_pointer_cast<plat::TextField>(object)) {
                formatText(*field, child, w, h, s);
            }
        } else if (kind == "button") {
            if (auto button = std::dynamic_pointer_cast<plat::Button>(object)) {
                // Estimates in pixels, not scaled.
                const double bw = w == -1 ? 24 * labelLength(*button) + 10 : w;
                const double bh = h == -1 ? 34 : h;
                take(bw * bh, kind.c_str(), name);
                button->setWidth(bw);
                button->setHeight(bh);
            }
        } else if (object) {
            take(drawnPixels(*object, w, h), kind.c_str(), name);
            if (w != -1) object->setWidth(w);
            if (h != -1) object->setHeight(h);
        }

        // Placed whatever its kind; the kind steps add and remove no children here.
        const std::shared_ptr<plat::DisplayObject>& placed = object;
        if (!placed || measuring) continue;
        if (has(child, "visible")) placed->setVisible(true);
        const plat::Point next = possingChild(child, placed.get(), previous.get(), runX, runY,
                                              spacingX, spacingY, baseWidth, baseHeight, s);
        runX = next.x;
        runY = next.y;
        previous = placed;
    }
    return {runX, runY};
}

plat::Point TEMPLATE::possingChild(const pugi::xml_node& element, plat::DisplayObject* child,
                                   plat::DisplayObject* previous, double runX, double runY,
                                   double spacingX, double spacingY,
                                   std::optional<double> baseWidth,
                                   std::optional<double> baseHeight, std::optional<double> scale) {
    const double s = scale.value_or(1);
    const std::string kind = element.name();
    double rx = runX, ry = runY;
    if (kind == "pos") {
        if (has(element, "x")) rx = s * intOf(element, "x");
        if (has(element, "y")) ry = s * intOf(element, "y");
    }
    if (!child) return {rx, ry};

    bool flow = true;
    const double mx = has(element, "xp") ? s * intOf(element, "xp") : spacingX;
    const double my = has(element, "yp") ? s * intOf(element, "yp") : spacingY;

    if (has(element, "x")) {
        child->setX(s * intOf(element, "x"));
    } else if (has(element, "x_sub") && baseWidth) {
        child->setX(s * (*baseWidth + intOf(element, "x_sub")));
        rx = child->x();
    } else {
        child->setX(s * rx);
    }

    if (has(element, "y")) {
        child->setY(s * intOf(element, "y"));
        ry = child->y();
    } else if (has(element, "y_sub") && baseHeight) {
        child->setY(s * (*baseHeight + intOf(element, "y_sub")));
        ry = child->y();
    } else {
        child->setY(s * ry);
    }

    // The label length of a push button stands in for its width and height here.
    auto buttonLabel = [&](const char* rule) {
        auto* button = dynamic_cast<plat::Button*>(child);
        if (!button) {
            throw plat::Error(plat::fromUtf8(rule) + u"=\"window\" on button " +
                              quoted(child->name()) + inFile() +
                              u": the object is not a push button");
        }
        return labelLength(*button);
    };

    if (const auto left = attribute(element, "left")) {
        if (*left == u"window") {
            child->setX(mx);
        } else if (previous) {
            child->setX(s * (previous->x() + previous->width() + plat::parseInt(*left)));
            child->setY(previous->y());
        }
        flow = false;
    }
    if (const auto right = attribute(element, "right")) {
        if (*right == u"window") {
            const double w = kind == "button" ? 24 * buttonLabel("right") : child->width();
            child->setX(s * (baseWidth.value_or(0) - w - mx - 80));
        } else if (previous) {
            child->setX(s * (previous->x() - plat::parseInt(*right)));
            child->setY(previous->y());
            flow = false;
        }
    }
    if (const auto bottom = attribute(element, "bottom")) {
        if (*bottom == u"window") {
            const double h = kind == "button" ? 60 : child->height();
            // Only the margin is scaled here.
            child->setY(baseHeight.value_or(0) - h - my - 80);
        } else if (previous) {
            child->setX(previous->x());
            child->setY(s * (previous->y() + previous->height() + plat::parseInt(*bottom)));
        }
        flow = false;
    }
    if (const auto top = attribute(element, "top")) {
        if (*top == u"window") {
            child->setY(my);
        } else if (previous) {
            child->setX(previous->x());
            child->setY(s * (previous->y() - plat::parseInt(*top)));
        }
        return {rx, ry};
    }

    if (flow) {
        child->setX(child->x() + mx);
        child->setY(child->y() + my);
        const double h = child->height();
        ry = ry + my + (h == 0 ? 60 : h);
    }
    return {rx, ry};
}

}  // namespace velmo::etc
