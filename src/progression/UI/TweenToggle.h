#pragma once
/// TweenToggle: the look of an on/off switch. Shows the on or off background and slides the
/// knob to local x = +23 (on) or −23 (off): placed at start, animated on every change.

#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/Tween.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Toggle.h"

namespace Marrowby::UI {

class TweenToggle : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.TweenToggle";
    static constexpr float kKnobX = 23;
    static void Reflect(Engine::TypeBuilder<TweenToggle>& t);

    TweenToggle() = default;

    Engine::Ref<Engine::UI::Toggle> _toggle;
    Engine::Ref<Engine::UI::Image> _toggleBgImg;
    std::shared_ptr<Engine::Sprite> _toggleOffSprite;
    std::shared_ptr<Engine::Sprite> _toggleOnSprite;
    /// The knob.
    Engine::Ref<Engine::RectTransform> _swichButtonTF;
    float _aniDurantion = 0.25f;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void ShowBackground(bool on);
    void OnValueChanged(bool on);

    Engine::Tween::Ptr _knobTween;
    Engine::Ref<Engine::UI::Toggle> _listened;
    int _listener = 0;
};

}  // namespace Marrowby::UI
