// The play effects: score points, reward amounts and praise words, each loaded once from its
// template, shown from the pool and parked again when done.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/Varnel.h"
#include "config/CfgManager.h"
#include "framework/PageTestSupport.h"
#include "framework/Res/AAResManager.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/AudioClip.h"
#include "platform/ClipAnimation.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "play/PlayComponents.h"
#include "play/VFX/VFXCommon.h"
#include "play/VFX/VFXEncourage.h"
#include "play/VFX/VFXReward.h"
#include "play/VFX/VFXScores.h"
#include "progression/GameUtils.h"

namespace {

using Game::VFX::EncourageType;
using Game::VFX::VFXEncourage;
using Game::VFX::VFXReward;
using Game::VFX::VFXScores;
using OFramework::Orrin;
using OFramework::Res::GameObjectPool;
namespace fs = std::filesystem;

// Finishes at once with no clip, so the audio manager's loader can be replaced without sound
// files; the tests look at which paths were asked for, not at playback.
Engine::Task<std::shared_ptr<Engine::AudioClip>> NoClip() {
    co_return nullptr;
}

// The fixture runs the effects over files written under base_, with the generated assets as the
// fallback. A test calls ShowVFX, steps frames until the effect turns up under `field`, then
// checks the live object and, once its time is over, the pool's parked count. Templates load
// asynchronously, so a first show needs frames before it can be seen, while a later show with the
// template loaded can be checked at once.
class VFXTest : public PageTests::PageFixture {
protected:
    void SetUp() override {
        // Read before anything else because the generated path is replaced further down, while the
        // copies still need the old one.
        const fs::path generated = Engine::Application::generatedAssetsPath();
        // Holds back the base fixture's own start, so that StartManagers below runs once the item
        // table and the atlas are on disk.
        startManagers = false;
        PageFixture::SetUp();
        // The effect classes hold state at class level; without the resets a template loaded by
        // one test would carry over and spoil the load counts of the next.
        VFXScores::ResetForTests();
        VFXReward::ResetForTests();
        VFXEncourage::ResetForTests();
        Game::BVB::RegisterVFXComponents();
        OFramework::Cfg::RegisterConfigManagers();

        // Test files first, the shipped templates and settings behind them.
        Engine::Application::SetGeneratedAssetsPath(savedAssets_);
        Engine::Application::SetAssetsPath(base_);
        for (const char* sprite : {"Common/Sprites/UI/cash.png", "Common/Sprites/UI/coin.png"})
            Copy(generated / sprite, sprite);
        WriteWordAtlas(generated);
        // Each item has a role in the reward tests: 3001 and 3002 carry hex colours and can fly,
        // 3003 has text that is no colour, and 3004 uses a colour name.
        Write("Orrin/Cfgs/ItemCfg.json", R"({"_entryList": [
            {"_id": 3001, "_unit": 100, "_textColor": "#FFB703"},
            {"_id": 3002, "_unit": 1, "_textColor": "#4CC9F0"},
            {"_id": 3003, "_unit": 1, "_textColor": "not a colour"},
            {"_id": 3004, "_unit": 1, "_textColor": "red"}]})");
        // Both caches are emptied after the files are written, so nothing loaded earlier hides the
        // test's own versions.
        Engine::Resources::ClearCache();
        Engine::Assets::UnloadAll();

        StartManagers();
        ASSERT_TRUE(Orrin::CreateManager("OFramework.Cfg.CfgManager"));
        ASSERT_TRUE(Orrin::CreateManager("OFramework.Audio.AudioManager"));
        Orrin::CfgMgr()->Initialize();
        Orrin::AudioMgr()->Initialize();
        // `sounds` collects the requested paths in order, which is what the praise word test
        // compares.
        Orrin::AudioMgr()->SetClipLoader([this](const std::string& path) {
            sounds.push_back(path);
            return NoClip();
        });

