#pragma once
/// PlayHud: the play's labels and bars bound to the level state. Ball count "x{0}", the target
/// count, the score text and bar with its star markers, the star bar, the level label with the
/// day or night background, and the swap between the gun and the collect button. Fills rise
/// over 0.3 s and fall at once.

#include <array>
#include <vector>

#include "platform/Disposable.h"
#include "platform/Object.h"
#include "platform/Tween.h"

namespace Engine {
class GameObject;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Game::BVB {

struct LevelState;

class PlayHud {
public:
    struct Wiring {
        Engine::Ref<Engine::GameObject> gun;
        Engine::Ref<Engine::UI::Button> collectButton;
        Engine::Ref<Engine::GameObject> background;
        Engine::Ref<Engine::UI::Text> targetCountText;
        Engine::Ref<Engine::UI::Text> ballCountText;
        Engine::Ref<Engine::UI::Text> scoreText;
        Engine::Ref<Engine::UI::Text> starsText;
        Engine::Ref<Engine::UI::Text> specialCashText;
        Engine::Ref<Engine::UI::Text> specialCoinText;
        Engine::Ref<Engine::UI::Text> levelText;
        Engine::Ref<Engine::UI::Image> scoreProgress;
        Engine::Ref<Engine::UI::Image> starProgress;
        std::vector<Engine::Ref<Engine::UI::Image>> starMarkers;
        Engine::Ref<Engine::GameObject> scoresGroup;
        Engine::Ref<Engine::GameObject> starsTriangle;
    };

    /// Takes the scene parts and binds the ball count and target count texts to `state`.
    void Setup(Wiring wiring, LevelState& state);
    /// Stops the running tweens and ends the bindings.
    void Shutdown();

    /// Places the star markers at the level's thresholds, then refreshes the score bar.
    void RefreshScores();
    void RefreshScoreBar();
    void RefreshStarBar(int stars);
    /// The level label, the ball count's visibility, the background and the score bar group.
    void RefreshLevelLabel(int playerLevel);
    void ShowBallCount(bool show);
    void SwapGunAndCollect(bool showCollect);

private:
    Wiring _w;
    LevelState* _state = nullptr;
    std::vector<Engine::Subscription> _bindings;
    Engine::Tween::Ptr _gunSwap;
    Engine::Tween::Ptr _scoreFill;
    Engine::Tween::Ptr _starFill;
};

}  // namespace Game::BVB
