#include "play/PlayComponents.h"
#include "play/UI/GamePage.h"
#include "play/UI/GameSceneLauncher.h"
#include "play/UI/SuccessPopup.h"
#include "progression/ToastPopup.h"

namespace Game::BVB {

void RegisterPlayPageComponents() {
    GamePage::Register();
    GameSceneLauncher::Register();
    SuccessPopup::Register();
    ToastPopup::Register();
}

}  // namespace Game::BVB