        // The parent stands away from the origin so that world and local coordinates differ: an
        // effect placed at world x 40 has local x 30 here, and one wrongly given local x 40 would
        // show up at world x 50.
        field = Engine::GameObject::Create("Field");
        field->transform().SetPosition({10, -200, 0});
    }
    void TearDown() override {
        Tessik::App::Cloud::Varnel::ResetForTests();
        PageFixture::TearDown();
    }

    // `to` is relative to base_. The folders are made first because copy_file does not create
    // them, and overwriting is asked for because copy_file otherwise reports an existing target as
    // an error.
    void Copy(const fs::path& from, const std::string& to) {
        fs::create_directories((base_ / to).parent_path());
        fs::copy_file(from, base_ / to, fs::copy_options::overwrite_existing);
    }
    /// A word atlas over one 512 x 128 picture: a column of 80 for each word.
    void WriteWordAtlas(const fs::path& generated) {
        // One picture serves for the six words, since the tests compare sprite names and
        // identities rather than pixels.
        Copy(generated / "VFX/Sprites/Encourage/good.png", "VFX/Atlas/Encourage.png");
        std::string sprites;
        int x = 0;
        for (const char* name :
             {"good", "great", "niceshoot", "excellent", "amazing", "unbelievable"}) {
            if (!sprites.empty()) sprites += ",";
            sprites += R"({"name": ")" + std::string(name) + R"(", "rect": [)" + std::to_string(x) +
                       ", 0, 80, 128]}";
            // The sixth word starts at x 400 and ends at 480, so every rect stays inside the 512
            // wide picture.
            x += 80;
        }
        Write("VFX/Atlas/Encourage.atlas.json", R"({"sprites": [)" + sprites + "]}");
    }

    // Steps whole frames of a sixtieth of a second, so 0.25 s is 15 frames. The small slack keeps
    // rounding in the running sum from adding one frame more; a length that is no multiple of a
    // frame is rounded up, and zero or less runs none.
    void RunFor(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) Frame(1.0 / 60);
    }

    /// The effects of class T shown under `parent` now.
    template <class T>
    std::vector<std::shared_ptr<T>> Shown(Engine::Transform& parent) const {
        // Looks at direct children and skips those inactive in the hierarchy, so an effect counts
        // as gone once it is switched off, whether or not it is still parented here.
        std::vector<std::shared_ptr<T>> out;
        for (const auto& child : parent.children())
            if (auto effect = child->GetComponent<T>(); effect && child->activeInHierarchy())
                out.push_back(effect);
        return out;
    }
    // A wrong count is recorded by EXPECT, which does not stop the test, and gives null; callers
    // therefore assert the result before using it.
    template <class T>
    std::shared_ptr<T> OnlyShown(Engine::Transform& parent) const {
        auto shown = Shown<T>(parent);
        EXPECT_EQ(shown.size(), 1u);
        return shown.size() == 1 ? shown.front() : nullptr;
    }
    static std::size_t Parked(std::string_view pool) {
        return GameObjectPool::Instance()->ParkedCount(pool);
    }
    // Gives the handles held on a template, or 0 when no handler knows the path. Five effects made
    // from one shared load still count as 1.
    static std::size_t TemplateLoads(const std::string& path) {
        const auto* node = OFramework::Res::AAResManager::Instance()->FindHandler(path);
        return node ? node->HandleCount() : 0;
    }

    /// A stand-in game page with the counters the rewards fly to.
    std::shared_ptr<PageTests::TestPage> OpenGamePage() {
        const std::string icon = R"({"name": "Icon", "transform": {"position": [-30, 0]}})";
        // This is the tail of a JSON object: it starts with a comma because barAt puts the opening
        // brace and the name in front of it. %X% is filled in for each bar.
        const std::string bar =
            R"(, "transform": {"position": [%X%, 560]}, "children": [)" + icon + "]}";
        // Builds one bar at its own x. With the icon's offset of -30, the cash icon lies at x -230
        // within Top and the coin icon at x 120, so the two flights have different targets.
        auto barAt = [&](const char* name, const char* x) {
            std::string b = R"({"name": ")" + std::string(name) + "\"" + bar;
            b.replace(b.find("%X%"), 3, x);
            return b;
        };
        // The nesting Content, Top, bar, Icon is the path GamePageIcon searches, so the two must
        // change together.
        WritePage("BVB/Prefabs/UI/GamePage", "",
                  R"({"name": "Content", "children": [{"name": "Top", "children": [)" +
                      barAt("CashBar", "-200") + "," + barAt("CoinBar", "150") + "]}]}");
        return Open("BVB/Prefabs/UI/GamePage");
    }
    // `bar` must be one of the bars OpenGamePage wrote, since the found icon is used without a
    // null check.
    Engine::Vector3 GamePageIcon(const PageTests::TestPage& page, const char* bar) const {
        return page.transform().Find(std::string("Content/Top/") + bar + "/Icon")->position();
    }

    std::shared_ptr<Engine::GameObject> field;
    std::vector<std::string> sounds;
};

