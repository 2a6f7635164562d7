// The page manager: canvases and camera, opening and closing, the popup stack, the cache, scene
// changes and the page's own waits.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Page/PageManager.h"
#include "framework/PageTestSupport.h"
#include "framework/Res/AAResHandler.h"
#include "framework/Res/AAResManager.h"
#include "platform/GameObject.h"
#include "platform/SceneManager.h"
#include "platform/Template.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/InputModule.h"

using namespace OFramework::Page;
using PageTests::Journal;
using PageTests::TestPage;
using Strings = std::vector<std::string>;

namespace {

// A page type that none of the written pages carries, used to ask for a page under the wrong type.
class OtherPage : public PageBase {};

// Gives these tests their own suite name; the managers, the pm pointer and helpers such as Open
// and Frame come from PageFixture.
class PageManagerTest : public PageTests::PageFixture {};

TEST_F(PageManagerTest, CanvasesSortByLayerUnderTheKeptRootAndRenderThroughTheUICamera) {
    auto root = pm->UIRoot();
    auto camera = pm->UICamera();
    // Both pointers are dereferenced from here on, so the test has to stop if either is missing.
    ASSERT_TRUE(root && camera);
    EXPECT_EQ(root->name(), "UIRoot");
    // The root lives in the scene that is never unloaded, so the canvases, camera and event system
    // beneath it outlast a Single scene load.
    EXPECT_EQ(root->scene(), &Engine::SceneManager::Instance().dontDestroyOnLoadScene());

    // Listed in the numeric order of E_PageLayer, because the loop casts its index to the enum: 0
    // is Default and 4 is Hidden.
    const Strings names = {"Canvas_Default", "Canvas_Window", "Canvas_Popup", "Canvas_Top",
                           "Canvas_Hidden"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        auto canvas = pm->GetCanvas(static_cast<E_PageLayer>(i));
        ASSERT_NE(canvas, nullptr);
        EXPECT_EQ(canvas->gameObject().name(), names[i]);
        // Layers are spaced 200 apart, so Canvas_Popup at index 2 sorts at 400, above
        // Canvas_Window at 200.
        EXPECT_EQ(canvas->sortingOrder(), 200 * i);
        EXPECT_EQ(canvas->renderMode(), Engine::UI::RenderMode::ScreenSpaceCamera);
        EXPECT_FALSE(canvas->pixelPerfect());
        EXPECT_EQ(canvas->worldCamera(), camera.get());
        EXPECT_EQ(canvas->transform().parent(), &root->transform());
        // Only the Hidden canvas is inactive. That is how pages parked under it disappear while
        // their own active flag stays true.
        EXPECT_EQ(canvas->gameObject().activeSelf(), i != 4);
        auto scaler = canvas->GetComponent<Engine::UI::CanvasScaler>();
        ASSERT_NE(scaler, nullptr);
        EXPECT_EQ(scaler->uiScaleMode(), Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
        EXPECT_EQ(scaler->screenMatchMode(), Engine::UI::CanvasScaler::ScreenMatchMode::Expand);
        EXPECT_FLOAT_EQ(scaler->referenceResolution().x, 720);
        EXPECT_FLOAT_EQ(scaler->referenceResolution().y, 1280);
        EXPECT_NE(canvas->GetComponent<Engine::UI::GraphicRaycaster>(), nullptr);
    }

    EXPECT_EQ(camera->gameObject().name(), "UICamera");
    EXPECT_EQ(camera->transform().parent(), &root->transform());
    EXPECT_NE(camera->GetComponent<Engine::AudioListener>(), nullptr);
    EXPECT_EQ(camera->clearFlags(), Engine::CameraClearFlags::Depth);
    EXPECT_FLOAT_EQ(camera->depth(), 1);
    EXPECT_FALSE(camera->orthographic());
    EXPECT_FLOAT_EQ(camera->transform().position().z, -100);

    auto events = pm->UIEventSystem();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->gameObject().name(), "EventSystem");
    EXPECT_EQ(events->transform().parent(), &root->transform());
    EXPECT_NE(events->GetComponent<Engine::EventSystems::StandaloneInputModule>(), nullptr);
    EXPECT_NE(events->GetComponent<Engine::EventSystems::BaseInput>(), nullptr);
}

// For tests that have to arrange the scene or the assets before the managers start; each such test
// triggers the start itself.
class PageManagerStartTest : public PageTests::PageFixture {
protected:
    void SetUp() override {
        // Must be cleared before PageFixture::SetUp runs, as that is where the managers would
        // otherwise be started.
        startManagers = false;
        PageFixture::SetUp();
    }
};

TEST_F(PageManagerStartTest, AdoptsASceneCanvasOfTheLayerName) {
    // The canvas has to exist before StartManagers, which looks for one carrying the layer's name
    // and moves it under the UI root instead of making a second.
    auto go = Engine::GameObject::Create("Canvas_Window");
    auto own = go->AddComponent<Engine::UI::Canvas>();
    StartManagers();
    EXPECT_EQ(pm->GetCanvas(E_PageLayer::Window), own);
    EXPECT_EQ(own->transform().parent(), &pm->UIRoot()->transform());
}

TEST_F(PageManagerStartTest, WithoutPageSettingsStartFailsWithNotInit) {
    // Points at a directory that does not exist, so no page settings can be loaded. The cache is
    // cleared next, or a record loaded earlier could still be found.
    Engine::Application::SetAssetsPath(base_ / "nothing-here");
    Engine::Resources::ClearCache();
    auto manager = OFramework::Orrin::CreateManager("OFramework.Page.PageManager");
    ASSERT_NE(manager, nullptr);
    try {
        // Called directly on the manager, because Orrin::Initialize catches and logs such
        // exceptions and the test needs to see this one.
        manager->Initialize();
        // Without this line the test would pass silently if Initialize returned normally.
        ADD_FAILURE() << "Initialize did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not Init");
    }
    // The instance still exists after the failed start, but asking it for a canvas throws instead
    // of returning null.
    EXPECT_THROW(PageManager::Instance()->GetCanvas(E_PageLayer::Top), std::runtime_error);
}

