/*
 * Moves a pointer back and forth over a row of slots and keeps the multiplier of the nearest one.
 * Play resets the sweep, Update adds up frame time, SweepPosition turns that time into a position
 * in slot units, and PlaceAt moves the pointer there. When the nearest slot changes,
 * OnChangeRvMultiple stores its percent, lights it and tells the listener.
 */
#include "progression/Rewards/RewardsTurntable.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Time.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "progression/GameUtils.h"

namespace Game {

void RewardsTurntable::Reflect(Engine::TypeBuilder<RewardsTurntable>& t) {
    t.Field("_pointer", &RewardsTurntable::_pointer)
        .Field("_slots", &RewardsTurntable::_slots)
        .Field("_multipleTextList", &RewardsTurntable::_multipleTextList)
        .Field("_multipleList", &RewardsTurntable::_multipleList)
        .Field("_slotSeconds", &RewardsTurntable::_slotSeconds)
        .Field("_slotSprite", &RewardsTurntable::_slotSprite)
        .Field("_litSlotSprite", &RewardsTurntable::_litSlotSprite);
}

void RewardsTurntable::SetMultipleArguments(const std::vector<int>* percents) {
    if (!percents || percents->size() != _multipleList.size()) return;
    _multipleList = *percents;
    RefreshTexts();
    // The index is unchanged, so PlaceAt would not report this slot again; without the call the
    // old percent would stand until the pointer reached another slot.
    if (_index >= 0) OnChangeRvMultiple(_index);
}

void RewardsTurntable::RefreshTexts() {
    for (std::size_t i = 0; i < _multipleTextList.size() && i < _multipleList.size(); ++i)
        if (auto text = _multipleTextList[i].Get())
            text->SetText(GameUtils::MultiplePercentToString(_multipleList[i]));
}

void RewardsTurntable::OnChangeRvMultiple(int index) {
    if (index < 0 || index >= static_cast<int>(_multipleList.size())) return;
    _index = index;
    multiplePercent = _multipleList[static_cast<std::size_t>(index)];
    // A percent of 250 gives a multiplier of 2.5.
    multiple = static_cast<float>(multiplePercent) / 100.0f;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        auto slot = _slots[i].Get();
        const auto& sprite = static_cast<int>(i) == index ? _litSlotSprite : _slotSprite;
        if (slot && sprite) slot->SetSprite(sprite);
    }
    // Called last, so the listener reads the new values.
    if (onMultipleChanged) onMultipleChanged();
}

void RewardsTurntable::Play() {
    _playing = true;
    _started = false;
    _time = 0;
    // No slot has index -1, so the first PlaceAt reports even slot 0.
    _index = -1;
    multiple = 0;
    multiplePercent = 0;
    RefreshTexts();
}

void RewardsTurntable::Stop() {
    // Stopped before its first frame, the pointer still stands on a slot: that one counts, so a
    // multiplier taken at once is never 0.
    if (_playing && _index < 0 && !_slots.empty()) PlaceAt(SweepPosition());
    _playing = false;
}

float RewardsTurntable::SweepPosition() const {
    const float last = static_cast<float>(_slots.size()) - 1;
    // A single slot or a non-positive time keeps the pointer on the first slot and avoids dividing
    // by zero.
    if (last <= 0 || _slotSeconds <= 0) return 0;
    // There and back: 0 → last → 0, `_slotSeconds` per slot.
    const float period = 2 * last;
    float t = std::fmod(_time / _slotSeconds, period);
    // With five slots, last is 4 and the period 8; after five slot times t is 5 and folds back to
    // 3.
    if (t > last) t = period - t;
    return t;
}

void RewardsTurntable::Update() {
    if (!_playing || _slots.empty()) return;
    // The first frame reports the slot the pointer starts on; later frames move it.
    if (_started) _time += static_cast<float>(Engine::Time::deltaTime());
    _started = true;
    PlaceAt(SweepPosition());
}

// Needs at least one slot, since `size() - 1` would wrap around; both callers check this.
void RewardsTurntable::PlaceAt(float t) {
    const auto lower = static_cast<std::size_t>(
        std::clamp(std::floor(t), 0.0f, static_cast<float>(_slots.size() - 1)));
    const std::size_t upper = std::min(lower + 1, _slots.size() - 1);
    auto a = _slots[lower].Get();
    auto b = _slots[upper].Get();
    auto pointer = _pointer.Get();
    if (pointer && a && b) {
        const float f = t - static_cast<float>(lower);
        const float xa = a->rectTransform().anchoredPosition().x;
        const float xb = b->rectTransform().anchoredPosition().x;
        auto at = pointer->anchoredPosition();
        // At t = 1.25 the pointer stands a quarter of the way from slot 1 to slot 2. On the last
        // slot both ends are the same, so it stays there.
        at.x = xa + (xb - xa) * f;
        pointer->SetAnchoredPosition(at);
    }
    // The slot reached is the one the pointer is nearest to.
    const int index = static_cast<int>(std::lround(t));
    // Reports changes only, not every frame. The switch comes halfway: 1.5 rounds to 2.
    if (index != _index) OnChangeRvMultiple(index);
}

}  // namespace Game
