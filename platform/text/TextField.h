#pragma once
// A field of plain text in one whole-text format, laid out with the font's real metrics, a
// 2-pixel gutter on each side, letter spacing, margins, indent and leading, breaking lines
// at CR and LF and, when asked, word-wrapping at the line-break opportunities of the text.
//
// width and height are the field's own box (no scaling of the text). The field draws into
// a bitmap of its own, rasterised at the pixel scale it is drawn at, and redraws that
// bitmap only when its text, format, size or drawing scale changes; setters given the value
// the field already has return at once and cause no redraw.
#include <memory>

#include "platform/core/Dynamic.h"
#include "platform/core/String.h"
#include "platform/display/DisplayObject.h"
#include "platform/text/TextFormat.h"

namespace plat {

class StyleSheet;

enum class TextFieldAutoSize { NONE, LEFT, RIGHT, CENTER };
enum class TextFieldType { DYNAMIC, INPUT };

class TextField : public DisplayObject, public PropertyTarget {
  public:
    // 100 x 100, DYNAMIC, selectable, no word wrap, not multiline, autoSize NONE, in the
    // format TextFormat::fieldDefaults().
    TextField();
    ~TextField() override;

    const String& text() const { return text_; }
    // Keeps the field's current format.
    void setText(const String& text);

    // The format for text set later; setting it merges its set properties into the field's
    // format (there is one format for the whole text).
    TextFormat defaultTextFormat() const;
    void setDefaultTextFormat(const TextFormat& format);
    // The whole text's format with every property set (the style sheet's style included).
    // The range arguments are accepted for any range and mean the whole text.
    TextFormat getTextFormat(int beginIndex = -1, int endIndex = -1) const;
    // Merges the set properties of format into the whole text's format.
    void setTextFormat(const TextFormat& format, int beginIndex = -1, int endIndex = -1);

    // LEFT keeps x, RIGHT the right edge, CENTER the centre; the top stays. With word wrap
    // on, only the height follows the text.
    TextFieldAutoSize autoSize() const { return autoSize_; }
    void setAutoSize(TextFieldAutoSize mode);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    // Kept for the setters' sake: line breaks in the text always break lines.
    bool multiline() const { return multiline_; }
    void setMultiline(bool on) { multiline_ = on; }
    TextFieldType type() const { return type_; }
    void setType(TextFieldType type) { type_ = type; }
    bool selectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }

    bool border() const { return border_; }
    void setBorder(bool on);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t rgb);
    bool background() const { return background_; }
    void setBackground(bool on);
    uint32_t backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(uint32_t rgb);

    // A field with a style sheet draws its text in the style of "*", "body" and "p" (each
    // overriding the one before) on top of its own format. A sheet changed after it was set
    // is picked up at the next layout.
    std::shared_ptr<StyleSheet> styleSheet() const { return styleSheet_; }
    void setStyleSheet(std::shared_ptr<StyleSheet> sheet);

    // Size of the laid-out text (margins and indent included, gutters excluded).
    double textWidth() const;
    double textHeight() const;
    int numLines() const;

    double width() const override;
    void setWidth(double w) override;
    double height() const override;
    void setHeight(double h) override;

    // By-name writes: text, x, y, width, height, scaleX, scaleY, alpha, name, visible,
    // wordWrap, multiline, selectable, border, borderColor, background, backgroundColor.
    // Anything else ("label" among them) is refused.
    bool trySetField(const String& name, const Dynamic& value) override;

    Rectangle contentBounds() const override;
    void emitContent(DrawList& out, const Matrix& toTarget,
                     const ColorTransform& ct) const override;

    // How many times the field has rasterised its bitmap (for tests of the caching).
    int renderCount() const { return renderCount_; }

  private:
    struct Cache;
    void changedLayout();
    void changedLook();
    void ensureLayout() const;
    void applyAutoSize();
    TextFormat effectiveFormat() const;

    String text_;
    TextFormat format_;
    TextFieldAutoSize autoSize_ = TextFieldAutoSize::NONE;
    TextFieldType type_ = TextFieldType::DYNAMIC;
    bool wordWrap_ = false, multiline_ = false, selectable_ = true;
    bool border_ = false, background_ = false;
    uint32_t borderColor_ = 0, backgroundColor_ = 0xFFFFFF;
    std::shared_ptr<StyleSheet> styleSheet_;
    double width_ = 100, height_ = 100;

    std::unique_ptr<Cache> cache_;  // layout and rendered bitmap
    mutable int renderCount_ = 0;
};

}  // namespace plat
