#pragma once
// What the game's pages need registered before the framework starts: the engine's and the UI's
// components, the page and progression components, the toast, the table and game server
// managers (bvb registers the same before Orrin::Initialize).

#include "config/CfgManager.h"
#include "framework/Page/PageBase.h"
#include "gameserver/ServerManager.h"
#include "platform/EngineComponents.h"
#include "platform/UI/InputComponents.h"
#include "progression/ToastPopup.h"
#include "progression/UI/ProgressionUIComponents.h"

namespace TestSupport {

inline void RegisterPageLayers() {
    Engine::RegisterEngineComponents();
    Engine::RegisterUIInputComponents();
    OFramework::Page::RegisterPageComponents();
    Marrowby::UI::RegisterProgressionUIComponents();
    Game::ToastPopup::Register();
    OFramework::Cfg::RegisterConfigManagers();
    Marrowby::Server::RegisterServerManager();
}

}  // namespace TestSupport
