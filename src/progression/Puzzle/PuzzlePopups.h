#pragma once
/// The puzzle collection's popups (pieces received, a puzzle's detail, the rules) and the play
/// screen's puzzle button.

#include <memory>
#include <string_view>
#include <vector>

#include "config/Tables/PuzzleCfg.h"
#include "framework/Page/PageBase.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "progression/Ads/AdsButton.h"

namespace Game::Puzzle {

/// Pieces a bubble gave (arguments: puzzle id, units). Its effect stays off once another popup
/// covered it.
class RewardPuzzlePopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.RewardPuzzlePopup";
    /// Template fields: "nameText", "iconImg", "atlas", "countText", "effect".
    static void Reflect(Engine::TypeBuilder<RewardPuzzlePopup>& t);

    Engine::Ref<Engine::UI::Text> nameText;
    Engine::Ref<Engine::UI::Image> iconImg;
    std::shared_ptr<Engine::SpriteAtlas> atlas;
    Engine::Ref<Engine::UI::Text> countText;
    Engine::Ref<Engine::GameObject> effect;

protected:
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPopupPause() override;
};

/// A puzzle's picture and what redeeming it takes (argument: the puzzle's PuzzleCfg row, or its
/// id).
class PuzzleDetailPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleDetailPopup";
    /// Template fields: "iconImg", "atlas", "desText".
    static void Reflect(Engine::TypeBuilder<PuzzleDetailPopup>& t);

    Engine::Ref<Engine::UI::Image> iconImg;
    std::shared_ptr<Engine::SpriteAtlas> atlas;
    Engine::Ref<Engine::UI::Text> desText;

protected:
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
};

class PuzzleRulesPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleRulesPopup";
    /// Template field: "feedbackText".
    static void Reflect(Engine::TypeBuilder<PuzzleRulesPopup>& t);

    Engine::Ref<Engine::UI::Text> feedbackText;

protected:
    void OnPageStart() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
};

/// A popup offering a mystery bubble for a rewarded ad; no screen opens it. Its ad button calls
/// OnAdRewarded, which opens the bubble and closes the popup.
class MisteryBubblePopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.MisteryBubblePopup";
    static constexpr std::string_view PagePath = "Puzzle/Prefabs/MisteryBubblePopup";
    static constexpr std::string_view AdPlacement = "puzzle";
    /// Template field: "adButton".
    static void Reflect(Engine::TypeBuilder<MisteryBubblePopup>& t);
    void OnAdRewarded();

    Engine::Ref<Marrowby::Sdk::AdsButton> adButton;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
};

/// On the play screen: a random showable puzzle's picture, changing every 2 s while shown.
class PuzzleButton : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleButton";
    static constexpr float ChangeSeconds = 2.0f;
    static constexpr std::string_view AtlasPath = "PuzzleTextures/Puzzles";
    /// Template field: "icon".
    static void Reflect(Engine::TypeBuilder<PuzzleButton>& t);

    Engine::Ref<Engine::UI::Image> icon;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void ShowRandom();

    std::vector<std::string> _images;
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    float _elapsed = 0;
};

}  // namespace Game::Puzzle
