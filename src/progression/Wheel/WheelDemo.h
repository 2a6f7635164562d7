#pragma once
/// WheelDemo: drives a Turntable and a SlotLine on the demo page, since no game screen uses
/// them: both spin up, stop on a chosen item after a few seconds, rest, and go again, the
/// result written under them. Sector templates have a child "Wedge" (a radially filled disc)
/// and "Label"; reel items a child "Icon".

#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/Text.h"
#include "progression/Wheel/SlotLine.h"
#include "progression/Wheel/Turntable.h"

namespace Marrowby::Play {

class WheelDemo : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.Play.WheelDemo";
    static constexpr int kSectors = 8;
    static constexpr int kReelItems = 6;

    /// Template fields: "_turntable", "_slotLine", "_resultText", "_spinSeconds",
    /// "_restSeconds".
    static void Reflect(Engine::TypeBuilder<WheelDemo>& t);

protected:
    void Start() override;
    void Update() override;

private:
    void SpinBoth();
    void ShowResult();

    Engine::Ref<Turntable> _turntable;
    Engine::Ref<SlotLine> _slotLine;
    Engine::Ref<Engine::UI::Text> _resultText;
    float _spinSeconds = 2.5f;
    float _restSeconds = 1.5f;

    float _elapsed = 0;
    int _round = 0;
    bool _stopping = false;
    int _wheelResult = -1;
    int _reelResult = -1;
};

}  // namespace Marrowby::Play