// ---- score points ------------------------------------------------------------------------------

TEST_F(VFXTest, ScoresStartScaledByTheirThousandsAndShowTheNumber) {
    // The expected scale is 1 + scores / 1000: 2500 gives 3.5, 250 gives 1.25 and 0 keeps the
    // plain size.
    struct Case {
        int scores;
        float scale;
    } cases[] = {{1000, 2}, {0, 1}, {2500, 3.5f}, {250, 1.25f}};
    for (const auto& c : cases) VFXScores::ShowVFX(c.scores, &field->transform(), {40, -120, 0});
    // Waits at most three frames for the template. On a timeout the ASSERT below stops the test
    // and prints the first error.
    for (int i = 0; i < 3 && Shown<VFXScores>(field->transform()).size() < 4; ++i) Frame();

    auto shown = Shown<VFXScores>(field->transform());
    ASSERT_EQ(shown.size(), 4u) << FirstError();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scores);
        // Matched by text, so the test does not depend on the order in which the children were
        // added.
        auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& e) {
            return e->_text->text() == std::to_string(c.scores);
        });
        ASSERT_NE(it, shown.end());
        EXPECT_FLOAT_EQ((*it)->transform().localScale().x, c.scale);
        EXPECT_FLOAT_EQ((*it)->transform().localScale().y, c.scale);
        // This is the world x given to ShowVFX, not an offset from the field at x 10. The rise
        // changes y from frame to frame, so y is left out.
        EXPECT_FLOAT_EQ((*it)->transform().position().x, 40);
        EXPECT_EQ((*it)->gameObject().name(), "VFXScores");
    }
}

TEST_F(VFXTest, ScoresWithoutAControllerOnlyRiseThenReturnToThePool) {
    VFXScores::ShowVFX(1000, &field->transform(), {40, -120, 0});
    for (int i = 0; i < 3 && Shown<VFXScores>(field->transform()).empty(); ++i) Frame();
    auto effect = OnlyShown<VFXScores>(field->transform());
    ASSERT_TRUE(effect) << FirstError();
    // Measured from the live effect instead of being computed, because it is local to the field
    // (world y -120 under a parent at -200 is 80) and the rise may have begun.
    const float startY = effect->transform().localPosition().y;

    RunFor(0.25);
    EXPECT_GT(effect->transform().localPosition().y, startY);
    EXPECT_LT(effect->transform().localPosition().y, startY + VFXScores::RiseHeight);
    // Brings the total to 0.55 s, past the end of the rise, when the effect must have gone back.
    RunFor(0.3);
    EXPECT_TRUE(Shown<VFXScores>(field->transform()).empty());
    EXPECT_EQ(Parked("VFXScores"), 1u);
    // The pointer kept from before is still good here: returning to the pool switches the object
    // off and does not destroy it.
    EXPECT_FALSE(effect->gameObject().activeInHierarchy());

    // The next one is the same object, fresh from the pool (at once: the template is loaded).
    VFXScores::ShowVFX(40, &field->transform(), {0, 0, 0});
    EXPECT_EQ(OnlyShown<VFXScores>(field->transform()), effect);
    EXPECT_EQ(Parked("VFXScores"), 0u);
    EXPECT_EQ(effect->_text->text(), "40");
    // 1 + 40 / 1000, so the scale of 2 from the previous show is gone. No frame has run since this
    // show, which is why the y below can be compared with 0 although the last use ended higher up.
    EXPECT_FLOAT_EQ(effect->transform().localScale().x, 1.04f);
    EXPECT_FLOAT_EQ(effect->transform().position().y, 0);
}

// ---- loading the templates once ----------------------------------------------------------------

