/*
 * Tests the components that make a UI object follow the current language by changing its sprite,
 * text or font. An active component observes Orrin::Language(), which delivers the current value
 * on subscribing and each change after it. Tests that show a component therefore start the
 * framework, build the object inactive, fill in its fields and only then activate it. The
 * subscription has to end when the object is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CfgTestSupport.h"
#include "config/GameCfgs.h"
#include "config/Language/LanguageFont.h"
#include "config/Language/LanguageImage.h"
#include "config/LanguageText.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"

using Engine::LogCapture;
using Engine::LogType;
using Marrowby::Cfg::LanguageFont;
using Marrowby::Cfg::LanguageImage;
using OFramework::Orrin;
using OFramework::Cfg::GameLanguage;

namespace {

// Adds a runtime with a manually driven clock to the table fixture. The font cache is static and
// outlives a test, so it is cleared both before and after each one.
class LanguageComponentTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        rt = std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
        LanguageFont::ClearLanguageFontCache();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the runtime goes while the framework and its
        // language value still exist, and the base class resets those last.
        rt.reset();
        LanguageFont::ClearLanguageFontCache();
        CfgTest::TearDown();
    }

    static std::shared_ptr<const Engine::Sprite> MakeSprite(int w, int h) {
        // Four bytes per pixel, all 255, so a 40 by 30 sprite needs 4800 bytes.
        auto texture = std::make_shared<Engine::Texture2D>(
            w, h, std::vector<std::uint8_t>(static_cast<size_t>(w * h * 4), 255));
        return Engine::Sprite::FromTexture("s", texture);
    }

    /// An inactive object with the components, to be set up and then activated.
    template <class C, class G>
    static std::pair<std::shared_ptr<Engine::GameObject>, std::shared_ptr<C>> Make() {
        auto go = Engine::GameObject::Create("ui");
        // Must come before the components are added. On an active object the component would react
        // to the language at once, before the test has set its fields.
        go->SetActive(false);
        go->AddComponent<Engine::RectTransform>();
        go->AddComponent<G>();
        // Added after the graphic G, so that the graphic is already on the object when the
        // component needs it.
        auto c = go->AddComponent<C>();
        return {go, c};
    }

    std::unique_ptr<Engine::Runtime> rt;
};

TEST_F(LanguageComponentTest, ImageShowsTheListedSpriteAndKeepsItsOwnOtherwiseAlwaysResizing) {
    Start();
    auto own = MakeSprite(40, 30);
    auto japanese = MakeSprite(80, 20);
    auto [go, observer] = Make<LanguageImage, Engine::UI::Image>();
    auto img = go->GetComponent<Engine::UI::Image>();
    img->SetSprite(own);
    // A size unlike either sprite's, so that the 40 by 30 below proves a resize even though the
    // sprite itself stays the same.
    img->rectTransform().SetSizeDelta({1, 1});
    // The two lists are matched by index: French at 0 has no sprite, and Japanese at 1 has the 80
    // by 20 one.
    observer->languages = {GameLanguage::French, GameLanguage::Japanese};
    observer->sprites = {nullptr, japanese};

    go->SetActive(true);  // English: not listed

    EXPECT_EQ(img->sprite(), own);
    EXPECT_EQ(img->rectTransform().sizeDelta(), (Engine::Vector2{40, 30}));

    Orrin::Language().SetValue(GameLanguage::Japanese);
    EXPECT_EQ(img->sprite(), japanese);
    EXPECT_EQ(img->rectTransform().sizeDelta(), (Engine::Vector2{80, 20}));

    Orrin::Language().SetValue(GameLanguage::Korean);  // not listed either
    // An unlisted language leaves whatever was shown last. The sprite from before the Japanese one
    // is not restored.
    EXPECT_EQ(img->sprite(), japanese);
}

TEST_F(LanguageComponentTest, ImageListedWithoutASpriteKeepsItsOwn) {
    Start();
    auto own = MakeSprite(10, 10);
    auto [go, observer] = Make<LanguageImage, Engine::UI::Image>();
    go->GetComponent<Engine::UI::Image>()->SetSprite(own);
    observer->languages = {GameLanguage::English, GameLanguage::Japanese};
    // One sprite for two languages: Japanese is at index 1, past the end of this list, and has to
    // count as having no sprite instead of being read.
    observer->sprites = {own};
    go->SetActive(true);
    Orrin::Language().SetValue(GameLanguage::Japanese);
    EXPECT_EQ(go->GetComponent<Engine::UI::Image>()->sprite(), own);
}

TEST_F(LanguageComponentTest, TextShowsItsKeyedTextAndFollowsLanguageChanges) {
    WriteTable("LocalCfg", R"({"_id": "title", "_text": "main"})");
    WriteTable("LocalCfg_English", R"({"_id": "title", "_text": "Bricks!"})");
    Start();
    auto [go, observer] = Make<Game::Cfg::LanguageText, Engine::UI::Text>();
    observer->localKey = "title";
    auto text = go->GetComponent<Engine::UI::Text>();

    go->SetActive(true);
    EXPECT_EQ(text->text(), "Bricks!");
    // The test never sets tmpText; the component has found the Text on its own object by itself.
    EXPECT_EQ(observer->tmpText.Get(), text);

    // Changed by hand first, so that the check can tell a rewritten text from one left alone. The
    // table keeps its English texts when there is no Japanese overlay, which is why "Bricks!"
    // comes back.
    text->SetText("changed");
    Orrin::Language().SetValue(GameLanguage::Japanese);  // LocalCfg has no Japanese overlay
    EXPECT_EQ(text->text(), "Bricks!");
}

TEST_F(LanguageComponentTest, TextWithoutARowShowsTheKey) {
    WriteTable("LocalCfg", R"({"_id": "title", "_text": "x"})");
    Start();
    auto [go, observer] = Make<Game::Cfg::LanguageText, Engine::UI::Text>();
    observer->localKey = "unlock_graphics_toast";
    go->SetActive(true);
    EXPECT_EQ(go->GetComponent<Engine::UI::Text>()->text(), "unlock_graphics_toast");
}

TEST_F(LanguageComponentTest, SubscriptionEndsWithTheComponent) {
    Start();
    // Compared as a difference, because the language may already have other observers once the
    // framework has started.
    const int before = Orrin::Language().ObserverCount();
    auto [go, observer] = Make<LanguageImage, Engine::UI::Image>();
    go->SetActive(true);
    EXPECT_EQ(Orrin::Language().ObserverCount(), before + 1);

    Engine::Destroy(go);
    // The step gives the runtime a frame in which to carry out the destruction; the count is
    // checked only after it.
    rt->Step(1.0 / 60);

    EXPECT_EQ(Orrin::Language().ObserverCount(), before);
    // With a subscription left behind, this change would be delivered to a component that no
    // longer exists.
    Orrin::Language().SetValue(GameLanguage::Japanese);
}

TEST_F(LanguageComponentTest, FontRemembersTheWeightPieceOfItsMaterial) {
    // The name is split at " - " and empty pieces do not count, so the second name still gives
    // "Outline". A name of one piece has no weight and gives an empty string. No framework is
    // needed for this.
    EXPECT_EQ(LanguageFont::MaterialKey("DejaVuSans - Bold"), "Bold");
    EXPECT_EQ(LanguageFont::MaterialKey(" - DejaVuSans -  - Outline"), "Outline");
    EXPECT_EQ(LanguageFont::MaterialKey("DejaVuSans"), "");

    Start();
    auto [go, observer] = Make<LanguageFont, Engine::UI::Text>();
    go->SetActive(true);
    EXPECT_EQ(observer->FontMaterialName(),
              LanguageFont::MaterialKey(Engine::UI::Font::Default()->material()));
}

TEST_F(LanguageComponentTest, MissingFontFolderIsReportedAndAnswersNothing) {
    Start();
    LogCapture log;
    EXPECT_EQ(LanguageFont::GetLanguageFont(GameLanguage::Japanese), nullptr);
    EXPECT_EQ(LanguageFont::GetLanguageMaterial("Bold"), nullptr);
    // Asking for a font and then for a material leaves one error in all, not one for each request.
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{"No Such Language Font"});
}

TEST_F(LanguageComponentTest, ComponentsAreKnownToTemplates) {
    // Templates refer to components by full name and to fields by name, so these strings are a
    // contract: renaming a type or a registered field breaks the templates that use it.
    OFramework::Cfg::RegisterConfigComponents();
    for (const char* name :
         {"Marrowby.Cfg.LanguageFont", "Marrowby.Cfg.LanguageImage", "Game.Cfg.LanguageText"})
        EXPECT_TRUE(Engine::ComponentRegistry::Find(name)) << name;
    auto text = Engine::ComponentRegistry::Find("Game.Cfg.LanguageText");
    EXPECT_TRUE(text->FindField("localKey"));
    EXPECT_TRUE(text->FindField("fontWeight"));
    EXPECT_TRUE(
        Engine::ComponentRegistry::Find("Marrowby.Cfg.LanguageImage")->FindField("sprites"));
}

}  // namespace
