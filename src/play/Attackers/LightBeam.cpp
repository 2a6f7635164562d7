/*
 * Runs the light beams that attack blocks along a full row or column. A static Burst loads its
 * class's template through LoadShared, takes a beam from the pool, gives it the host, parents it,
 * places it and awaits Play. Play works out the length and calls StartSweep, which sizes the
 * rectangle and collider and starts a 0.3 s tween sequence, then waits on _isPlaying. The
 * sequence's completion returns the beam to the pool and clears that flag, which ends the wait.
 * The parent must be set before PlaceLocal, since the stored placement is local to it.
 */
#include "play/Attackers/LightBeam.h"

#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/PlayerLoop.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UITweens.h"

namespace Game::BVB::Attackers {

namespace {

constexpr float kSweepSeconds = 0.15f;
constexpr std::string_view kGamePagePath = "BVB/Prefabs/UI/GamePage";

/// Width of the canvas holding the game page (else the default page canvas, else 720).
float GamePageCanvasWidth() {
    using OFramework::Orrin;
    if (!Orrin::PageMgr()) return 720;
    if (auto page = Orrin::FindPage(kGamePagePath)) {
        // The climb starts at the page's parent, so a canvas on the page itself is not used. A
        // canvas without a rectangle is passed over and the climb goes on.
        for (auto* t = page->transform().parent(); t; t = t->parent())
            if (auto canvas = t->gameObject().GetComponent<Engine::UI::Canvas>())
                if (auto rect = Engine::RectTransform::Find(canvas->gameObject()))
                    return rect->rect().width;
    }
    if (auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default))
        if (auto rect = Engine::RectTransform::Find(canvas->gameObject()))
            return rect->rect().width;
    return 720;
}

template <class T>
std::shared_ptr<T> TakeBeam(const std::shared_ptr<Engine::Prefab>& prefab) {
    // The pool gets a factory rather than a ready beam. The result is null without a pool, and the
    // factory yields null without a prefab.
    auto pool = OFramework::Res::GameObjectPool::Instance();
    if (!pool) return nullptr;
    return pool->Get<T>([&prefab]() -> std::shared_ptr<T> {
        auto go = prefab ? prefab->Instantiate() : nullptr;
        return go ? go->template GetComponent<T>() : nullptr;
    });
}

template <class T>
Engine::Task<void> PreCreateBeams(std::shared_ptr<Engine::Prefab> prefab, int count) {
    auto pool = OFramework::Res::GameObjectPool::Instance();
    // With no prefab or no pool nothing is created and the caller is not told.
    if (!prefab || !pool) co_return;
    pool->PreCreate<T>(
        [&prefab]() -> std::shared_ptr<T> {
            auto go = prefab->Instantiate();
            return go ? go->template GetComponent<T>() : nullptr;
        },
        count);
}

}  // namespace

void LightBeam::Awake() {
    Attack = Cfg::GlobalCfg::LightAttack();
}

Engine::Task<std::shared_ptr<Engine::Prefab>> LightBeam::LoadShared(Shared& shared,
                                                                    std::string_view path) {
    // The first caller loads, and one that comes while the flag is up waits for that load. Once
    // the template is there, nobody has anything to wait for. After a load that gave null, the
    // next call tries again.
    if (!shared.prefab && !shared.isLoading) {
        // Cleared however the load ends, also when the frame loop drops this coroutine.
        struct LoadingFlag {
            bool& flag;
            ~LoadingFlag() { flag = false; }
        };
        shared.isLoading = true;
        LoadingFlag guard{shared.isLoading};
        auto load = OFramework::Orrin::LoadAsync<Engine::Prefab>(std::string(path));
        shared.prefab = co_await load;
    } else {
        Shared* s = &shared;
        auto wait = Engine::WaitWhile([s] { return s->isLoading; });
        co_await wait;
    }
    // Read from the shared state after the wait, so a caller that waited gets the first caller's
    // result, null included.
    co_return shared.prefab;
}

Engine::Task<void> LightBeam::WaitForSweep() {
    co_await Engine::OwnedBy(*this);
    // Weak: a waiting beam is not kept; a destroyed one ends the wait at its next check.
    const Engine::Ref<LightBeam> beam(self<LightBeam>());
    auto wait = Engine::WaitWhile(
        [beam] {
            auto b = beam.Get();
            return b && b->_isPlaying;
        },
        Engine::PlayerLoopTiming::Update, GetCancellationTokenOnDestroy());
    co_await wait;
}