struct LoadCase {
    // Serves both as the pool's name and as the name expected on each shown object.
    const char* pool;
    std::string path;
    // Hides the different ShowVFX signatures, so that one loop can drive the three effects.
    std::function<void(Engine::Transform*)> show;
};

TEST_F(VFXTest, EffectsAskedForBeforeTheTemplateLoadsAreAllShownAndTheTemplateLoadsOnce) {
    const LoadCase cases[] = {
        {"VFXScores", std::string(VFXScores::PrefabPath),
         [](Engine::Transform* p) {
             VFXScores::ShowVFX(10, p, {0, 0, 0});
         }},
        {"VFXReward", std::string(VFXReward::PrefabPath),
         [](Engine::Transform* p) {
             VFXReward::ShowVFX(3002, 5, p, {0, 0, 0}, true);
         }},
        {"VFXEncourage", std::string(VFXEncourage::PrefabPath),
         [](Engine::Transform* p) { VFXEncourage::ShowVFX(EncourageType::Great, p); }},
    };
    // Keeps the load open past a single frame, so the first three requests have to wait and the
    // two made after that frame join a load already under way.
    Engine::Assets::SetSimulatedLatency(0.1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        // Each effect type gets its own parent, so the child count below covers that type alone.
        auto parent = Engine::GameObject::Create(std::string("Parent") + c.pool);
        for (int i = 0; i < 3; ++i) c.show(&parent->transform());
        Frame();
        EXPECT_TRUE(parent->transform().children().empty());  // still loading
        for (int i = 0; i < 2; ++i) c.show(&parent->transform());
        for (int i = 0; i < 12; ++i) Frame();
        // Three early and two later requests make five children: no waiter is lost and none is
        // served twice.
        EXPECT_EQ(parent->transform().childCount(), 5) << FirstError();
        for (const auto& child : parent->transform().children()) EXPECT_EQ(child->name(), c.pool);
        EXPECT_EQ(TemplateLoads(c.path), 1u);
    }
}

TEST_F(VFXTest, AFailedTemplateLoadReleasesTheWaitersAndTheNextShowTriesAgain) {
    // Test files win over the generated ones, so this broken file hides the good template; the
    // unload makes sure that no earlier copy is used in its place.
    Write("VFX/Prefabs/VFXScores.prefab.json", "{ not json");
    Engine::Assets::UnloadAll();
    for (int i = 0; i < 3; ++i) VFXScores::ShowVFX(10, &field->transform(), {0, 0, 0});
    for (int i = 0; i < 5; ++i) Frame();
    // The requests that waited on the failed load are dropped, not kept for a later one.
    EXPECT_TRUE(field->transform().children().empty());
    EXPECT_FALSE(log.Messages(Engine::LogType::Error).empty());

    // With the override gone the generated template is found again. The show below works only if
    // the failure was not remembered as the final result.
    fs::remove(base_ / "VFX/Prefabs/VFXScores.prefab.json");
    Engine::Assets::UnloadAll();
    VFXScores::ShowVFX(10, &field->transform(), {0, 0, 0});
    for (int i = 0; i < 3 && field->transform().children().empty(); ++i) Frame();
    EXPECT_EQ(Shown<VFXScores>(field->transform()).size(), 1u);
}

TEST_F(VFXTest, AnEffectWhoseParentWentAwayWhileLoadingIsNotShown) {
    auto parent = Engine::GameObject::Create("Gone");
    VFXScores::ShowVFX(10, &parent->transform(), {0, 0, 0});
    // The test still holds `parent`, so its memory stays valid while the load ends; what is gone
    // is the object as far as the engine is concerned.
    Engine::Destroy(parent);
    for (int i = 0; i < 3; ++i) Frame();
    // HasPool is asked first because the pool may not exist yet. Either no pool or an empty one
    // passes: the effect must not be made and then parked.
    EXPECT_FALSE(GameObjectPool::Instance()->HasPool("VFXScores") && Parked("VFXScores") > 0);
    EXPECT_EQ(FirstError(), "");
}

// ---- reward amounts ----------------------------------------------------------------------------