TEST_F(PageManagerTest, ASingletonClosesItsOpenInstanceFirstButAChildOpenDoesNot) {
    WritePage("UI/Single");
    auto first = Open("UI/Single");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "UI/Single");
    EXPECT_EQ(first->transform().parent(), &CanvasOf(E_PageLayer::Default));

    // Drops the entries of the first open, so the expectation below covers the second open alone.
    Journal().clear();
    auto second = Open("UI/Single");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->IsClosed());
    // The old instance is closed before the new one wakes, so two top-level copies of a singleton
    // page are never open together.
    EXPECT_EQ(Journal(), (Strings{"close UI/Single", "awake UI/Single", "create UI/Single"}));
    // Closing marks the page at once, but its object is destroyed only when the next frame runs.
    Frame();
    EXPECT_TRUE(first->IsDestroyed());

    auto holder = Engine::GameObject::Create("Holder", &CanvasOf(E_PageLayer::Window));
    // A page opened under a given parent bypasses the singleton rule: the second page stays open,
    // and the child is listed neither by OpenPages nor by FindPage.
    auto child = Open("UI/Single", {}, &holder->transform());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->transform().parent(), &holder->transform());
    EXPECT_FALSE(second->IsClosed());
    EXPECT_EQ(pm->OpenPages("UI/Single"), (std::vector<PageManager::PagePtr>{second}));
    EXPECT_EQ(pm->FindPage("UI/Single"), second);
}

