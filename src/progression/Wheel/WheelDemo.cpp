/*
 * Repeats rounds of spinning, stopping and resting on a single timer, _elapsed. Start attaches the
 * handlers, fills both components and begins the first round. Update orders the stops once the
 * spin time is over, then waits until both are idle and the rest time has passed. The stop
 * handlers store an index each and redraw the shared result text.
 */
#include "progression/Wheel/WheelDemo.h"

#include <array>
#include <string>

#include "platform/Assets.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"

namespace Marrowby::Play {

namespace {

// Indexed modulo 4, so eight sectors run through the colours twice and no neighbours match, the
// last and first included.
constexpr std::array<std::uint32_t, 4> kSectorColours{0xFFB703, 0x3A86FF, 0xE63946, 0x2DC653};
constexpr std::array<const char*, WheelDemo::kReelItems> kReelIcons{
    "Common/Sprites/UI/coin", "Common/Sprites/UI/cash", "Common/Sprites/UI/star",
    "Puzzle/Sprites/piece",   "BVB/Sprites/Balls/Fire", "Common/Sprites/UI/check"};
// Must keep the order of kReelIcons, since one reel index selects from both.
constexpr std::array<const char*, WheelDemo::kReelItems> kReelNames{"coin",  "cash", "star",
                                                                    "piece", "ball", "check"};

// Unpacks red, green and blue from high to low byte: 0xFFB703 gives 255, 183 and 3, each divided
// by 255. Alpha is full.
Engine::Color FromHex(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
            1.0f};
}

int Prize(int sector) {
    return (sector + 1) * 50;
}

template <class T>
std::shared_ptr<T> ChildComponent(Engine::GameObject& object, std::string_view name) {
    auto* child = object.transform().Find(name);
    return child ? child->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

void WheelDemo::Reflect(Engine::TypeBuilder<WheelDemo>& t) {
    t.Field("_turntable", &WheelDemo::_turntable)
        .Field("_slotLine", &WheelDemo::_slotLine)
        .Field("_resultText", &WheelDemo::_resultText)
        .Field("_spinSeconds", &WheelDemo::_spinSeconds)
        .Field("_restSeconds", &WheelDemo::_restSeconds);
}

// Handlers are set before InitItems, because filling the wheel already calls onItemRefresh for its
// sectors. The stop handlers look the demo up through a Ref when called, not through a bare
// pointer.
void WheelDemo::Start() {
    Engine::Ref<WheelDemo> self(this->self<WheelDemo>());
    if (auto wheel = _turntable.Get()) {
        wheel->onItemRefresh = [](Engine::GameObject& sector, int index) {
            if (auto wedge = ChildComponent<Engine::UI::Image>(sector, "Wedge")) {
                wedge->SetColor(
                    FromHex(kSectorColours[static_cast<size_t>(index) % kSectorColours.size()]));
                // With eight sectors this fills 0.125 of the disc, 45 degrees, and the turn below
                // is 22.5.
                wedge->SetFillAmount(1.0f / kSectors);
                // The fill starts at the top and runs clockwise: half a sector back centres it.
                wedge->transform().SetLocalEulerAngles({0, 0, 180.0f / kSectors});
            }
            if (auto label = ChildComponent<Engine::UI::Text>(sector, "Label"))
                label->SetText(std::to_string(Prize(index)));
        };
        wheel->onStop = [self](Engine::GameObject&, int index) {
            if (auto demo = self.Get()) {
                demo->_wheelResult = index;
                demo->ShowResult();
            }
        };
        wheel->InitItems(kSectors);
    }
    if (auto reel = _slotLine.Get()) {
        reel->onItemRefresh = [](Engine::GameObject& item, int index) {
            if (auto icon = ChildComponent<Engine::UI::Image>(item, "Icon"))
                icon->SetSprite(Engine::Assets::Load<Engine::Sprite>(
                    kReelIcons[static_cast<size_t>(index) % kReelIcons.size()]));
        };
        reel->onStop = [self](Engine::GameObject&, int index) {
            if (auto demo = self.Get()) {
                demo->_reelResult = index;
                demo->ShowResult();
            }
        };
        reel->InitItems(kReelItems);
    }
    SpinBoth();
}

void WheelDemo::SpinBoth() {
    _elapsed = 0;
    _stopping = false;
    if (auto wheel = _turntable.Get()) wheel->Spin();
    if (auto reel = _slotLine.Get()) reel->Spin();
    if (auto text = _resultText.Get()) text->SetText("Spinning...");
}

// Runs once per stop, so the first to finish is shown alone and the second completes the line. An
// index of -1 means that result is not in yet.
void WheelDemo::ShowResult() {
    auto text = _resultText.Get();
    if (!text) return;
    std::string line;
    if (_wheelResult >= 0) line += "Wheel: " + std::to_string(Prize(_wheelResult)) + " coins";
    if (_reelResult >= 0)
        line += std::string(line.empty() ? "" : "   ") +
                "Reel: " + kReelNames[static_cast<size_t>(_reelResult)];
    text->SetText(line);
}

void WheelDemo::Update() {
    _elapsed += static_cast<float>(Engine::Time::deltaTime());
    auto wheel = _turntable.Get();
    auto reel = _slotLine.Get();
    if (!_stopping) {
        if (_elapsed < _spinSeconds) return;
        // A different item each round, the same for every run.
        ++_round;
        // Cleared before the stops are ordered, so the first result is not shown beside one from
        // the previous round.
        _wheelResult = _reelResult = -1;
        // Round 1 picks sector 4 (250 coins) and reel item 3. A step of 3 reaches all eight
        // sectors in eight rounds; the reel's step of 2 cycles through items 3, 5 and 1.
        if (wheel) wheel->StopToItem((_round * 3 + 1) % kSectors);
        if (reel) reel->StopToItem((_round * 2 + 1) % kReelItems);
        _stopping = true;
        _elapsed = 0;
        return;
    }
    // A missing component counts as done, so the other one can run alone.
    const bool wheelDone = !wheel || wheel->State() == TurntableState::Idle;
    const bool reelDone = !reel || reel->State() == SlotState::Idle;
    if (!wheelDone || !reelDone) {
        // Held at zero while something still moves, so the rest is timed from the later stop.
        _elapsed = 0;
        return;
    }
    if (_elapsed >= _restSeconds) SpinBoth();
}

}  // namespace Marrowby::Play
