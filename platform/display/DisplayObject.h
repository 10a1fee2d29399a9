#pragma once
// The base of everything on the display list: position, scale, alpha, visibility, a parent,
// the stage it is on, bounds, and the renderer hooks that subclasses fill in.
#include <cstdint>
#include <memory>

#include "platform/core/String.h"
#include "platform/events/EventDispatcher.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Point.h"
#include "platform/geom/Rectangle.h"

namespace plat {

class Stage;
class DisplayObjectContainer;
class BitmapData;
class DrawList;
class Window;

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
  public:
    DisplayObject();
    ~DisplayObject() override;

    const String& name() const { return name_; }
    void setName(const String& name) { name_ = name; }
    double x() const { return x_; }
    void setX(double v);
    double y() const { return y_; }
    void setY(double v);
    double scaleX() const { return scaleX_; }
    void setScaleX(double v);
    double scaleY() const { return scaleY_; }
    void setScaleY(double v);
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v);

    // Sprite/Bitmap: bounds in the parent's units; setting one changes the scale (nothing
    // happens when the object has no extent). TextField and controls override: own size.
    virtual double width() const;
    virtual void setWidth(double w);
    virtual double height() const;
    virtual void setHeight(double h);

    DisplayObjectContainer* parent() const { return parent_; }
    // The stage whose tree holds this object, or null.
    Stage* stage() const { return stage_; }
    Matrix transform() const;           // local -> parent
    Matrix concatenatedMatrix() const;  // local -> stage (or the root of its tree)
    // Bounds of the object and its descendants in targetSpace's units (null: own units).
    Rectangle getBounds(const DisplayObject* targetSpace) const;
    Point localToGlobal(const Point& p) const;
    Point globalToLocal(const Point& p) const;
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }

    // Renderer hooks for subclasses (Bitmap, TextField, controls' skins); see DrawList.h.
    // Own content only, local units, children excluded. Default: empty.
    virtual Rectangle contentBounds() const;
    // Appends the commands that draw the own content. Default: nothing.
    virtual void emitContent(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const;

    // Whether the object can be the target of pointer events (a Bitmap cannot: its bounds
    // count for its container).
    virtual bool isInteractive() const { return true; }

    // Children drawn after the own content, in drawing order: a container's children, a
    // button's current state. Used by the traversal, bounds and the stage bookkeeping.
    virtual int renderChildCount() const { return 0; }
    virtual DisplayObject* renderChildAt(int index) const { return nullptr; }

    // Appends this object (with its own transform, alpha and visibility applied on top of
    // `toTarget`/`ct`) and its descendants to `out`.
    void render(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const;
    // Same, but ignoring this object's own transform, alpha and visibility (what
    // BitmapData::draw does with its source).
    void renderAsRoot(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const;

    // Whether the point (stage coordinates) falls on this object's content or that of a
    // visible descendant.
    bool hitTestPoint(double stageX, double stageY) const;

  protected:
    // Own pixels changed: the stage redraws the object's old and new bounds.
    void invalidateContent();
    // A property that affects drawing changed: the stage re-examines its tree.
    void markChanged();
    EventDispatcher* eventParent() const override;
    std::shared_ptr<const void> keepAlive() const override;
    void willDeliver(Event& event) const override;

    // Bounds under `m` (local -> some space) of the content and the descendants.
    Rectangle boundsUnder(const Matrix& m) const;
    bool hitLocal(const Point& local) const;

  private:
    friend class DisplayObjectContainer;
    friend class SimpleButton;
    friend class Stage;
    void emitOwn(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const;
    // Sets the stage of this object and of every descendant; collects those whose stage
    // changed, in tree order.
    void setStageTree(Stage* stage, std::vector<std::shared_ptr<DisplayObject>>* changed);

    String name_;
    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, alpha_ = 1;
    bool visible_ = true;
    bool mouseEnabled_ = true;
    uint64_t contentVersion_ = 0;

  protected:
    DisplayObjectContainer* parent_ = nullptr;
    // The object this one is drawn inside: the parent, or the button showing it as a state.
    DisplayObject* renderParent_ = nullptr;
    Stage* stage_ = nullptr;
};

}  // namespace plat
