/*
 * Brings the game up to a playable level: registers the game systems, loads the game scene, and
 * sets which level or layout is played. Scene loading runs as a coroutine that falls back to the
 * game page, and then to the bare play content, when a step fails. LoadGameScene returns without
 * waiting for it, so IsPlayShowing is the way to learn that play has begun. The level setters act
 * through system instances and do nothing when those are absent.
 */
#include "play/Sim/GameStart.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "config/Tables/GlobalCfg.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageManager.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/InputModule.h"
#include "platform/UI/RectTransform.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/Puzzle/PuzzleSystem.h"

namespace Game::BVB::Sim {

bool StartGameSystems() {
    auto* manager = Marrowby::GameManager::Instance();
    if (!manager) {
        Engine::Debug::LogError("The game systems cannot start: no game-system registry");
        return false;
    }
    // All four systems are registered before InitializeSystems runs, so that the one call covers
    // them all.
    manager->AddSystem<Game::GameSystem>();
    manager->AddSystem<Game::BVB::BVBSystem>();
    manager->AddSystem<Game::Puzzle::PuzzleSystem>();
    manager->AddSystem<Game::ExtSystem>();
    manager->InitializeSystems();
    return true;
}

// A controller in the scene is not enough: it must also have a level and have finished its load
// initialisation.
bool IsPlayShowing() {
    const auto* controller = BlockGameController::FindInScene();
    return controller && controller->HasCurrentLevel() && controller->IsLoadInitialized();
}

namespace {

/// Without the game scene (a data folder from before it existed, or a trimmed asset set) the
/// play screen is opened directly, and without that the play content alone is put on the page
/// canvas, so that the game can still be played.
/// The game page's top strip, above the play content.
constexpr float kPageTopHeight = 120;

// Tries the page first and the prefab second; if neither can be had, it logs an error and ends
// without throwing.
Engine::Task<void> OpenPlayScreenDirectly() {
    // A loaded scene brings the UI's event system; without one the pointer reaches nothing.
    if (!Engine::EventSystems::EventSystem::current()) {
        auto go = Engine::GameObject::Create("EventSystem");
        go->AddComponent<Engine::EventSystems::EventSystem>();
        go->AddComponent<Engine::EventSystems::StandaloneInputModule>();
        go->AddComponent<Engine::EventSystems::BaseInput>();
        // Keeps the event system alive when a later scene load clears the current scene.
        Engine::DontDestroyOnLoad(*go);
    }
    OFramework::Orrin::PagePtr page;
    try {
        auto open = OFramework::Orrin::OpenPageAsync(std::string(GamePagePath));
        page = co_await open;
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning(std::string("The game page cannot be opened: ") + e.what());
    }
    // A page that threw and one that came back null both leave this pointer empty, so both go on
    // to the prefab.
    if (page) co_return;
    auto prefab = Engine::Assets::Load<Engine::Prefab>(std::string(GameContentPath));
    if (!prefab) {
        Engine::Debug::LogError("There is no play screen to show: " + std::string(GameContentPath));
        co_return;
    }
    auto canvas = OFramework::Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
    auto content = prefab->Instantiate(canvas ? &canvas->transform() : nullptr);
    // Laid out as the game page lays it out: stretched below the page's top strip.
    if (auto rect = content ? Engine::RectTransform::Find(*content) : nullptr) {
        // Anchors at opposite corners make the content follow its parent's size, and the negative
        // top offset leaves the strip free: under a parent 1000 high the content is 880 high.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, -kPageTopHeight});
    }
    Engine::Debug::LogWarning("The play content is shown without its page");
}

// The path is taken by value because the coroutine still needs it after suspending, when a
// caller's string may be gone.
Engine::Task<void> LoadScene(std::string path) {
    Engine::Scene* scene = nullptr;
    try {
        scene = co_await OFramework::Orrin::LoadSceneAsync(path);
    } catch (const std::exception& e) {
        Engine::Debug::LogError("The scene " + path + " cannot be loaded: " + e.what());
    }
    // The fallback sits after the try block because co_await is not allowed inside a catch
    // handler. An exception and a null scene both arrive here.
    if (scene) co_return;
    Engine::Debug::LogError("The scene " + path + " cannot be loaded");
    co_await OpenPlayScreenDirectly();
}

}  // namespace

void LoadGameScene() {
    LoadScene(std::string(GameScenePath)).Forget();
}

void SetStartLevel(int level) {
    // Levels start at 1, so 0 and negative numbers become 1.
    if (auto* game = Game::GameSystem::Instance()) game->SetLevel(level < 1 ? 1 : level);
}

// Reads, parses and checks a layout, then prepares it as an ordinary level. Every failure leaves
// as an exception: an unreadable file or one without bricks as runtime_error, cells that fail the
// check as LevelFormatError with the file's name put in front.
GameLevel ReadLayoutFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the layout file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    GameLevel level = GameLevel::Parse(text.str());
    try {
        // The cells are checked against the configured columns and rows before InitializeGameLevel
        // works on them.
        GameLevel::CheckCells(level.level, 1, Game::Cfg::GlobalCfg::LevelColumn(),
                              Game::Cfg::GlobalCfg::LevelRow());
    } catch (const LevelFormatError& e) {
        throw LevelFormatError("the layout file " + file.string() + " " + e.what());
    }
    // Whatever the file says in these fields is overwritten, so only its layout shapes the level,
    // not a special flag, a config id or progress already made.
    level.isSpecial = false;
    level.cfgId = 0;
    level.score = 0;
    level.roundCount = 0;
    level.luckyCount = 0;
    GameLevel::InitializeGameLevel(level);
    // Bricks are counted after initialisation, on the level as it will be returned.
    if (level.BrickCount() == 0)
        throw std::runtime_error("the layout file " + file.string() + " holds no bricks");
    return level;
}

void UseLayoutAsNextLevel(const GameLevel& level) {
    // Hands the layout over as the saved level. This needs the BVBSystem that StartGameSystems
    // registers; without an instance the layout is dropped silently.
    if (auto* bvb = Game::BVB::BVBSystem::Instance()) bvb->SaveGameLevel(level);
}

}  // namespace Game::BVB::Sim
