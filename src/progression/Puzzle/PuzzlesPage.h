#pragma once
/// The puzzle collection's pages: the puzzles page with one line per puzzle and its bubbles,
/// and the play screen's puzzle button that cycles through the pictures.
///
/// A bubble is opened by a rewarded ad: the ad button on the bubble's object calls
/// PageBubble::OnAdRewarded once the video rewards the player.

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/Tween.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "progression/Puzzle/PuzzleSystemData.h"

namespace Game::Puzzle {

/// One bubble of the puzzles page: a puzzle's picture (Id > 0) or a mystery piece (Id ≤ 0).
/// The AdsButton on the same object (placement "puzzle") opens it.
class PageBubble : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PageBubble";
    static constexpr std::string_view AdPlacement = "puzzle";
    static constexpr float PopSeconds = 0.3f;
    /// Template fields: "icon", "purplePiece", "atlas", "pieceSprite".
    static void Reflect(Engine::TypeBuilder<PageBubble>& t);

    int Id() const { return _id; }
    /// Shows the puzzle (or the mystery piece) and pops the bubble in.
    void SetId(int id);
    /// The rewarded ad of this bubble paid out: open it and show what replaces it.
    void OnAdRewarded();

    Engine::Ref<Engine::UI::Image> icon;
    Engine::Ref<Engine::GameObject> purplePiece;
    std::shared_ptr<Engine::SpriteAtlas> atlas;
    std::shared_ptr<Engine::Sprite> pieceSprite;

protected:
    void Awake() override;

private:
    int _id = 0;
    Engine::Tween::Ptr _pop;
};

/// One puzzle's line: name, picture, progress in pieces; redeems when the target is reached,
/// else opens the puzzle's detail popup.
class PuzzleItem : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleItem";
    static constexpr std::string_view DetailPopupPath = "Puzzle/Prefabs/PuzzleDetailPopup";
    /// Template fields: "nameText", "countText", "iconImg", "progress", "atlas", "button",
    /// "progress1" (the bar when redeemable), "progress2".
    static void Reflect(Engine::TypeBuilder<PuzzleItem>& t);

    /// Shows `data` and follows its owned units until replaced or destroyed.
    void SetData(PuzzleData* data);
    bool IsRedeemable() const { return _isRedeemable; }
    void OnClick();

    Engine::Ref<Engine::UI::Text> nameText;
    Engine::Ref<Engine::UI::Text> countText;
    Engine::Ref<Engine::UI::Image> iconImg;
    Engine::Ref<Engine::UI::Image> progress;
    std::shared_ptr<Engine::SpriteAtlas> atlas;
    Engine::Ref<Engine::UI::Button> button;
    std::shared_ptr<Engine::Sprite> progress1;
    std::shared_ptr<Engine::Sprite> progress2;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void OnCount(int count);

    bool _isRedeemable = false;
    int _id = 0;
    const Cfg::PuzzleCfgEntry* _row = nullptr;
    std::shared_ptr<Engine::IDisposable> _subscription;
};

class PuzzlesPage : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzlesPage";
    static constexpr std::string_view PagePath = "Puzzle/Prefabs/PuzzlesPage";
    static constexpr std::string_view RulesPopupPath = "Puzzle/Prefabs/PuzzleRulesPopup";
    /// Template fields: "itemsContainer", "prefab", "rulesButton", "addressButton".
    static void Reflect(Engine::TypeBuilder<PuzzlesPage>& t);

    const std::vector<Engine::Ref<PageBubble>>& Bubbles() const { return _bubbles; }
    int ItemCount() const { return static_cast<int>(_items.size()); }

    Engine::Ref<Engine::GameObject> itemsContainer;
    std::shared_ptr<Engine::Prefab> prefab;
    Engine::Ref<Engine::UI::Button> rulesButton;
    Engine::Ref<Engine::UI::Button> addressButton;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;

private:
    std::vector<Engine::Ref<PageBubble>> _bubbles;
    std::vector<Engine::Ref<PuzzleItem>> _items;
};

}  // namespace Game::Puzzle
