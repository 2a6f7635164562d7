#pragma once
/// Components that fit UI elements to the screen at start, measured on the default page canvas
/// against the page settings' reference resolution. Without a page manager they do nothing.

#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"

namespace Marrowby::UI {

/// On tall screens (default page canvas height / width ≥ 1.9) moves the element's top edge by
/// topOffeset and its bottom edge by buttomOffeset; elsewhere does nothing.
class UIScreenAdapter : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.UIScreenAdapter";
    static constexpr float kTallAspect = 1.9f;
    static void Reflect(Engine::TypeBuilder<UIScreenAdapter>& t);

    UIScreenAdapter() = default;

    bool top = true;
    bool bottom = true;
    float topOffeset = -44;
    float buttomOffeset = 34;

protected:
    void Start() override;
};

/// Sets the element's uniform scale to max(canvas width / reference width, canvas height /
/// reference height).
class ScaleWithScreen : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.ScaleWithScreen";

    ScaleWithScreen() = default;

protected:
    void Start() override;
};

/// Multiplies the element's anchored position by (canvas width / reference width, canvas
/// height / reference height).
class AnchorPosChangeWithScreen : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.AnchorPosChangeWithScreen";

    AnchorPosChangeWithScreen() = default;

protected:
    void Start() override;
};

}  // namespace Marrowby::UI
