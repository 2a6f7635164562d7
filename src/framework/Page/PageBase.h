#pragma once
/// PageBase: the component at the root of every page (a screen, window or popup built from a
/// page template). Game pages derive from it, override the page hooks and register themselves
/// as component types with `t.Base<OFramework::Page::PageBase>()` in their Reflect.
///
/// Life of a page: created (OnPageCreate with the open call's objects) → open → for stack
/// popups possibly paused (hidden) and resumed → closing (CloseAsync's clip) → closed → cached
/// on the hidden canvas for reuse, or destroyed. The page manager drives all of it; pages only
/// ask to close. Main thread only.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/Event/Arguments.h"
#include "framework/Page/E_PageLayer.h"
#include "platform/Cancellation.h"
#include "platform/ClipAnimation.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/PlayerLoop.h"
#include "platform/Task.h"
#include "platform/Tween.h"

namespace OFramework::Page {

class PageManager;

/// What a page's Delay fails with when the page is closed (or destroyed) first.
class PageCloseException : public std::runtime_error {
public:
    PageCloseException() : std::runtime_error("Page Close Exception") {}
};

class PageBase : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "OFramework.Page.PageBase";

    /// The template fields: "_isPopup", "_isStackPopup", "_isSingleton", "_isCloseOnSceneUnload",
    /// "_isCached", "_isAutoRelease", "_uiLayer" (a layer name or number), "_pageAnimation"
    /// (a LegacyAnimation), "_useAnimation", "_createAni", "_closeAni" ({"name", "duration"}).
    static void Reflect(Engine::TypeBuilder<PageBase>& t);

    PageBase() = default;

    // ---- Flags (normally set in the template) ----------------------------------------------

    bool isPopup() const { return _isPopup; }
    void SetIsPopup(bool v) { _isPopup = v; }
    bool isStackPopup() const { return _isPopup && _isStackPopup; }
    void SetIsStackPopup(bool v) { _isStackPopup = v; }
    /// Opening it as a top-level page closes the open pages of the same name first.
    bool isSingleton() const { return _isSingleton; }
    void SetIsSingleton(bool v) { _isSingleton = v; }
    bool isCloseOnSceneUnload() const { return _isCloseOnSceneUnload; }
    void SetIsCloseOnSceneUnload(bool v) { _isCloseOnSceneUnload = v; }
    /// On close, keep the instance for reuse instead of destroying it.
    bool isCached() const { return _isCached; }
    void SetIsCached(bool v) { _isCached = v; }
    /// On close (when not cached), release the template's resource by the page name.
    bool isAutoRelease() const { return _isAutoRelease; }
    void SetIsAutoRelease(bool v) { _isAutoRelease = v; }
    void SetUILayer(E_PageLayer layer) { _uiLayer = layer; }
    /// Popup for popups, else the page's own layer.
    E_PageLayer UILayer() const { return _isPopup ? E_PageLayer::Popup : _uiLayer; }

    /// The clip player; with _useAnimation and none assigned, the first clip play finds or adds
    /// one on the page object.
    Engine::Ref<Engine::LegacyAnimation> pageAnimation() const { return _pageAnimation; }
    void SetPageAnimation(Engine::Ref<Engine::LegacyAnimation> player) {
        _pageAnimation = std::move(player);
    }
    bool useAnimation() const { return _useAnimation; }
    void SetUseAnimation(bool v) { _useAnimation = v; }
    /// Played when the page opens or resumes; a clip without a name is none.
    const Engine::ClipInfo& createAni() const { return _createAni; }
    void SetCreateAni(Engine::ClipInfo clip) { _createAni = std::move(clip); }
    /// Played by CloseAsync before the page closes.
    const Engine::ClipInfo& closeAni() const { return _closeAni; }
    void SetCloseAni(Engine::ClipInfo clip) { _closeAni = std::move(clip); }

    // ---- State -----------------------------------------------------------------------------

    bool IsClosed() const { return _isClosed; }
    /// True while CloseAsync plays the close clip.
    bool IsClosing() const { return _isClosing; }
    /// The page's name: its object's name (the page path for pages opened by path).
    const std::string& PageName() const;

