#pragma once
/// ScaleableButton: on a button, shrinks it while pressed and bounces it back on release. Acts
/// only while the button is enabled and interactable.

#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "platform/UI/Button.h"
#include "platform/UI/EventInterfaces.h"

namespace Marrowby::UI {

class ScaleableButton : public Engine::Component,
                        public Engine::EventSystems::IPointerDownHandler,
                        public Engine::EventSystems::IPointerUpHandler {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.ScaleableButton";
    static void Reflect(Engine::TypeBuilder<ScaleableButton>& t);

    ScaleableButton() = default;

    float downScale = 0.9f;
    float upScale = 1.1f;
    float downDuration = 0.2f;
    float upDuration = 0.1f;
    float resetDuration = 0.1f;
    /// The button; the one on this object when not set.
    Engine::Ref<Engine::UI::Button> m_button;
    /// The scale animation running, if any.
    Engine::Tween::Ptr scaleTween;

    /// Press: stop the running animation, scale to downScale over downDuration.
    void OnPointerDown(Engine::EventSystems::PointerEventData& eventData) override;
    /// Release: stop the running animation, scale to upScale over upDuration, then to 1 over
    /// resetDuration.
    void OnPointerUp(Engine::EventSystems::PointerEventData& eventData) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool Acts() const;
    void StopTween();
};

}  // namespace Marrowby::UI