TEST_F(PageManagerTest, APopupOverAPopupPausesItAndClosingTheTopResumesItWithItsClip) {
    // A fragment of page fields shared by both popups. Each gets an opening clip of 0.5 seconds,
    // which lets the test see whether the clip is played again on resume.
    const std::string popup =
        R"("_isPopup": true, "_useAnimation": true, "_createAni": {"name": "open", "duration": 0.5})";
    WritePage("UI/PopupA", popup);
    WritePage("UI/PopupB", popup);
    auto a = Open("UI/PopupA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().parent(), &CanvasOf(E_PageLayer::Popup));
    ASSERT_TRUE(a->pageAnimation());
    EXPECT_TRUE(a->pageAnimation()->IsPlaying("open"));
    // Two frames of 0.3 make 0.6 seconds, past the end of the 0.5 second clip, so a clip found
    // playing later must have been started anew.
    Frame(0.3);
    Frame(0.3);
    EXPECT_FALSE(a->pageAnimation()->IsPlaying("open"));

    auto b = Open("UI/PopupB");
    ASSERT_NE(b, nullptr);
    // Pausing hides the lower popup's object but keeps the page open and in its place on the
    // stack.
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_EQ(a->pauses, 1);
    EXPECT_EQ(pm->PopupStack(), (std::vector<PageManager::PagePtr>{a, b}));

    b->Close();
    // Closing the top popup shows the one beneath, counts one resume and restarts its opening
    // clip, all without a frame in between.
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_EQ(a->resumes, 1);
    EXPECT_TRUE(a->pageAnimation()->IsPlaying("open"));
    EXPECT_EQ(pm->PopupStack(), (std::vector<PageManager::PagePtr>{a}));

    // Closing a popup that is not the top resumes nothing.
    auto b2 = Open("UI/PopupB");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(a->pauses, 2);
    // Here a lies beneath b2. Closing it only takes it off the stack: its resume count stays at 1,
    // and b2, which was never paused, is not resumed either.
    a->Close();
    EXPECT_EQ(a->resumes, 1);
    EXPECT_EQ(b2->resumes, 0);
    EXPECT_TRUE(b2->gameObject().activeSelf());
    EXPECT_EQ(pm->PopupStack(), (std::vector<PageManager::PagePtr>{b2}));
}

TEST_F(PageManagerTest, ACachedPageIsReopenedAsTheSameInstanceWithTheNewObjects) {
    WritePage("UI/Cached", R"("_isCached": true)");
    auto page = Open("UI/Cached", {std::any(1)});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lastArgs.Get<int>(0), 1);

    // For a cached page, closing means moving it to the Hidden canvas and the cache. It counts as
    // closed and FindPage no longer returns it, but the object is kept.
    page->Close();
    EXPECT_TRUE(page->IsClosed());
    EXPECT_EQ(pm->CachedPages("UI/Cached"), (std::vector<PageManager::PagePtr>{page}));
    EXPECT_EQ(page->transform().parent(), &CanvasOf(E_PageLayer::Hidden));
    // The page's own flag stays on; it is out of sight because the Hidden canvas above it is
    // inactive.
    EXPECT_TRUE(page->gameObject().activeSelf());
    EXPECT_EQ(pm->FindPage("UI/Cached"), nullptr);
    // An uncached page would be destroyed during this frame, so surviving it shows that the cache
    // really holds the object.
    Frame();
    EXPECT_FALSE(page->IsDestroyed());

    Journal().clear();
    auto again = Open("UI/Cached", {std::any(2)});
    EXPECT_EQ(again, page);
    EXPECT_FALSE(page->IsClosed());
    // The create step runs a second time with the new arguments, replacing 1 with 2. The object is
    // not woken again, which is why the journal below has "create" but no "awake".
    EXPECT_EQ(page->creates, 2);
    EXPECT_EQ(page->lastArgs.Get<int>(0), 2);
    EXPECT_EQ(page->transform().parent(), &CanvasOf(E_PageLayer::Default));
    EXPECT_TRUE(pm->CachedPages("UI/Cached").empty());
    EXPECT_EQ(Journal(), Strings{"create UI/Cached"});
}