    // ---- Closing and waiting ---------------------------------------------------------------

    /// Closes the page now, unless it is closed already.
    void Close();
    /// Unless closed or closing: plays the close clip to its end, then closes the page if it is
    /// still open (and was not reopened meanwhile).
    Engine::Task<void> CloseAsync();
    void CloseAsyncForget();
    /// Completes once the page is closed (or destroyed); checked once per frame at `phase`.
    Engine::Task<void> WaitForClose(
        Engine::PlayerLoopTiming phase = Engine::PlayerLoopTiming::Update);
    /// Waits `seconds` of game time. Fails with PageCloseException ("Page Close Exception") when
    /// the page is closed or destroyed before the time is up (or already is), so the code after
    /// the wait never runs on a closed page.
    Engine::Task<void> Delay(float seconds);

    /// Plays `clip` on the page's clip player and completes when it stops, or when the page is
    /// closed. Never fails: an error is logged as a warning and counts as the end of the clip.
    Engine::Task<void> PlayPageAnimationClip(Engine::ClipInfo clip);

    /// Seconds a popup takes to grow and fade in when it opens (or resumes), and to shrink and
    /// fade out in CloseAsync.
    static constexpr float PopupPoseSeconds = 0.25f;
    /// The popup's opening or closing pose: the page's canvas group fades in (0 → 1) or out,
    /// and its bodies — the root's children that do not stretch over the whole page, such as
    /// a panel over a full-screen dim — grow from 0.85 to their own scale, or shrink to 0.9 of
    /// it. Null for a page that is not a popup.
    Engine::Tween::Ptr PlayPopupPose(bool opening);

protected:
    // ---- Hooks, all empty here ---------------------------------------------------------------

    /// When the page object is first active.
    virtual void OnPageAwake() {}
    /// Before the page's first frame.
    virtual void OnPageStart() {}
    /// When the page object is destroyed.
    virtual void OnPageDestroy() {}
    /// Each time the page is opened (again, for a cached page), with the open call's objects.
    virtual void OnPageCreate(const Event::Arguments& args) { (void)args; }
    /// Each time the page is closed.
    virtual void OnPageClose() {}
    /// A stack popup shown again after the popup above it closed.
    virtual void OnPopupResume() {}
    /// A stack popup hidden because another one opened above it.
    virtual void OnPopupPause() {}

    void Awake() final;
    void Start() final;
    void OnDestroy() final;

    bool _isPopup = false;
    bool _isStackPopup = true;
    bool _isSingleton = true;
    bool _isCloseOnSceneUnload = true;
    bool _isCached = false;
    bool _isAutoRelease = false;
    E_PageLayer _uiLayer = E_PageLayer::Default;
    Engine::Ref<Engine::LegacyAnimation> _pageAnimation;
    bool _useAnimation = false;
    Engine::ClipInfo _createAni;
    Engine::ClipInfo _closeAni;
    bool _isClosing = false;

private:
    friend class PageManager;

    /// Opens the page: clears closing and closed, starts the create clip, then OnPageCreate.
    void OnCreate(const Event::Arguments& args);
    /// Marks the page closed and ends its pending Delay waits.
    void MarkClosed();
    /// The clip player to use, found or added per _useAnimation; null for none.
    std::shared_ptr<Engine::LegacyAnimation> AnimationPlayer();
    std::string ClassName() const;

    bool _isClosed = false;
    /// The bodies the popup pose scales, with their own scale; found at the first pose.
    std::vector<std::pair<Engine::Ref<Engine::GameObject>, Engine::Vector3>> _poseBodies;
    bool _poseBodiesFound = false;
    Engine::Tween::Ptr _pose;
    /// Bumped by every OnCreate, so a close clip started before a reopen closes nothing.
    unsigned _openSerial = 0;
    Engine::CancellationTokenSource _closeCts;
};

/// Registers the page component types ("OFramework.Page.PageBase",
/// "OFramework.Page.PageCloseButton", "OFramework.Page.PageOpenButton") and the layer names for
/// templates. Safe to call again.
void RegisterPageComponents();

}  // namespace OFramework::Page
