#pragma once
/// The simulated SDK's full-screen ad, drawn by our own UI above every page: a card marked
/// "Advertisement" with the serving network's name, a countdown and a progress bar, and a close
/// button that appears once the ad may be closed (rewarded ads: at the end). Tapping the card's
/// button counts as a click on the ad. While it shows the game is paused (time scale 0); the
/// ad runs on real time.
///
/// Watched (a window): the viewer closes it. Unwatched (sim, shot, tests): it closes by itself
/// when its time is up. Needs a running Engine::Runtime. Main thread only.

#include <functional>
#include <memory>

#include "platform/Component.h"
#include "platform/Object.h"
#include "sdk/mediation/IAdPresenter.h"

namespace Engine {
class GameObject;
class RectTransform;
namespace UI {
class Text;
class Button;
}  // namespace UI
}  // namespace Engine

namespace Sdk::Mediation {

class AdOverlayPresenter final : public IAdPresenter {
public:
    explicit AdOverlayPresenter(bool watched) : watched_(watched) {}
    void Present(const AdPresentation& ad, std::function<void()> onClicked,
                 std::function<void()> onClosed) override;
    bool IsWatched() const override { return watched_; }

    /// True while an overlay is on screen.
    static bool IsShowing();

private:
    bool watched_;
};

/// The overlay's behaviour: countdown, close button, the pause and its end.
class AdOverlayView final : public Engine::Component {
public:
    static constexpr int kSortingOrder = 32000;
    /// The overlay's object name.
    static constexpr const char* kObjectName = "AdOverlay";

    /// The overlay on screen, or null.
    static std::shared_ptr<AdOverlayView> Current();

    /// Closes the overlay now (the close button's action); later calls do nothing.
    void Close();
    bool IsClosable() const;
    /// The close button (hidden until the ad may be closed).
    Engine::Ref<Engine::UI::Button> closeButton;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    friend class AdOverlayPresenter;
    void Refresh();
    void Finish(bool destroyObject);

    AdPresentation ad_;
    bool watched_ = false;
    double start_ = 0;
    double savedTimeScale_ = 1;
    bool closed_ = false;
    std::function<void()> onClosed_;
    Engine::Ref<Engine::UI::Text> countdown_;
    Engine::Ref<Engine::UI::Text> waitText_;
    Engine::Ref<Engine::RectTransform> progressFill_;
};

}  // namespace Sdk::Mediation
