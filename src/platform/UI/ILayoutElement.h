#pragma once
/// What the layout system asks of components. A component takes part by also deriving from
/// these interfaces.
///
/// Rebuilding a layout root runs, over the root and every active rectangle below it:
///   CalculateLayoutInputHorizontal, children before parents;
///   SetLayoutHorizontal, parents before children (self controllers before groups);
///   the same two for the vertical axis.

namespace Engine::UI {

/// Supplies sizes; a negative value means "no opinion". Among the elements of one object the
/// highest layoutPriority with an opinion wins; ties take the largest value.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 0; }
};

/// Places or sizes rectangles.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

/// Controls its children.
class ILayoutGroup : public ILayoutController {};

/// Controls its own rectangle (runs before the object's groups).
class ILayoutSelfController : public ILayoutController {};

/// Lets a rectangle opt out of its parent's layout group.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace Engine::UI