TEST_F(PageManagerTest, ACachedPopupClosedWhilePausedIsShownWhenReopened) {
    WritePage("UI/Below", R"("_isPopup": true, "_isCached": true)");
    WritePage("UI/Above", R"("_isPopup": true)");
    auto below = Open("UI/Below");
    auto above = Open("UI/Above");
    ASSERT_TRUE(below && above);
    // Opening the second popup paused this one, so it goes into the cache with its own object
    // inactive. That is the state the reopening has to undo.
    ASSERT_FALSE(below->gameObject().activeSelf());
    below->Close();
    above->Close();
    auto again = Open("UI/Below");
    EXPECT_EQ(again, below);
    // Checks the whole parent chain: the page must be switched on again and also have left the
    // inactive Hidden canvas.
    EXPECT_TRUE(below->gameObject().activeInHierarchy());
}

TEST_F(PageManagerTest, PagesOfALoadedSceneAreAdoptedAtTheNextFrameWithNoArguments) {
    std::shared_ptr<TestPage> launch, inner;
    // The callback fills the scene while it loads, placing one page on an ordinary canvas and
    // another inside that page.
    Engine::SceneManager::Instance().LoadScene(
        "Launch", Engine::LoadSceneMode::Single, [&](Engine::Scene&) {
            auto canvas = Engine::GameObject::Create("Canvas");
            canvas->AddComponent<Engine::UI::Canvas>();
            auto page = Engine::GameObject::Create("LaunchPage", &canvas->transform());
            launch = page->AddComponent<TestPage>();
            auto nested = Engine::GameObject::Create("Inner", &page->transform());
            inner = nested->AddComponent<TestPage>();
        });
    // Loading alone does not start the pages; adoption waits for the next frame.
    EXPECT_EQ(launch->creates, 0);
    Frame();
    // The adopted page leaves the scene's own canvas for the manager's Default layer, and is then
    // found under its object's name because it has no path.
    EXPECT_EQ(launch->transform().parent(), &CanvasOf(E_PageLayer::Default));
    EXPECT_EQ(launch->creates, 1);
    EXPECT_EQ(launch->lastArgs.Count(), 0);
    EXPECT_EQ(pm->FindPage("LaunchPage"), launch);
    // The nested page gets its create call as well, but the manager tracks only the outer one, so
    // it cannot be found by name.
    EXPECT_EQ(inner->creates, 1);
    EXPECT_EQ(pm->FindPage("Inner"), nullptr);
}