void LightBeam::PlaceLocal(Engine::Vector3 local) {
    // Kept so that StartSweep can put the beam back here after resizing its rectangle.
    _placement = local;
    transform().SetLocalPosition(local);
    if (auto rect = Engine::RectTransform::Find(gameObject()))
        rect->SetAnchoredPosition({local.x, local.y});
}

void LightBeam::StartSweep(bool horizontal, float length) {
    auto rect = Engine::RectTransform::Find(gameObject());
    if (rect)
        rect->SetSizeWithCurrentAnchors(horizontal ? Engine::RectTransform::Axis::Horizontal
                                                   : Engine::RectTransform::Axis::Vertical,
                                        length);
    PlaceLocal(_placement);
    // The body goes to the beam now: a collider resized while its body lags behind would be
    // built off-centre.
    if (auto body = GetComponent<Engine::Rigidbody2D>()) {
        const auto p = transform().position();
        body->SetPosition({p.x, p.y});
    }
    // Only the side along the beam changes, to the length read back from the rectangle; the
    // thickness stays as it was.
    if (auto box = GetComponent<Engine::BoxCollider2D>(); box && rect) {
        auto size = box->size();
        if (horizontal)
            size.x = rect->rect().width;
        else
            size.y = rect->rect().height;
        box->SetSize(size);
    }
    // Raised here because Play calls WaitForSweep right after this method; with the flag down,
    // that wait would end at its first check.
    _isPlaying = true;
    auto light1 = _light1.Get();
    auto light2 = _light2.Get();
    auto seq = Engine::Sequence::Create();
    if (light1) {
        auto r1 = Engine::RectTransform::Find(light1->gameObject());
        const float extent = r1 ? (horizontal ? r1->rect().width : r1->rect().height) : 0.0f;
        auto& t1 = light1->transform();
        // For a row with an extent of 720, the glow starts at x = -720, reaches 0 after 0.15 s and
        // 720 after 0.3 s. Setting the start here also undoes the end position left by an earlier
        // run of a pooled beam.
        t1.SetLocalPosition(horizontal ? Engine::Vector3{-extent, 0, 0}
                                       : Engine::Vector3{0, -extent, 0});
        seq->Append(horizontal ? Engine::Tween::LocalMoveX(t1, 0, kSweepSeconds)
                               : Engine::Tween::LocalMoveY(t1, 0, kSweepSeconds));
        seq->Append(horizontal ? Engine::Tween::LocalMoveX(t1, extent, kSweepSeconds)
                               : Engine::Tween::LocalMoveY(t1, extent, kSweepSeconds));
    } else {
        // Without a glow the sequence still lasts 0.3 s, so the beam stays present as long and the
        // completion callback keeps its time.
        seq->AppendInterval(2 * kSweepSeconds);
    }
    if (light2) {
        // Alpha restarts from 0 on each run. The fades are inserted at 0 and 0.15 s to run beside
        // the glow's two moves, so the beam is brightest as the glow crosses the centre.
        light2->SetColor({1, 1, 1, 0});
        seq->Insert(0, Engine::UI::DOFade(*light2, 1, kSweepSeconds));
        seq->Insert(kSweepSeconds, Engine::UI::DOFade(*light2, 0, kSweepSeconds));
    }
    seq->SetTarget(Engine::Ref<Engine::Object>(self<Engine::Object>()));
    // The beam is back in the pool before the wait in Play sees the cleared flag, so code that
    // resumes after Play must not go on using the beam as its own.
    seq->OnComplete([this] {
        ReturnToPool();
        _isPlaying = false;
    });
    _sequence = seq;
    // Straight to the manager: the pass-through would build a string per beam.
    if (auto* audio = OFramework::Orrin::AudioMgr())
        audio->PlaySound("Common/Audios/light", 0.02f);
    else
        OFramework::Orrin::PlaySound("Common/Audios/light", 0.02f);
}

// ---- LightHorizontal ----

void LightHorizontal::Reflect(Engine::TypeBuilder<LightHorizontal>& t) {
    t.Field("_light1", &LightHorizontal::_light1).Field("_light2", &LightHorizontal::_light2);
}

