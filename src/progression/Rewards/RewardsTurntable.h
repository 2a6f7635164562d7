#pragma once
/// RewardsTurntable: the rewards popup's strip of multiplier slots with a pointer sweeping over
/// it. The sweep is our own clip: the pointer moves from the first slot to the last and back
/// (`_slotSeconds` per slot, on game time, looping until stopped); each time it reaches a slot,
/// OnChangeRvMultiple(index) runs, the first time for the slot under the pointer on the sweep's
/// first frame. Before that first call `multiple` and `multiplePercent` are 0. The slot under
/// the pointer is lit. Main thread only.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"

namespace Engine {
class RectTransform;
class Sprite;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Game {

class RewardsTurntable : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.RewardsTurntable";
    /// Template fields: "_pointer" (the moving pointer), "_slots" (slot images, in strip
    /// order), "_multipleTextList" (one text per slot), "_multipleList" (percents per slot),
    /// "_slotSeconds", "_slotSprite", "_litSlotSprite".
    static void Reflect(Engine::TypeBuilder<RewardsTurntable>& t);

    /// Multiplier of the slot last reached (percent / 100), and its percent.
    float multiple = 0;
    int multiplePercent = 0;
    /// Called after every slot change.
    std::function<void()> onMultipleChanged;

    /// Replaces the slots' percents when `percents` has as many elements as the strip has,
    /// rewriting the slot texts; otherwise keeps the template's. The slot already reached is
    /// read again from the new list.
    void SetMultipleArguments(const std::vector<int>* percents);
    /// The pointer reached slot `index`.
    void OnChangeRvMultiple(int index);

    /// Starts the sweep from the first slot (also what a reused popup does on opening).
    void Play();
    /// Stops the pointer where it is; the multiplier stays the last slot's.
    void Stop();
    bool IsPlaying() const { return _playing; }
    /// Slot the pointer reached last; -1 before the first.
    int CurrentIndex() const { return _index; }
    const std::vector<int>& multipleList() const { return _multipleList; }
    int SlotCount() const { return static_cast<int>(_slots.size()); }

protected:
    void Update() override;

private:
    /// Puts the pointer over the sweep position `t` (slot units, 0 … count−1) and reports a
    /// slot it reached.
    void PlaceAt(float t);
    void RefreshTexts();
    /// Where the sweep stands, in slot units.
    float SweepPosition() const;

    Engine::Ref<Engine::RectTransform> _pointer;
    std::vector<Engine::Ref<Engine::UI::Image>> _slots;
    std::vector<Engine::Ref<Engine::UI::Text>> _multipleTextList;
    std::vector<int> _multipleList;
    float _slotSeconds = 0.18f;
    std::shared_ptr<Engine::Sprite> _slotSprite, _litSlotSprite;

    bool _playing = false;
    bool _started = false;
    float _time = 0;
    int _index = -1;
};

}  // namespace Game
