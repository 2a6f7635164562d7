#include "play/PlayComponents.h"
#include "play/UI/GamePage.h"
#include "play/UI/GameSceneLauncher.h"
#include "play/UI/NewGraphPopup.h"
#include "play/UI/SuccessPopup.h"
#include "progression/ToastPopup.h"
#include "progression/UI/ProgressionUIComponents.h"

namespace Game::BVB {

void RegisterPlayPageComponents() {
    // The templates use the shared buttons and touch areas.
    Marrowby::UI::RegisterProgressionUIComponents();
    GamePage::Register();
    GameSceneLauncher::Register();
    SuccessPopup::Register();
    NewGraphPopup::Register();
    ToastPopup::Register();
}

}  // namespace Game::BVB