TEST_F(VFXTest, RewardTextIsThePlusAmountInTheItemsColour) {
    struct Case {
        int item;
        int count;
        Engine::Color color;
    } cases[] = {
        {3001, 150'000, *Engine::Color::FromHtml("#FFB703")},
        {3002, 1'500, *Engine::Color::FromHtml("#4CC9F0")},
        {3003, 7, Engine::Color::white()},  // no colour of its own: the template's
        {3004, 2, Engine::Color::red()},
    };
    // One instance shows them all in turn, so no colour carries over to the next item.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        VFXReward::ShowVFX(c.item, c.count, &field->transform(), {0, 0, 0}, false);
        for (int i = 0; i < 3 && Shown<VFXReward>(field->transform()).empty(); ++i) Frame();
        auto effect = OnlyShown<VFXReward>(field->transform());
        ASSERT_TRUE(effect) << FirstError();
        // The number goes through the game's own formatter, so this checks the plus sign and the
        // choice of item and count, not the formatting.
        EXPECT_EQ(effect->_text->text(), "+" + Game::GameUtils::ItemCountToString(c.item, c.count));
        EXPECT_EQ(effect->_text->color(), c.color);
        EXPECT_TRUE(effect->_text->gameObject().activeSelf());
        EXPECT_FALSE(effect->_cashImg->gameObject().activeSelf());
        EXPECT_FALSE(effect->_coinAni->activeSelf());
        // Long enough for the rise to end, so the instance is parked before the next case asks for
        // one. That is what keeps the parked count at 1 after four rewards.
        RunFor(0.6);
        EXPECT_TRUE(Shown<VFXReward>(field->transform()).empty());
    }
    EXPECT_EQ(Parked("VFXReward"), 1u);
}

TEST_F(VFXTest, RewardsThatDoNotFlyOnlyRiseAndReturn) {
    // A flight needs three things: isFly, an item that is cash or coins, and an open game page.
    // Each case takes away one of them.
    struct Case {
        const char* what;
        int item;
        bool isFly;
        bool withPage;
    } cases[] = {
        {"cash without the game page", 3001, true, false},
        {"coins without the game page", 3002, true, false},
        {"another item on the game page", 3003, true, true},
        {"cash not asked to fly", 3001, false, true},
    };
    std::shared_ptr<PageTests::TestPage> page;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The page stays open once made, so the two cases without it have to come first in the
        // table.
        if (c.withPage && !page) page = OpenGamePage();
        ASSERT_TRUE(!c.withPage || page) << FirstError();
        VFXReward::ShowVFX(c.item, 100, &field->transform(), {30, 40, 0}, c.isFly);
        for (int i = 0; i < 3 && Shown<VFXReward>(field->transform()).empty(); ++i) Frame();
        auto effect = OnlyShown<VFXReward>(field->transform());
        ASSERT_TRUE(effect) << FirstError();
        EXPECT_FLOAT_EQ(effect->transform().localScale().x, 1);
        const float startY = effect->transform().localPosition().y;
        RunFor(0.4);
        // By 0.4 s the effect has covered more than 70 percent of the height but not all of it,
        // which fixes the pace of the rise as well as its end.
        EXPECT_GT(effect->transform().localPosition().y, startY + 0.7f * VFXReward::RiseHeight);
        EXPECT_LT(effect->transform().localPosition().y, startY + VFXReward::RiseHeight);
        EXPECT_FLOAT_EQ(effect->transform().position().x, 30);
        RunFor(0.15);
        // activeSelf is the child's own switch, so it can still be read after the parked root has
        // gone inactive. The text was not swapped for a picture on the way.
        EXPECT_TRUE(effect->_text->gameObject().activeSelf());
        EXPECT_FALSE(effect->_cashImg->gameObject().activeSelf());
        EXPECT_FALSE(effect->_coinAni->activeSelf());
        EXPECT_TRUE(Shown<VFXReward>(field->transform()).empty());
        EXPECT_EQ(Parked("VFXReward"), 1u);
    }
}