TEST_F(PageManagerTest, UnloadingASceneClosesPagesExceptThoseThatAskToStay) {
    // Switching off the singleton rule lets two instances stay open together, so the unload has
    // more than one page of the same path to close.
    WritePage("UI/Goes", R"("_isSingleton": false)");
    WritePage("UI/Stays", R"("_isCloseOnSceneUnload": false)");
    auto goes1 = Open("UI/Goes");
    auto goes2 = Open("UI/Goes");
    auto stays = Open("UI/Stays");
    ASSERT_TRUE(goes1 && goes2 && stays);
    Journal().clear();
    // Loading in Single mode unloads the current scene, and the pages close during this call,
    // before any frame has run.
    Engine::SceneManager::Instance().LoadScene("Next", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(goes1->IsClosed());
    EXPECT_TRUE(goes2->IsClosed());
    EXPECT_EQ(Journal(), (Strings{"close UI/Goes", "close UI/Goes"}));
    EXPECT_FALSE(stays->IsClosed());
    EXPECT_EQ(pm->FindPage("UI/Stays"), stays);
    // Lets pending destruction happen, so the checks below show that the root and the remaining
    // page really survive and are not merely still waiting to be destroyed.
    Frame();
    EXPECT_NE(pm->UIRoot(), nullptr);
    EXPECT_FALSE(stays->IsDestroyed());
}

TEST_F(PageManagerTest, AChildOpenFailsWhenItsParentGoesDuringTheLoad) {
    WritePage("UI/Child");
    // Keeps the load pending for 0.1 seconds, which opens a gap in which the parent can be
    // destroyed.
    Engine::Assets::SetSimulatedLatency(0.1);
    auto holder = Engine::GameObject::Create("Holder", &CanvasOf(E_PageLayer::Default));
    auto open = pm->OpenChildPageAsync("UI/Child", &holder->transform());
    Engine::Destroy(holder);
    // Five frames of 0.05 make 0.25 seconds, well past the simulated latency, so the load has
    // finished and the open has found its parent gone.
    for (int i = 0; i < 5; ++i) Frame(0.05);
    EXPECT_TRUE(open.IsFaulted());
    open.Exception();
    // The holder has gone, and no page was left on the canvas in its place.
    EXPECT_EQ(CanvasOf(E_PageLayer::Default).childCount(), 0);
}

TEST_F(PageManagerTest, FindPageAnswersTheFirstStillOpenPageOfThePath) {
    WritePage("UI/Many", R"("_isSingleton": false)");
    EXPECT_EQ(pm->FindPage("UI/Many"), nullptr);
    auto first = Open("UI/Many");
    auto second = Open("UI/Many");
    // With several pages open on one path the earliest opened is returned. As pages close, the
    // answer moves on to the next and ends at null.
    EXPECT_EQ(pm->FindPage("UI/Many"), first);
    first->Close();
    EXPECT_EQ(pm->FindPage("UI/Many"), second);
    second->Close();
    EXPECT_EQ(pm->FindPage("UI/Many"), nullptr);
}

TEST_F(PageManagerTest, DelayFailsWithPageCloseExceptionWhenThePageClosesFirst) {
    WritePage("UI/Waiting", R"("_isSingleton": false)");
    auto page = Open("UI/Waiting");
    auto other = Open("UI/Waiting");
    ASSERT_TRUE(page && other);
    // Two pages from the same template wait side by side, so closing one can be shown to fail only
    // that page's own wait.
    auto cut = page->Delay(1.0f);
    auto full = other->Delay(0.5f);
    Frame(0.25);
    // Closed after 0.25 of the 1.0 seconds. All frames together add up to 0.75, so the first wait
    // cannot have ended by running out, while the other page's 0.5 seconds have passed.
    page->Close();
    Frame(0.25);
    Frame(0.25);
    ASSERT_TRUE(cut.IsFaulted());
    try {
        // Reading the result of the failed wait throws the stored exception again.
        cut.Result();
    } catch (const PageCloseException& e) {
        EXPECT_STREQ(e.what(), "Page Close Exception");
    }
    EXPECT_EQ(full.Status(), Engine::TaskStatus::Succeeded);
    // A wait started on a page that is already closed fails straight away, with no frame needed.
    auto late = page->Delay(0.1f);
    EXPECT_TRUE(late.IsFaulted());
    late.Exception();
}

TEST_F(PageManagerTest, CloseAsyncPlaysTheCloseClipToItsEndFirst) {
    WritePage("UI/Fading",
              R"("_useAnimation": true, "_closeAni": {"name": "fade", "duration": 0.3})");
    auto page = Open("UI/Fading");
    ASSERT_NE(page, nullptr);
    auto closing = page->CloseAsync();
    // Between the call and the end of the clip the page is closing but not yet closed, and the two
    // flags tell these states apart.
    EXPECT_TRUE(page->IsClosing());
    EXPECT_FALSE(page->IsClosed());
    auto waitForClose = page->WaitForClose();
    // The clip lasts 0.3 seconds: after this frame 0.2 have passed and the page is still open;
    // after the next, 0.4 have passed and it is closed.
    Frame(0.2);
    EXPECT_FALSE(page->IsClosed());
    Frame(0.2);
    EXPECT_TRUE(page->IsClosed());
    EXPECT_TRUE(closing.IsCompleted());
    // Gives WaitForClose one more frame to notice the close before it is checked.
    Frame();
    EXPECT_TRUE(waitForClose.IsCompleted());
}

TEST_F(PageManagerTest, ATemplateWithoutPageYieldsNothingAndAMissingPathFails) {
    // A valid template with no page component on it, as opposed to a path that has no template at
    // all.
    Write("UI/Plain.prefab.json", R"({"name": "Plain"})");
    auto& canvas = CanvasOf(E_PageLayer::Default);
    // Taken before the opens, so the comparison at the end shows that the object made from the
    // plain template was not left on the canvas.
    const int before = canvas.childCount();
    auto plain = pm->OpenPageAsync("UI/Plain");
    auto missing = pm->OpenPageAsync("UI/Missing");
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_TRUE(plain.IsCompleted());
    // The two failures differ: a template without a page completes with null, whereas a missing
    // path faults the task, or throws from the synchronous call.
    EXPECT_EQ(plain.Result(), nullptr);
    EXPECT_TRUE(missing.IsFaulted());
    missing.Exception();
    EXPECT_EQ(canvas.childCount(), before);
    EXPECT_THROW(pm->OpenPageSync("UI/Missing"), std::runtime_error);
}

TEST_F(PageManagerTest, SynchronousOpensAndTypedResults) {
    WritePage("UI/Now");
    auto page = pm->OpenPageSync("UI/Now");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pm->FindPage("UI/Now"), page);
    // The page exists but is not an OtherPage, so the typed call answers null instead of throwing.
    EXPECT_EQ(pm->OpenPageSync<OtherPage>("UI/Now"), nullptr);

    // Opening from a template that is already loaded involves no path, so the page takes its name
    // from the template.
    auto pageTemplate = Engine::Assets::Load<Engine::Prefab>("UI/Now");
    auto fromTemplate = pm->OpenPageSync<TestPage>(pageTemplate);
    ASSERT_NE(fromTemplate, nullptr);
    EXPECT_EQ(fromTemplate->PageName(), pageTemplate->name());
}

