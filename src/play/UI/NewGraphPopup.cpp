/*
 * Shows a newly won graph and records it once the player confirms. ShowIfNew opens the page and
 * waits for its closing, OnPageCreate fills in the picture, and OnCloseClick plays the flight and
 * then calls AddGraph before Close. That order means whoever awaits ShowIfNew finds the graph
 * already recorded after a normal OK.
 */
#include "play/UI/NewGraphPopup.h"

#include <any>
#include <string>

#include "config/Tables/GameLevelCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Page/PageManager.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/Button.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Image.h"
#include "play/UI/GamePage.h"
#include "progression/GameSystem/GameSystem.h"

namespace Game::BVB {

void NewGraphPopup::Register() {
    if (Engine::ComponentRegistry::Find<NewGraphPopup>()) return;
    Engine::ComponentRegistry::Register<NewGraphPopup>(std::string(TypeName));
}

void NewGraphPopup::Reflect(Engine::TypeBuilder<NewGraphPopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_iconBG", &NewGraphPopup::_iconBG)
        .Field("_icon", &NewGraphPopup::_icon)
        .Field("_atlas", &NewGraphPopup::_atlas)
        .Field("_okButton", &NewGraphPopup::_okButton);
}

// Completes at once, recording nothing, when there is no GameSystem or page manager. A failed
// opening is logged and handled like a null page.
Engine::Task<void> NewGraphPopup::ShowIfNew(int cfgId) {
    auto* game = GameSystem::Instance();
    if (!game || game->IsGraphExist(cfgId) || !OFramework::Orrin::PageMgr()) co_return;
    OFramework::Orrin::PagePtr page;
    try {
        auto open = OFramework::Orrin::OpenPageAsync(std::string(PagePath), {std::any(cfgId)});
        page = co_await open;
    } catch (const std::exception& e) {
        OFramework::PDebug::LogError("{0} could not be opened: {1}", std::string(PagePath),
                                     std::string(e.what()));
    }
    if (!page) {
        // The graph is the player's all the same.
        game->AddGraph(cfgId);
        co_return;
    }
    // The close task is taken first and the page reference dropped before waiting, so this
    // coroutine does not keep the popup alive through its own wait.
    auto closed = page->WaitForClose();
    page.reset();
    co_await closed;
}

void NewGraphPopup::OnPageAwake() {
    auto button = _okButton.Get();
    if (!button) return;
    std::weak_ptr<NewGraphPopup> weak = self<NewGraphPopup>();
    OFramework::UIExtensions::AddButtonClick(
        *button,
        [weak] {
            if (auto popup = weak.lock(); popup && !popup->IsDestroyed()) popup->OnCloseClick();
        },
        *this);
}

void NewGraphPopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    _cfgId = args.Get<int>(0);
    _closing = false;
    if (auto group = GetComponent<Engine::UI::CanvasGroup>()) group->SetAlpha(1);
    const Cfg::GameLevelCfgEntry* row = nullptr;
    if (auto table = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>()) row = table->FindEntry(_cfgId);
    auto icon = _icon.Get();
    // A missing row, atlas or sprite leads to the same logged error, and the popup stays usable so
    // the graph can still be collected.
    std::shared_ptr<Engine::Sprite> sprite =
        row && _atlas ? _atlas->GetSprite(row->Icon()) : nullptr;
    if (icon && sprite) icon->SetSprite(sprite);
    if (!sprite)
        OFramework::PDebug::LogError("{0}: no graph picture for level {1}", std::string(PagePath),
                                     _cfgId);
}

void NewGraphPopup::OnCloseClick() {
    // A second press during the flight would otherwise start another one and record the graph
    // twice.
    if (_closing || IsClosed()) return;
    _closing = true;
    auto group = GetComponent<Engine::UI::CanvasGroup>();
    if (!group) group = gameObject().AddComponent<Engine::UI::CanvasGroup>();
    group->SetAlpha(0);
    group->SetInteractable(false);

    std::weak_ptr<NewGraphPopup> weak = self<NewGraphPopup>();
    const int id = _cfgId;
    // Holds the id by value and the popup weakly, so the graph is recorded even if the popup is
    // destroyed during the flight.
    auto finish = [weak, id] {
        if (auto* game = GameSystem::Instance()) game->AddGraph(id);
        if (auto popup = weak.lock(); popup && !popup->IsDestroyed() && !popup->IsClosed())
            popup->Close();
    };
    auto frame = _iconBG.Get();
    // If the game page or the target object is not found this stays null, and the picture turns
    // and shrinks where it is.
    Engine::Transform* target = nullptr;
    if (auto* pages = OFramework::Orrin::PageMgr())
        if (auto page = pages->FindPage(GamePage::PagePath))
            target = page->transform().Find(TargetPath);
    // With no frame to fly, the graph is recorded and the popup closed straight away.
    if (!frame) {
        finish();
        return;
    }
    auto& t = frame->transform();
    // Out from under the popup, so its fade does not take the picture along.
    if (Engine::Transform* parent = transform().parent()) t.SetParent(parent, true);
    // A z angle of 0 becomes 360, which looks the same at rest; FastBeyond360 makes the tween
    // travel the whole way, where the shortest path would not move at all.
    Engine::Vector3 spin = _icon.Get() ? _icon->transform().eulerAngles() : t.eulerAngles();
    spin.z += 360;
    Engine::Ref<Engine::GameObject> frameObject = frame->gameObject().self();
    auto flight = Engine::Sequence::Create();
    flight->Append(Engine::Tween::Move(t, target ? target->position() : t.position(), FlySeconds));
    // Join runs the turn and the shrinking beside the move, so all three end after FlySeconds and
    // the callback follows them.
    flight->Join(Engine::Tween::Rotate(t, spin, FlySeconds, Engine::RotateMode::FastBeyond360));
    flight->Join(Engine::Tween::Scale(t, FlyScale, FlySeconds));
    flight->AppendCallback([finish, frameObject] {
        finish();
        // The frame no longer hangs below the popup, so closing the popup does not remove it.
        if (auto f = frameObject.Get()) Engine::Destroy(f);
    });
}

}  // namespace Game::BVB
