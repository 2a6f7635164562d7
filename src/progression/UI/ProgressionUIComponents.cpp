/*
 * Ties component types to the names under which templates refer to them. One call to
 * RegisterProgressionUIComponents passes the listed types through a small local helper, which
 * reads the name from the type itself. Nothing is kept here; the registrations live in the
 * engine's ComponentRegistry.
 */
#include "progression/UI/ProgressionUIComponents.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Puzzle/PuzzlePopups.h"
#include "progression/Puzzle/PuzzlesPage.h"
#include "progression/Redeem/GraphsWindow.h"
#include "progression/Redeem/RedeemDetailWindow.h"
#include "progression/Redeem/RedeemWindow.h"
#include "progression/Redeem/TextColorChangeToggle.h"
#include "progression/Shop/ShopWindow.h"
#include "progression/Rewards/RewardsPopup.h"
#include "progression/Time/TomorrowCountDownText.h"
#include "progression/UI/RaycastOnlyImg.h"
#include "progression/UI/ScaleableButton.h"
#include "progression/UI/ScreenAdapters.h"
#include "progression/UI/ScrollRect1.h"
#include "progression/UI/TweenToggle.h"
#include "progression/Wheel/SlotLine.h"
#include "progression/Wheel/Turntable.h"
#include "progression/Wheel/WheelDemo.h"

namespace Marrowby::UI {

namespace {
// T cannot be deduced and must be given explicitly. It needs a static TypeName, which is copied
// into a std::string for the registry, so renaming a component means changing its TypeName, not
// this list.
template <class T>
void Register() {
    Engine::ComponentRegistry::Register<T>(std::string(T::TypeName));
}
}  // namespace

// A new component needs its header above and a line here. Types outside Marrowby::UI and its
// enclosing Marrowby are written with their namespace.
void RegisterProgressionUIComponents() {
    Register<ScaleableButton>();
    Register<UIScreenAdapter>();
    Register<ScaleWithScreen>();
    Register<AnchorPosChangeWithScreen>();
    Register<TweenToggle>();
    Register<RaycastOnlyImg>();
    Register<Game::ScrollRect1>();
    Register<TomorrowCountDownText>();
    Register<Marrowby::Sdk::AdsButton>();
    Register<Marrowby::Play::Turntable>();
    Register<Marrowby::Play::SlotLine>();
    Register<Marrowby::Play::WheelDemo>();
    Register<Game::Redeem::RedeemDetailWindow>();
    Register<Game::Redeem::RedeemWindow>();
    Register<Game::Redeem::TextColorChangeToggle>();
    Register<Game::GraphsWindow>();
    Register<Game::Shop::ShopWindow>();
    Register<Game::Puzzle::PuzzlesPage>();
    Register<Game::Puzzle::PageBubble>();
    Register<Game::Puzzle::PuzzleItem>();
    Register<Game::Puzzle::RewardPuzzlePopup>();
    Register<Game::Puzzle::PuzzleDetailPopup>();
    Register<Game::Puzzle::PuzzleRulesPopup>();
    Register<Game::Puzzle::PuzzleButton>();
    Register<Game::Puzzle::MisteryBubblePopup>();
    // RewardsPopup goes through its own Register instead of the helper.
    Game::RewardsPopup::Register();
}

}  // namespace Marrowby::UI
