#pragma once
/// NewGraphPopup: hands out the graph (collectable picture) of a bonus level finished for the
/// first time. It shows the level's picture (the level table's Icon, from the graph atlas);
/// OK fades the popup, flies the framed picture to the game page's graph counter
/// ("Content/Top/Graphics") in half a second while it turns once and shrinks, then records the
/// graph (GameSystem::AddGraph, which publishes "OnGraphAdd") and closes.

#include <memory>
#include <string_view>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {
class SpriteAtlas;
namespace UI {
class Button;
class Image;
}  // namespace UI
}  // namespace Engine

namespace Game::BVB {

class NewGraphPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.BVB.NewGraphPopup";
    static constexpr std::string_view PagePath = "BVB/Prefabs/UI/NewGraphPopup";
    /// Where the picture flies, below the game page.
    static constexpr std::string_view TargetPath = "Content/Top/Graphics";
    static constexpr float FlySeconds = 0.5f;
    static constexpr float FlyScale = 0.3f;

    /// Template fields: "_iconBG", "_icon", "_atlas", "_okButton".
    static void Reflect(Engine::TypeBuilder<NewGraphPopup>& t);
    /// Registers "Game.BVB.NewGraphPopup" for templates. Safe to repeat.
    static void Register();

    /// Opens the popup for the graph of level `cfgId` and completes when it has closed; a graph
    /// the player owns already opens nothing and completes at once.
    static Engine::Task<void> ShowIfNew(int cfgId);

    /// The OK button's action; later calls do nothing.
    void OnCloseClick();
    int CfgId() const { return _cfgId; }

protected:
    /// args[0]: the level-table id of the bonus level (int).
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageAwake() override;

private:
    Engine::Ref<Engine::UI::Image> _iconBG;
    Engine::Ref<Engine::UI::Image> _icon;
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    Engine::Ref<Engine::UI::Button> _okButton;
    int _cfgId = 0;
    bool _closing = false;
};

}  // namespace Game::BVB
