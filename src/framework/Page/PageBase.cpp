/*
 * Carries out one page's side of opening, closing and waiting, while the page manager decides when
 * each happens. The manager calls OnCreate to open the page and MarkClosed to close it; Close only
 * hands the page to the manager, and CloseAsync does that after the close clip and pose have
 * ended. Two fields tie the waits together: _openSerial tells one opening from the next, and
 * _closeCts ends pending Delay waits. A cached page can go through OnCreate again on the same
 * instance, so each opening resets what the last close left behind.
 */
#include "framework/Page/PageBase.h"

#include <exception>
#include <memory>
#include <utility>

#include "framework/PDebug.h"
#include "framework/Page/PageCloseButton.h"
#include "framework/Page/PageManager.h"
#include "framework/Page/PageOpenButton.h"
#include "framework/SettingsBase.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Transform.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UITweens.h"

namespace OFramework::Page {

void PageBase::Reflect(Engine::TypeBuilder<PageBase>& t) {
    t.Field("_isPopup", &PageBase::_isPopup)
        .Field("_isStackPopup", &PageBase::_isStackPopup)
        .Field("_isSingleton", &PageBase::_isSingleton)
        .Field("_isCloseOnSceneUnload", &PageBase::_isCloseOnSceneUnload)
        .Field("_isCached", &PageBase::_isCached)
        .Field("_isAutoRelease", &PageBase::_isAutoRelease)
        .Field("_uiLayer", &PageBase::_uiLayer)
        .Field("_pageAnimation", &PageBase::_pageAnimation)
        .Field("_useAnimation", &PageBase::_useAnimation)
        .Field("_createAni", &PageBase::_createAni)
        .Field("_closeAni", &PageBase::_closeAni);
}

const std::string& PageBase::PageName() const {
    return gameObject().name();
}

void PageBase::Awake() {
    OnPageAwake();
}

void PageBase::Start() {
    OnPageStart();
}

void PageBase::OnDestroy() {
    // A destroyed page is as good as closed for anything still waiting on it.
    _closeCts.Cancel();
    // The manager may already be gone, hence the null check. Forget takes the page out of the
    // open, cached and popup lists before the subclass hook runs.
    if (auto* manager = PageManager::Instance()) manager->Forget(*this);
    OnPageDestroy();
}

void PageBase::OnCreate(const Event::Arguments& args) {
    // Moves on at each opening, so a CloseAsync still waiting from an earlier one can tell that
    // the page was reopened.
    ++_openSerial;
    _isClosing = false;
    _isClosed = false;
    // A cancelled source stays cancelled. Without a fresh one, each Delay on a reopened page would
    // throw at once.
    if (_closeCts.IsCancellationRequested()) _closeCts = Engine::CancellationTokenSource();
    PlayPageAnimationClip(_createAni).Forget();
    OnPageCreate(args);
    // Posing after the hook lets children that OnPageCreate adds at the first opening count as
    // bodies, since the search for bodies is done once.
    PlayPopupPose(true);
}

void PageBase::MarkClosed() {
    _isClosed = true;
    _closeCts.Cancel();
}

void PageBase::Close() {
    if (_isClosed) return;
    auto* manager = PageManager::Instance();
    if (!manager)
        throw Engine::NullReferenceException("OFramework.Page.PageManager is not created");
    manager->ClosePage(*this);
}

Engine::Task<void> PageBase::CloseAsync() {
    if (_isClosed || _isClosing) co_return;
    auto self = this->self<PageBase>();  // keeps the page's memory for the whole wait
    const unsigned serial = _openSerial;
    _isClosing = true;
    auto play = PlayPageAnimationClip(_closeAni);
    auto pose = PlayPopupPose(false);
    co_await play;
    if (pose) {
        auto posed = pose->AwaitCompletion();
        co_await posed;
    }
    // If the clip began in opening 3 and the page is now in opening 4, the close is dropped.
    // _isClosing is left alone too, because OnCreate has reset it for the new opening.
    if (serial != _openSerial) co_return;  // closed and opened again meanwhile
    // The page may have been closed or destroyed by another route during the clip, and then there
    // is nothing left to hand to the manager.
    if (!_isClosed && !self->IsDestroyed()) Close();
    _isClosing = false;
}

void PageBase::CloseAsyncForget() {
    CloseAsync().Forget();
}

Engine::Task<void> PageBase::WaitForClose(Engine::PlayerLoopTiming phase) {
    Engine::Ref<PageBase> page(this->self<PageBase>());
    auto closed = [page] {
        auto p = page.Get();
        return !p || p->IsClosed();
    };
    auto wait = Engine::WaitUntil(closed, phase);
    co_await wait;
}

Engine::Task<void> PageBase::Delay(float seconds) {
    if (_isClosed || _closeCts.IsCancellationRequested()) throw PageCloseException();
    // The token belongs to the current opening. A reopen that replaces _closeCts cannot revive a
    // wait that the earlier close has cancelled.
    auto token = _closeCts.Token();
    auto wait = Engine::Delay(seconds, Engine::DelayType::DeltaTime,
                              Engine::PlayerLoopTiming::Update, token);
    try {
        // MarkClosed and OnDestroy both cancel the token; the catch turns that into the page's own
        // exception type.
        co_await wait;
    } catch (const Engine::OperationCanceledException&) {
        throw PageCloseException();
    }
}

Engine::Tween::Ptr PageBase::PlayPopupPose(bool opening) {
    if (!_isPopup || IsDestroyed() || !Engine::Runtime::TryCurrent()) return nullptr;
    // An opening pose may still be running when the page closes, or the reverse. Two live
    // sequences would both write the same alpha and scales.
    if (_pose) _pose->Kill();
    _pose.reset();
    // The own scales are recorded once, before a pose has changed them. Reading them again later
    // could take a half-shrunk scale as the resting one.
    if (!_poseBodiesFound) {
        _poseBodiesFound = true;
        for (const auto& child : transform().children()) {
            auto rect = child->GetComponent<Engine::RectTransform>();
            const bool fullPage = rect && rect->anchorMin() == Engine::Vector2{0, 0} &&
                                  rect->anchorMax() == Engine::Vector2{1, 1};
            if (!fullPage) _poseBodies.emplace_back(child, child->transform().localScale());
        }
    }
    auto group = GetComponent<Engine::UI::CanvasGroup>();
    if (!group) group = gameObject().AddComponent<Engine::UI::CanvasGroup>();
    auto sequence = Engine::Sequence::Create();
    // Only opening sets a start value. Closing fades from whatever alpha the page has, so closing
    // halfway through the opening does not jump.
    if (opening) group->SetAlpha(0);
    sequence->Append(Engine::UI::DOFade(*group, opening ? 1.0f : 0.0f, PopupPoseSeconds)
                         ->SetEase(opening ? Engine::Ease::OutQuad : Engine::Ease::InQuad));
    for (const auto& [ref, rest] : _poseBodies) {
        auto body = ref.Get();
        if (!body) continue;
        Engine::Transform& t = body->transform();
        // A body with a scale of 2 opens from 1.7 to 2 and closes towards 1.8.
        if (opening) t.SetLocalScale(rest * 0.85f);
        sequence->Join(Engine::Tween::Scale(t, opening ? rest : rest * 0.9f, PopupPoseSeconds)
                           ->SetEase(opening ? Engine::Ease::OutBack : Engine::Ease::InQuad));
    }
    sequence->SetTarget(Engine::Ref<Engine::Object>(gameObject().self()));
    _pose = sequence;
    return sequence;
}

std::shared_ptr<Engine::LegacyAnimation> PageBase::AnimationPlayer() {
    // An assigned player is used even with _useAnimation off; the flag only decides whether one
    // may be found or added.
    if (auto player = _pageAnimation.Get()) return player;
    if (!_useAnimation) return nullptr;
    auto player = gameObject().GetComponent<Engine::LegacyAnimation>();
    if (!player) player = gameObject().AddComponent<Engine::LegacyAnimation>();
    _pageAnimation = player;
    return player;
}

std::string PageBase::ClassName() const {
    const std::string name = Engine::ComponentRegistry::NameOf(*this);
    return name.empty() ? std::string(ShortTypeName(TypeName)) : std::string(ShortTypeName(name));
}

Engine::Task<void> PageBase::PlayPageAnimationClip(Engine::ClipInfo clip) {
    auto self = this->self<PageBase>();
    try {
        auto player = AnimationPlayer();
        if (!player || clip.name.empty()) co_return;
        player->AddClip(clip.name, clip.duration);
        player->SetClip(clip.name);
        player->Play();
        Engine::Ref<Engine::LegacyAnimation> weakPlayer(player);
        Engine::Ref<PageBase> page(self);
        std::string name = clip.name;
        // Lets go of the player before the wait, so the waiting coroutine does not keep it alive;
        // from here on it is reached through the weak reference.
        player.reset();
        auto finished = [weakPlayer, page, name] {
            auto p = page.Get();
            auto a = weakPlayer.Get();
            return !p || p->IsClosed() || !a || !a->IsPlaying(name);
        };
        auto wait = Engine::WaitUntil(finished, Engine::PlayerLoopTiming::Update);
        co_await wait;
        // Clears the clip only if it is still this one, so a clip started meanwhile keeps its
        // place.
        if (auto a = weakPlayer.Get(); a && a->clip() == name) a->SetClip("");
    } catch (...) {
        PDebug::LogWarning("Page {0} Create Animation Play Failed, Exception = {1}", ClassName(),
                           Engine::ExceptionText(std::current_exception()));
    }
}

void RegisterPageComponents() {
    // The numbers repeat the values of E_PageLayer, so a change to that enumeration has to be made
    // here as well.
    Engine::ComponentRegistry::RegisterEnum<E_PageLayer>(
        {{"Default", 0}, {"Window", 1}, {"Popup", 2}, {"Top", 3}, {"Hidden", 4}});
    Engine::ComponentRegistry::Register<PageBase>(std::string(PageBase::TypeName));
    Engine::ComponentRegistry::Register<PageCloseButton>(std::string(PageCloseButton::TypeName));
    Engine::ComponentRegistry::Register<PageOpenButton>(std::string(PageOpenButton::TypeName));
}

}  // namespace OFramework::Page
