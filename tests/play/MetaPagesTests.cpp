// The meta screens on the shipped templates: the redeem page's tabs, tiers, toasts and graphs
// section, the graph collection's order, the ball skin shop, and every meta template loading.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GamePageFixture.h"
#include "platform/Assets.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Text.h"
#include "platform/UI/Toggle.h"
#include "progression/Puzzle/PuzzleFormat.h"
#include "progression/Puzzle/PuzzleSystem.h"
#include "progression/Puzzle/PuzzlesPage.h"
#include "progression/Redeem/GraphsWindow.h"
#include "progression/Redeem/RedeemDetailWindow.h"
#include "progression/Redeem/RedeemTiers.h"
#include "progression/Shop/ShopWindow.h"
#include "progression/Shop/SkinShop.h"

namespace {

using Game::Redeem::RedeemDetailWindow;

// Gives the tests two lookups by template path, so they check what the shipped templates show. A
// renamed or dropped node comes out as a failed comparison that names the path, not as a crash.
class MetaPagesTest : public PlayPageTests::PlayPageFixture {
protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already set when the base
    // class does its set-up work. PuzzlePagesTest gets it the same way by inheritance.
    MetaPagesTest() { useShippedAssets = true; }

    // Gives the text at a path below `root`. When the node or its Text is absent, the result is a
    // marker with the path in it, so the EXPECT_EQ failure says which node was not found. The
    // active flag is not looked at: a hidden text still reads.
    static std::string TextAt(const Engine::GameObject& root, std::string_view path) {
        auto* child = root.transform().Find(path);
        auto text = child ? child->gameObject().GetComponent<Engine::UI::Text>() : nullptr;
        return text ? text->text() : "<missing " + std::string(path) + ">";
    }
    // Reads the node's own flag only, so a hidden parent makes no difference. A missing node also
    // gives false; the tests therefore pair a false check with a true one on the same path.
    static bool ActiveAt(const Engine::GameObject& root, std::string_view path) {
        auto* child = root.transform().Find(path);
        return child && child->gameObject().activeSelf();
    }
};

TEST_F(MetaPagesTest, TheCoinTabShowsItsTiersLabelsAndCosts) {
    // The page argument picks the tab. Tab 1 counts its goals in item 3002 and opens with its
    // first tier, class 0, selected.
    auto page = OpenPage<RedeemDetailWindow>(std::string(RedeemDetailWindow::PagePath), {1});
    ASSERT_TRUE(page);
    const auto& root = page->gameObject();
    EXPECT_EQ(page->Tab(), 1);
    EXPECT_EQ(page->Class(), 0);
    EXPECT_EQ(page->TargetItemId(), 3002);
    EXPECT_EQ(page->TargetItemCount(), 10'000'000);
    // The tier label shortens the target count (10,000,000 becomes 10M), while the cost line
    // further down writes the same number out in full.
    EXPECT_EQ(TextAt(root, "Panel/Tiers/Tier0/Label"), "10M");
    EXPECT_EQ(TextAt(root, "Panel/Tiers/Tier1/Label"), "16M");
    EXPECT_EQ(TextAt(root, "Panel/Tiers/Tier2/Label"), "30M");
    EXPECT_EQ(TextAt(root, "Panel/Detail/Value"), "$10");
    EXPECT_EQ(TextAt(root, "Panel/Detail/Cost/Text"), "10,000,000");

    // A tier toggle switched on refreshes at once; the cash tab brings back its own table.
    page->_classToggles[2]->SetIsOn(true);
    // No frame runs between the toggle and these checks, so the refresh has to happen inside
    // SetIsOn. Moving to tier 2 takes the value from $10 to $50 and the target from 10M to 30M.
    EXPECT_EQ(TextAt(root, "Panel/Detail/Value"), "$50");
    EXPECT_EQ(page->TargetItemCount(), 30'000'000);
    page->_cashTabToggle->SetIsOn(true);
    // Tier 0 of the cash tab is labelled 1000 but the detail reads $5000, so changing tabs does
    // not fall back to the first tier. The 500,000 units shown as $5000 make a hundred units to
    // the dollar.
    EXPECT_EQ(TextAt(root, "Panel/Tiers/Tier0/Label"), "1000");
    EXPECT_EQ(TextAt(root, "Panel/Detail/Value"), "$5000");
    EXPECT_EQ(page->TargetItemId(), 3001);
    EXPECT_EQ(page->TargetItemCount(), 500'000);
}

TEST_F(MetaPagesTest, TheGraphsSectionShowsFromTheSmallestGoal) {
    // Both balances stop one unit short of their smallest goals, 100,000 cash and 10,000,000
    // coins. The coin line subtracts what a new player already holds; the cash line does not, so
    // it relies on a start at zero.
    system->AddItem(3001, 99'999);
    system->AddItem(3002, 9'999'999 - system->GetItem(3002));
    auto page = OpenPage<RedeemDetailWindow>(std::string(RedeemDetailWindow::PagePath), {0});
    ASSERT_TRUE(page);
    EXPECT_FALSE(ActiveAt(page->gameObject(), "Panel/Graphs"));
    system->AddItem(3001, 1);
    // The unit just added brings cash to exactly 100,000. The page stays open, and its refresh is
    // called by hand so that the section is evaluated again with the new balance.
    page->OnSelectChanged();
    EXPECT_TRUE(ActiveAt(page->gameObject(), "Panel/Graphs"));
    EXPECT_EQ(TextAt(page->gameObject(), "Panel/Graphs/Description"), "Unlock all 8 Graphs");
    EXPECT_EQ(TextAt(page->gameObject(), "Panel/Graphs/Progress/Count"), "0/8");
}

// Needs no page or game system: the toast follows from the tab, the owned count and the target
// alone. A shortage is reported first; once the target is covered, the toast asks for the graphs
// instead.
TEST(RedeemTiers, TheCashOutToastNamesWhatIsMissing) {
    using Game::Redeem::RedeemToastFor;
    using Game::Redeem::TierOf;
    struct Case {
        int tab, tier, owned;
        std::string key;
        int missing;  // -1: no argument
    };
    // With 150,000 cash, tier 1 is still out of reach but tier 0 is covered. For coins, 10,000,000
    // less 4,000,000 leaves 6,000,000 as the argument, and owning exactly 30,000,000 already
    // counts as enough for tier 2.
    for (const Case& c : {Case{0, 1, 150'000, "redeem_cash_not_enough", -1},
                          Case{0, 0, 150'000, "collect_graph_first", -1},
                          Case{1, 0, 4'000'000, "redeem_coin_not_enough", 6'000'000},
                          Case{1, 2, 30'000'000, "collect_graph_first", -1}}) {
        // The tier is part of the trace because two cases share the key collect_graph_first.
        SCOPED_TRACE(c.key + " " + std::to_string(c.tier));
        const auto toast = RedeemToastFor(c.tab, c.owned, TierOf(c.tab, c.tier).targetCount);
        EXPECT_EQ(toast.key, c.key);
        if (c.missing < 0) {
            EXPECT_TRUE(toast.args.empty());
        } else {
            // Has to be an ASSERT, as the next line indexes the list. The any_cast also fixes the
            // argument's type: anything but an int would throw.
            ASSERT_EQ(toast.args.size(), 1u);
            EXPECT_EQ(std::any_cast<int>(toast.args[0]), c.missing);
        }
    }
    // Cash is the first parameter, coins the second. Reaching either goal is enough, and the goal
    // itself counts as reached.
    EXPECT_FALSE(Game::Redeem::ShowsGraphsSection(99'999, 9'999'999));
    EXPECT_TRUE(Game::Redeem::ShowsGraphsSection(100'000, 0));
    EXPECT_TRUE(Game::Redeem::ShowsGraphsSection(0, 10'000'000));
}

TEST(GraphsOrder, OwnedGraphsComeFirstThenById) {
    const std::set<int> owned{3, 7};
    // The input runs downwards, so the expected result shows that both groups are sorted by id and
    // do not keep the order they came in.
    EXPECT_EQ(Game::GraphsWindow::SortOwnedFirst({8, 7, 6, 5, 4, 3, 2, 1},
                                                 [&](int id) { return owned.count(id) > 0; }),
              (std::vector<int>{3, 7, 1, 2, 4, 5, 6, 8}));
}

TEST_F(MetaPagesTest, TheGraphsPageListsOwnedGraphsFirstAndKeepsItsOrder) {
    // Added before the page opens, and in the wrong order, because the page fixes its list when it
    // is built.
    system->AddGraph(107);
    system->AddGraph(103);
    auto page = OpenPage<Game::GraphsWindow>(std::string(Game::GraphsWindow::PagePath));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->SpecialIds(), (std::vector<int>{103, 107, 101, 102, 104, 105, 106, 108}));
    EXPECT_EQ(TextAt(page->gameObject(), "Panel/Count/Text"), "2/8");
    Frame();
    ASSERT_TRUE(page->listView);
    // Index 0 is graph 103, which is owned, and index 2 is graph 101, which is not: the mask
    // covers the ones still to be collected.
    auto* first = page->listView->GetShownItemByItemIndex(0);
    auto* third = page->listView->GetShownItemByItemIndex(2);
    ASSERT_TRUE(first && third);
    EXPECT_FALSE(ActiveAt(first->gameObject(), "Mask"));
    EXPECT_TRUE(ActiveAt(third->gameObject(), "Mask"));
    // Collected while open: the order stays as built.
    system->AddGraph(101);
    // A new sort would now put 101 first, since it is owned and has the lowest id. Finding it
    // still at index 2, behind 103, shows that no sort took place.
    EXPECT_EQ(page->SpecialIds()[2], 101);
    EXPECT_EQ(page->SpecialIds()[0], 103);
}

TEST_F(MetaPagesTest, TheShopSellsSkinsForCoinsAndPutsThemInUse) {
    using Game::Shop::SkinShop;
    using Game::Shop::SkinState;
    // Collects skin ids in the order the events arrive. The final check expects exactly 2 and then
    // 1, so neither the refused click nor the AlreadyOwned purchase may raise an event.
    std::vector<int> inUse;
    OFramework::Orrin::RegisterEvent(
        "OnSkinInUse",
        [&](const OFramework::Event::EventArguments& a) { inUse.push_back(a.Get<int>(0)); }, this);
    auto page =
        OpenPage<Game::Shop::ShopWindow>(std::string(Game::Shop::ShopWindow::PagePath), {1});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->CardCount(), 6);
    EXPECT_EQ(SkinShop::StateOf(1), SkinState::Equipped);
    // Buyable means not owned yet, not affordable: the player has 200 coins at this point and the
    // skin costs 2000.
    EXPECT_EQ(SkinShop::StateOf(2), SkinState::Buyable);

    // 200 coins do not buy a 2000-coin skin: nothing changes.
    page->OnCardClick(2);
    EXPECT_FALSE(system->HasBallSkin(2));
    EXPECT_EQ(system->GetItem(3002), 200);

    // Brings the balance to 2200, so that one click can pay 2000, add the skin and equip it,
    // leaving 200.
    system->AddItem(3002, 2000);
    page->OnCardClick(2);
    EXPECT_TRUE(system->HasBallSkin(2));
    EXPECT_EQ(system->GetItem(3002), 200);
    EXPECT_EQ(system->GetBallSkin(), 2);
    EXPECT_EQ(SkinShop::StateOf(2), SkinState::Equipped);
    EXPECT_EQ(SkinShop::Buy(2), SkinShop::BuyResult::AlreadyOwned);

    // The free default skin is owned: choosing it again costs nothing.
    page->OnCardClick(1);
    EXPECT_EQ(system->GetBallSkin(), 1);
    EXPECT_EQ(inUse, (std::vector<int>{2, 1}));
    EXPECT_EQ(system->GetItem(3002), 200);
}

// Runs the same template checks with the puzzle system present, which the puzzles page needs for
// its lines and bubbles.
class PuzzlePagesTest : public MetaPagesTest {
protected:
    // Replaces the base list without calling it, so GameSystem has to be named here again.
    void AddSystems(Marrowby::GameManager& gm) override {
        gm.AddSystem<Game::GameSystem>();
        gm.AddSystem<Game::Puzzle::PuzzleSystem>();
    }
    // The two hooks are static and outlive the test, while the shower set below captures a local
    // vector by reference. They are cleared before the base class shuts the game down, so no later
    // call can reach that vector.
    void TearDown() override {
        Game::Puzzle::PuzzleSystem::SetPieceRewardShower(nullptr);
        Game::Puzzle::PuzzleSystem::SetRewardSender(nullptr);
        MetaPagesTest::TearDown();
    }
};

TEST_F(PuzzlePagesTest, ThePuzzlesPageShowsEveryPuzzleAndItsBubbles) {
    using Game::Puzzle::PuzzleSystem;
    std::vector<std::pair<int, int>> pieces;
    PuzzleSystem::SetPieceRewardShower([&](int id, int units) { pieces.emplace_back(id, units); });
    auto page =
        OpenPage<Game::Puzzle::PuzzlesPage>(std::string(Game::Puzzle::PuzzlesPage::PagePath));
    ASSERT_TRUE(page);
    auto* puzzles = PuzzleSystem::Instance();
    EXPECT_EQ(page->ItemCount(), 6);
    ASSERT_EQ(page->Bubbles().size(), 5u);
    // The shipped table has five showable puzzles: four bubbles name one, the fifth is a mystery.
    std::set<int> named;
    // A set drops duplicates, so a size of four proves that the four bubbles name different
    // puzzles.
    for (size_t k = 0; k < 4; ++k) named.insert(page->Bubbles()[k]->Id());
    EXPECT_EQ(named.size(), 4u);
    EXPECT_FALSE(named.count(120006));
    EXPECT_EQ(page->Bubbles()[4]->Id(), 0);

    // The lines follow the owned units: 120001's first mystery pieces read in tenths.
    auto& line = *page->gameObject()
                      .transform()
                      .Find("Panel/Items")
                      ->GetChild(0)
                      .gameObject()
                      .GetComponent<Game::Puzzle::PuzzleItem>();
    EXPECT_EQ(TextAt(line.gameObject(), "Bar/Count"), "0/5");
    // Calls the reward handler directly, as if an ad had just finished, so no ad SDK is needed.
    // The mystery bubble gives 10 units, which the line shows as one step of five.
    page->Bubbles()[4]->OnAdRewarded();
    EXPECT_EQ(pieces.back(), std::make_pair(120001, 10));
    EXPECT_EQ(TextAt(line.gameObject(), "Bar/Count"), "1/5");
    EXPECT_FALSE(line.IsRedeemable());

    // A puzzle bubble moves its units to the puzzle and is replaced.
    const int id = page->Bubbles()[0]->Id();
    // These values, and the id above, are read before the reward: afterwards the bubble is
    // replaced and slot 0 may name another puzzle.
    const int before = puzzles->GetPuzzle(id)->Count();
    const int waiting = puzzles->GetPuzzle(id)->BubbleCount();
    page->Bubbles()[0]->OnAdRewarded();
    EXPECT_EQ(puzzles->GetPuzzle(id)->Count(), before + waiting);
    EXPECT_FALSE(puzzles->GetPuzzle(id)->HasBubble());

    // A full target makes the line redeem for 20 000 coins on a click.
    auto* first = puzzles->GetPuzzle(120001);
    first->ReciveBubble();  // a waiting bubble counts towards full
    // Stops as soon as the line can be redeemed. The limit of 20 turns a puzzle that never fills
    // into a failed ASSERT, not an endless loop.
    for (int i = 0; i < 20 && !line.IsRedeemable(); ++i) first->AddNext();
    ASSERT_TRUE(line.IsRedeemable());
    const int owned = first->Count();
    const int coins = system->GetItem(3002);
    // The popup pays when it closes (PuzzleRewardsTest); here the coins come at once.
    PuzzleSystem::SetRewardSender(nullptr);
    line.OnClick();
    EXPECT_EQ(system->GetItem(3002), coins + 20000);
    // A redeem takes the 50 units of the target and keeps the surplus, so 53 units would leave 3.
    EXPECT_EQ(first->Count(), owned - 50);
    // The surplus depends on the piece sizes handed out, so the expected text comes from the
    // page's own formatter.
    EXPECT_EQ(TextAt(line.gameObject(), "Bar/Count"), Game::Puzzle::CountText(owned - 50, 50));
}

TEST_F(MetaPagesTest, EveryMetaTemplateLoads) {
    // Checks loading only; nothing is instantiated. EXPECT lets the loop go on, so one run lists
    // each template that fails.
    for (const char* path :
         {"Demo/Prefabs/DemoPage", "Demo/Prefabs/WheelDemo", "Demo/Prefabs/WheelSector",
          "Demo/Prefabs/ReelItem", "Redeem/Prefabs/UI/RedeemDetailWindow",
          "Redeem/Prefabs/UI/RedeemWindow", "BVB/Prefabs/UI/GraphsWindow",
          "BVB/Prefabs/UI/GraphItem", "Common/Prefabs/UI/ShopWindow", "Common/Prefabs/UI/SkinCard",
          "Puzzle/Prefabs/MisteryBubblePopup"}) {
        EXPECT_TRUE(Engine::Assets::Load<Engine::Prefab>(path)) << path << ": " << FirstError();
    }
}

}  // namespace