TEST_F(PageManagerTest, AnAutoReleasePageGivesItsTemplateBackOnClose) {
    WritePage("UI/Auto", R"("_isAutoRelease": true)");
    auto page = Open("UI/Auto");
    ASSERT_NE(page, nullptr);
    auto* res = OFramework::Res::AAResManager::Instance();
    // While the page is open the resource manager holds a handler for its path. Closing gives it
    // back within the same call, without waiting for a frame.
    ASSERT_NE(res->FindHandler("UI/Auto"), nullptr);
    page->Close();
    EXPECT_EQ(res->FindHandler("UI/Auto"), nullptr);
}

TEST_F(PageManagerTest, CallbacksHearEveryCreationAndCloseNestedPagesIncluded) {
    WritePage("UI/Heard", "", R"({"name": "Nested", "components": [{"type": "Tests.Page"}]})");
    Strings heard;
    // Both callbacks write to one list, with "+" for a creation and "-" for a close, so the order
    // between the two kinds is checked too.
    pm->onPageCreate = [&](PageBase& p) { heard.push_back("+" + p.PageName()); };
    pm->onPageClose = [&](PageBase& p) { heard.push_back("-" + p.PageName()); };
    auto page = Open("UI/Heard");
    page->Close();
    // Pins down what is heard and when: one creation, for the outer page, and then two closes, the
    // outer page before the one nested in it.
    EXPECT_EQ(heard, (Strings{"+UI/Heard", "-UI/Heard", "-Nested"}));
}

}  // namespace

