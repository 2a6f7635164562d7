#include "progression/UI/ProgressionUIComponents.h"

#include <string>

#include "platform/ComponentRegistry.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Rewards/RewardsPopup.h"
#include "progression/Time/TomorrowCountDownText.h"
#include "progression/UI/RaycastOnlyImg.h"
#include "progression/UI/ScaleableButton.h"
#include "progression/UI/ScreenAdapters.h"
#include "progression/UI/ScrollRect1.h"
#include "progression/UI/TweenToggle.h"

namespace Marrowby::UI {

namespace {
template <class T>
void Register() {
    Engine::ComponentRegistry::Register<T>(std::string(T::TypeName));
}
}  // namespace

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
    Game::RewardsPopup::Register();
}

}  // namespace Marrowby::UI