TEST_F(VFXTest, CashAndCoinsFlyToTheirCountersOnTheGamePage) {
    auto page = OpenGamePage();
    ASSERT_TRUE(page) << FirstError();
    struct Case {
        int item;
        const char* bar;
    } cases[] = {{3001, "CashBar"}, {3002, "CoinBar"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        VFXReward::ShowVFX(c.item, 100, &field->transform(), {30, 40, 0}, true);
        for (int i = 0; i < 3 && Shown<VFXReward>(field->transform()).empty(); ++i) Frame();
        auto effect = OnlyShown<VFXReward>(field->transform());
        ASSERT_TRUE(effect) << FirstError();

        RunFor(0.55);  // risen: the text turns into the item's picture
        // Both cases share one pooled instance, so the coin case also proves that the cash picture
        // and the hidden text left by the first flight were put back.
        EXPECT_FALSE(effect->_text->gameObject().activeSelf());
        EXPECT_EQ(effect->_cashImg->gameObject().activeSelf(), c.item == 3001);
        EXPECT_EQ(effect->_coinAni->activeSelf(), c.item == 3002);
        EXPECT_FLOAT_EQ(effect->transform().position().x, 30);  // waits before flying

        // The effect rests for about 0.3 s and then flies for about one second, so this stops
        // shortly before it arrives.
        RunFor(0.3 + 0.95);  // almost there
        const Engine::Vector3 icon = GamePageIcon(*page, c.bar);
        // The flight starts at the risen point, taken as 50 above the y of 40 given to ShowVFX.
        // Measuring against the whole distance gives the near and the far counter the same
        // relative tolerance.
        const float distance = (Engine::Vector3{30, 90, 0} - icon).magnitude();
        EXPECT_LT((effect->transform().position() - icon).magnitude(), distance * 0.06f);
        EXPECT_FALSE(Shown<VFXReward>(field->transform()).empty());

        // Passes the end of the flight; arriving is what returns the effect to the pool.
        RunFor(0.1);
        EXPECT_TRUE(Shown<VFXReward>(field->transform()).empty());
        EXPECT_EQ(Parked("VFXReward"), 1u);
    }
}

TEST_F(VFXTest, PreCreateFillsThePoolThatShowsTakeFrom) {
    VFXReward::PreCreate(4);
    // PreCreate has to wait for the template too. HasPool guards the count while the pool may not
    // exist yet.
    for (int i = 0;
         i < 3 && !(GameObjectPool::Instance()->HasPool("VFXReward") && Parked("VFXReward") == 4);
         ++i)
        Frame();
    ASSERT_EQ(Parked("VFXReward"), 4u) << FirstError();
    for (int i = 0; i < 3; ++i) VFXReward::ShowVFX(3002, 1, &field->transform(), {0, 0, 0}, true);
    EXPECT_EQ(Parked("VFXReward"), 1u);  // the template is there: shown at once
    EXPECT_EQ(Shown<VFXReward>(field->transform()).size(), 3u);
    // The rewards were asked to fly, but no game page is open, so they end with the rise and 0.6 s
    // is enough.
    RunFor(0.6);
    EXPECT_EQ(Parked("VFXReward"), 4u);
    // The load started by PreCreate is the one the shows use.
    EXPECT_EQ(TemplateLoads(std::string(VFXReward::PrefabPath)), 1u);
}

// ---- praise words ------------------------------------------------------------------------------

TEST_F(VFXTest, EncourageShowsTheWordOfItsLowerCaseNameWithItsSoundUntilTheClipEnds) {
    const EncourageType types[] = {EncourageType::NiceShoot, EncourageType::Good,
                                   EncourageType::Great,     EncourageType::Excellent,
                                   EncourageType::Amazing,   EncourageType::Unbelievable};
    for (EncourageType type : types) {
        // This one name is used for both the atlas sprite and the sound path, so a word's two
        // assets must be named alike.
        const std::string name = VFXEncourage::AssetName(type);
        SCOPED_TRACE(name);
        sounds.clear();
        VFXEncourage::ShowVFX(type, &field->transform());
        for (int i = 0; i < 3 && Shown<VFXEncourage>(field->transform()).empty(); ++i) Frame();
        auto effect = OnlyShown<VFXEncourage>(field->transform());
        ASSERT_TRUE(effect) << FirstError();
        EXPECT_EQ(effect->_encourageType, type);
        ASSERT_TRUE(effect->_img->sprite());
        EXPECT_EQ(effect->_img->sprite(), effect->_atlas->GetSprite(name));
        EXPECT_EQ(effect->_img->sprite()->name(), name);
        EXPECT_TRUE(effect->_img->enabled());
        // The sound may be asked for some frames after the picture is up, so it has its own short
        // wait.
        for (int i = 0; i < 3 && sounds.empty(); ++i) Frame();
        EXPECT_EQ(sounds, std::vector<std::string>{"Common/Audios/" + name});
        EXPECT_FLOAT_EQ(effect->transform().localPosition().x, 0);  // where the template puts it

        ASSERT_TRUE(effect->_animation->IsPlaying());
        // The length is read from the clip itself, so changing the animation needs no change here.
        // The 0.2 s margin leaves room for the frames spent waiting above; the 0.3 s after it then
        // runs past the end.
        const float clip = effect->_animation->FindClip(effect->_animation->clip())->duration;
        RunFor(clip - 0.2);
        EXPECT_FALSE(Shown<VFXEncourage>(field->transform()).empty());
        RunFor(0.3);
        EXPECT_TRUE(Shown<VFXEncourage>(field->transform()).empty());
        EXPECT_EQ(Parked("VFXEncourage"), 1u);
        // The instance is reused for the next word, so scale and alpha must be back at 1 whatever
        // the clip left them at.
        EXPECT_FLOAT_EQ(effect->_img->transform().localScale().x, 1);
        EXPECT_FLOAT_EQ(effect->_img->color().a, 1);
    }
    EXPECT_EQ(Game::VFX::ToString(EncourageType::NiceShoot), "NiceShoot");
    EXPECT_EQ(VFXEncourage::AssetName(EncourageType::NiceShoot), "niceshoot");
}

TEST_F(VFXTest, AWordMissingFromTheAtlasHidesThePicture) {
    // Replaces the six word atlas with one that has just "good", so "amazing" can be asked for but
    // not found.
    Write("VFX/Atlas/Encourage.atlas.json",
          R"({"sprites": [{"name": "good", "rect": [0, 0, 80, 128]}]})");
    Engine::Assets::UnloadAll();
    VFXEncourage::ShowVFX(EncourageType::Good, &field->transform());
    for (int i = 0; i < 3 && Shown<VFXEncourage>(field->transform()).empty(); ++i) Frame();
    auto effect = OnlyShown<VFXEncourage>(field->transform());
    ASSERT_TRUE(effect) << FirstError();
    EXPECT_TRUE(effect->_img->enabled());
    // Lets the first word finish and return to the pool, so the second show gets the same instance
    // with the old sprite still to be cleared.
    RunFor(1.5);

    VFXEncourage::ShowVFX(EncourageType::Amazing, &field->transform());
    EXPECT_EQ(OnlyShown<VFXEncourage>(field->transform()), effect);
    // Showing the previous word would be wrong praise, so the sprite is cleared and the image
    // switched off; the missing word is logged as a warning.
    EXPECT_FALSE(effect->_img->enabled());
    EXPECT_EQ(effect->_img->sprite(), nullptr);
    EXPECT_FALSE(log.Messages(Engine::LogType::Warning).empty());
}

// ---- colours -----------------------------------------------------------------------------------

TEST(VFXColorTest, HtmlColoursAndNames) {
    using Game::VFX::detail::ParseHtmlColor;
    // Short forms double each digit: #F80 becomes FF, 88, 00, which is 255, 136, 0, and a fourth
    // digit 8 gives alpha 136. In the eight digit form the last pair is alpha, so 80 is 128.
    struct Case {
        const char* text;
        // Empty means the text was refused, which a caller can tell from a real colour. Five
        // digits, digits outside hex and a bare "#" are refused, and without the "#" the text has
        // to be a known name.
        std::optional<Engine::Color> color;
    } cases[] = {
        {"#FFB703", Engine::Color::FromBytes(255, 183, 3)},
        {"#ffb70380", Engine::Color::FromBytes(255, 183, 3, 128)},
        {"#F80", Engine::Color::FromBytes(255, 136, 0)},
        {"#F808", Engine::Color::FromBytes(255, 136, 0, 136)},
        {"red", Engine::Color::red()},
        {"Grey", Engine::Color::FromBytes(128, 128, 128)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"FFB703", std::nullopt},
        {"not a colour", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHtmlColor(c.text), c.color);
    }
}

}  // namespace