LightBeam::Shared& LightHorizontal::State() {
    // One state per class: rows and columns have separate templates, and loading one does not hold
    // up the other.
    static Shared shared;
    return shared;
}

Engine::Task<void> LightHorizontal::WaitForPrefab() {
    co_await LoadShared(State(), PrefabPath);
}

Engine::Task<void> LightHorizontal::PreCreate(int count) {
    auto prefab = co_await LoadShared(State(), PrefabPath);
    co_await PreCreateBeams<LightHorizontal>(prefab, count);
}

Engine::Task<void> LightHorizontal::Burst(PlayHost play, Engine::Vector3 targetPosition) {
    auto prefab = co_await LoadShared(State(), PrefabPath);
    // Looked up after the load, because the play may have ended while it was awaited.
    auto* host = play.get();
    if (!prefab || !host) co_return;
    auto beam = TakeBeam<LightHorizontal>(prefab);
    if (!beam) co_return;
    beam->host = play;
    auto* container = host->TriggerAttackersContainer();
    auto* main = host->MainGameContainer();
    beam->transform().SetParent(container, false);
    // The beam container sits on the main container, so the row's height is the same in both.
    auto* frame = container ? container : main;
    // Only the height comes from the target, since the row is centred on x = 0 of its parent. With
    // neither container, the world y is used unchanged.
    const float y = frame ? frame->InverseTransformPoint(targetPosition).y : targetPosition.y;
    beam->PlaceLocal({0, y, 0});
    co_await beam->Play();
}

Engine::Task<void> LightHorizontal::Play() {
    co_await Engine::OwnedBy(*this);
    StartSweep(true, GamePageCanvasWidth());
    co_await WaitForSweep();
}

void LightHorizontal::ReturnToPool() {
    if (auto pool = OFramework::Res::GameObjectPool::Instance())
        pool->Return<LightHorizontal>(self<LightHorizontal>());
}

// ---- LightVertical ----

void LightVertical::Reflect(Engine::TypeBuilder<LightVertical>& t) {
    t.Field("_light1", &LightVertical::_light1).Field("_light2", &LightVertical::_light2);
}

LightBeam::Shared& LightVertical::State() {
    static Shared shared;
    return shared;
}

Engine::Task<void> LightVertical::WaitForPrefab() {
    co_await LoadShared(State(), PrefabPath);
}

Engine::Task<void> LightVertical::PreCreate(int count) {
    auto prefab = co_await LoadShared(State(), PrefabPath);
    co_await PreCreateBeams<LightVertical>(prefab, count);
}

Engine::Task<void> LightVertical::Burst(PlayHost play, Engine::Vector3 targetPosition) {
    auto prefab = co_await LoadShared(State(), PrefabPath);
    auto* host = play.get();
    if (!prefab || !host) co_return;
    auto beam = TakeBeam<LightVertical>(prefab);
    if (!beam) co_return;
    // Must come before Play, which reads the field's height through this host.
    beam->host = play;
    auto* container = host->TriggerAttackersContainer();
    beam->transform().SetParent(container, false);
    // The column keeps the target's x and is centred between the field's edges: a top at y = 6 and
    // a bottom at y = -2 give y = 2.
    const Engine::Vector3 world{targetPosition.x, (host->GameTop().y + host->GameBottom().y) / 2,
                                0};
    beam->PlaceLocal(container ? container->InverseTransformPoint(world) : world);
    co_await beam->Play();
}

Engine::Task<void> LightVertical::Play() {
    co_await Engine::OwnedBy(*this);
    // Used when the play is gone. Otherwise both edges are converted to the play's local units
    // before subtracting, so its scale is taken out: edges at 4 and -4 under a scale of 0.01 give
    // 800.
    float h = 900;
    if (auto* play = host.get()) {
        const auto& own = play->PlayTransform();
        h = own.InverseTransformPoint(play->GameTop()).y -
            own.InverseTransformPoint(play->GameBottom()).y;
    }
    StartSweep(false, h);
    co_await WaitForSweep();
}

void LightVertical::ReturnToPool() {
    if (auto pool = OFramework::Res::GameObjectPool::Instance())
        pool->Return<LightVertical>(self<LightVertical>());
}

}  // namespace Game::BVB::Attackers