namespace {

TEST(PageSettingsTest, ReadsItsFieldsAndKeepsDefaultsForBadOnes) {
    // Opened before either record is read, so the count at the end covers both of them.
    Engine::LogCapture log;
    Engine::Debug::SetStderrEnabled(false);
    PageSettings settings;
    EXPECT_EQ(settings.SettingsName(), "页面设置");
    EXPECT_EQ(settings.PriotyInWindow(), 5);
    ASSERT_TRUE(settings.FromJson(nlohmann::ordered_json::parse(R"({
        "targetScreenSize": [1080, 1920], "orderSpace": 100, "cameraClearFlags": "SolidColor",
        "cameraCullingMask": 96, "viewSize": 5})")));
    EXPECT_FLOAT_EQ(settings.targetScreenSize.x, 1080);
    EXPECT_FLOAT_EQ(settings.targetScreenSize.y, 1920);
    EXPECT_EQ(settings.orderSpace, 100);
    EXPECT_EQ(settings.cameraClearFlags, Engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(settings.cameraCullingMask, 96);
    EXPECT_FLOAT_EQ(settings.viewSize, 5);
    // This key is absent from the JSON, so the field keeps its default.
    EXPECT_TRUE(settings.isClearUIOnSceneUnload);

    PageSettings bad;
    // Rejected fields do not make FromJson fail; it returns true and the record stays usable.
    ASSERT_TRUE(bad.FromJson(nlohmann::ordered_json::parse(
        R"({"targetScreenSize": [0, 5], "cameraClearFlags": "Sometimes"})")));
    // The size is rejected as a pair because of its zero width: x stays 720 rather than becoming
    // 0.
    EXPECT_FLOAT_EQ(bad.targetScreenSize.x, 720);
    EXPECT_EQ(bad.cameraClearFlags, Engine::CameraClearFlags::Depth);
    // Both errors come from the second record, one for each rejected field.
    EXPECT_EQ(log.Count(Engine::LogType::Error), 2);
    Engine::Debug::SetStderrEnabled(true);
}

}  // namespace

namespace {

TEST_F(PageManagerTest, APopupGrowsAndFadesInAndCloseAsyncFadesItOut) {
    // Dim is anchored to all four corners and so covers the page, while Panel has a fixed size of
    // 400 by 300. The opening pose treats the two differently.
    const std::string children =
        R"({"name": "Dim", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}},
           {"name": "Panel", "rect": {"sizeDelta": [400, 300]}})";
    // The page is a popup but asks for no animation clip, so the growing and fading checked below
    // do not come from a clip.
    Write("UI/Posed.prefab.json",
          R"({"rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}, "components": [{"type":
              "Tests.Page", "fields": {"_isPopup": true}}], "children": [)" +
              children + "]}");
    auto popup = Open("UI/Posed");
    ASSERT_NE(popup, nullptr) << FirstError();
    auto group = popup->GetComponent<Engine::UI::CanvasGroup>();
    ASSERT_TRUE(group);
    auto& panel = popup->transform().Find("Panel")->gameObject().transform();
    auto& dim = popup->transform().Find("Dim")->gameObject().transform();
    EXPECT_LT(group->alpha(), 0.5f);  // opening, seen from the first frames on
    EXPECT_LT(panel.localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(dim.localScale().x, 1.0f);  // the full-page dim only fades
    // Twenty frames of 0.02 make 0.4 seconds, enough for the opening to reach full opacity and
    // full size.
    for (int i = 0; i < 20; ++i) Frame(0.02);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_NEAR(panel.localScale().x, 1.0f, 1e-4f);

    auto closing = popup->CloseAsync();
    // Stops partway through the closing, when the page is still open but already fading and
    // shrinking. The ten frames of 0.05 that follow add 0.5 seconds and let it finish.
    Frame(0.1);
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_LT(group->alpha(), 1.0f);
    EXPECT_LT(panel.localScale().x, 1.0f);
    for (int i = 0; i < 10; ++i) Frame(0.05);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_TRUE(closing.IsCompleted());

    // A page that is not a popup appears as it is.
    WritePage("UI/Plain");
    auto plain = Open("UI/Plain");
    ASSERT_NE(plain, nullptr);
    // No CanvasGroup is added to an ordinary page, since nothing has to fade it.
    EXPECT_FALSE(plain->GetComponent<Engine::UI::CanvasGroup>());
}

}  // namespace
