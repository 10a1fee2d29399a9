#pragma once
// A push button: a label over a drawn skin, a text format per state, and a state that
// follows the pointer (UP, HOVER while over it, DOWN while pressed over it, DISABLED).
// Its parts are not targets of their own: "click" and the other pointer events target the
// Button itself.
#include <array>
#include <memory>
#include <optional>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/text/TextFormat.h"

namespace plat {

class TextField;
class Skin;
class Event;

enum class ButtonState { UP, HOVER, DOWN, DISABLED };

class Button : public DisplayObjectContainer {
  public:
    explicit Button(const String& text = u"");
    ~Button() override;

    const String& text() const;
    void setText(const String& text);

    // The label's format in a state: merged over the label's defaults (14 px, black). A
    // state without a format of its own uses the UP state's.
    void setTextFormatForState(ButtonState state, const TextFormat& format);
    std::optional<TextFormat> getTextFormatForState(ButtonState state) const;

    bool enabled() const { return enabled_; }
    // A disabled button shows its DISABLED state and takes no pointer events.
    void setEnabled(bool enabled);
    ButtonState currentState() const { return state_; }

    // Until set, the size of the label plus padding; once set, the given size (the label
    // stays centred).
    double width() const override;
    void setWidth(double w) override;
    double height() const override;
    void setHeight(double h) override;

    static constexpr double kPaddingX = 10, kPaddingY = 6;

    // The inner parts, for tests.
    const TextField& label() const { return *label_; }
    const Skin& skin() const { return *skin_; }

  private:
    void onOver(Event&);
    void onOut(Event&);
    void onDown(Event&);
    void onUp(Event&);
    void onStageUp(Event&);
    void refresh();

    std::shared_ptr<Skin> skin_;
    std::shared_ptr<TextField> label_;
    std::array<std::optional<TextFormat>, 4> formats_;
    std::optional<double> width_, height_;
    bool enabled_ = true, hovering_ = false, pressed_ = false;
    ButtonState state_ = ButtonState::UP;
    // The stage listened to for the release of a press (see StageListener).
    uint64_t stageUpToken_ = 0;
    std::weak_ptr<DisplayObject> stageWeak_;
    Stage* stageListening_ = nullptr;
    void stopListeningToStage();
};

}  // namespace plat
