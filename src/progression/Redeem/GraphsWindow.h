#pragma once
/// GraphsWindow: the graph collection, one card per bonus level on a recycling grid, owned
/// graphs first and each group by ascending id. The order is fixed when the page is first
/// built; a graph collected while it stays open keeps its place.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/UI/Button.h"
#include "platform/UI/LoopGridView.h"
#include "platform/UI/Text.h"

namespace Game {

class GraphsWindow : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.GraphsWindow";
    static constexpr std::string_view PagePath = "BVB/Prefabs/UI/GraphsWindow";
    static constexpr std::string_view ItemTemplate = "GraphItem";

    /// Template fields: "listView", "_atlas", "_countText", "_redeemButton" (optional).
    static void Reflect(Engine::TypeBuilder<GraphsWindow>& t);

    /// `ids` with the owned ones first, each group ascending.
    static std::vector<int> SortOwnedFirst(std::vector<int> ids,
                                           const std::function<bool(int)>& owned);

    /// The special level ids in the order shown.
    const std::vector<int>& SpecialIds() const { return _specialEntries; }

    Engine::Ref<Engine::UI::LoopGridView> listView;
    std::shared_ptr<Engine::SpriteAtlas> _atlas;
    Engine::Ref<Engine::UI::Text> _countText;
    Engine::Ref<Engine::UI::Button> _redeemButton;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;

private:
    Engine::UI::LoopGridViewItem* OnGetItem(Engine::UI::LoopGridView& view, int index);

    std::vector<int> _specialEntries;
};

}  // namespace Game
