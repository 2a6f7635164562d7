/*
 * Shows an earned amount on a pooled instance that rises and, for cash or coins, may fly on to a
 * counter of the game page. Requests start detached coroutines that wait for the shared template;
 * Play then resets whatever the last use left behind and builds one tween sequence. The end of
 * that sequence returns the instance to the pool, so nothing else has to track it. Filling the
 * pool in advance goes through the same template wait.
 */
#include "play/VFX/VFXReward.h"

#include <string>

#include "config/Tables/ItemCfg.h"
#include "framework/Orrin.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "play/BVB/PlayHost.h"
#include "play/PlayComponents.h"
#include "play/VFX/VFXCommon.h"
#include "progression/GameUtils.h"

namespace Game::VFX {

namespace {

// Wins over the template below for a GameObject handle, as a non-template is preferred on an equal
// match. An empty handle is skipped in both.
void SetActive(const Engine::Ref<Engine::GameObject>& go, bool value) {
    if (auto object = go.Get()) object->SetActive(value);
}

// Switches the whole object that carries the component, not the component alone.
template <class T>
void SetActive(const Engine::Ref<T>& component, bool value) {
    if (auto c = component.Get()) c->gameObject().SetActive(value);
}

}  // namespace

void VFXReward::ShowVFX(int rewardId, int rewardCount, Engine::Transform* parent,
                        Engine::Vector3 position, bool isFly) {
    ShowAsync(rewardId, rewardCount, detail::HandleOf(parent), parent != nullptr, position, isFly)
        .Forget();
}

void VFXReward::PreCreate(int count) {
    PreCreateAsync(count).Forget();
}

Engine::Task<void> VFXReward::WaitForPrefab() {
    return detail::PooledVFX<VFXReward>::WaitForPrefab();
}

Engine::Task<void> VFXReward::PreCreateAsync(int count) {
    auto wait = WaitForPrefab();
    co_await wait;
    // Fetched after the wait, because loading can take frames and the pool has to be the one
    // present now. Without a template or pool nothing is created.
    auto pool = OFramework::Res::GameObjectPool::Instance();
    const std::shared_ptr<Engine::Prefab> prefab = detail::PooledVFX<VFXReward>::LoadedPrefab();
    if (!prefab || !pool) co_return;
    // The factory refers to the local template by reference, so it must not be kept beyond this
    // coroutine.
    pool->PreCreate<VFXReward>(
        [&prefab]() -> std::shared_ptr<VFXReward> {
            auto go = detail::NewInstance(*prefab,
                                          OFramework::Res::GameObjectPool::PoolName<VFXReward>());
            return go ? go->GetComponent<VFXReward>() : nullptr;
        },
        count);
}

Engine::Task<void> VFXReward::ShowAsync(int rewardId, int rewardCount,
                                        Engine::Ref<Engine::GameObject> parent, bool hasParent,
                                        Engine::Vector3 position, bool isFly) {
    auto shown = detail::PooledVFX<VFXReward>::Show(
        std::move(parent), hasParent,
        [rewardId, rewardCount, position, isFly](VFXReward& effect,
                                                 Engine::Transform* parentTransform) {
            effect.Play(rewardId, rewardCount, parentTransform, position, isFly);
        });
    // The returned instance is ignored here: the sequence built in Play gives it back.
    co_await shown;
}

void VFXReward::Awake() {
    // Taken before Play first recolours the text; later the template's own colour could no longer
    // be read from this instance.
    if (auto text = _text.Get()) _defaultTextColor = text->color();
}

void VFXReward::Play(int rewardId, int rewardCount, Engine::Transform* parent,
                     Engine::Vector3 position, bool isFly) {
    if (auto text = _text.Get()) {
        // A pooled instance may carry the colour of the item it showed last.
        Engine::Color color = _defaultTextColor;
        // The default colour remains when the table or row is missing or the row's colour text
        // cannot be parsed.
        if (auto table = OFramework::Orrin::GetCfg<Cfg::ItemCfg>()) {
            if (const auto* row = table->FindEntry(rewardId)) {
                if (auto parsed = detail::ParseHtmlColor(row->TextColor())) color = *parsed;
            }
        }
        text->SetColor(color);
        text->SetText("+" + GameUtils::ItemCountToString(rewardId, rewardCount));
    }
    // A previous flight ended with the text off and a picture on, so all three are set again.
    SetActive(_text, true);
    SetActive(_cashImg, false);
    SetActive(_coinAni, false);

    Engine::Transform& tf = transform();
    // The parent comes first: attaching keeps the local values, so a world position set earlier
    // would shift with the new parent.
    tf.SetParent(parent, false);
    tf.SetPosition(position);
    tf.SetLocalScale(Engine::Vector3::one());

    auto sequence = Engine::Sequence::Create();
    // Relative to the position just set: a local y of 120 rises to 170.
    sequence->Append(Engine::Tween::LocalMoveY(tf, tf.localPosition().y + RiseHeight, RiseSeconds));
    // With a target the text is swapped at 0.5 s, the picture waits until 0.8 s and arrives at 1.8
    // s; without one the sequence ends at 0.5 s.
    if (Engine::Transform* target = isFly ? FlyTarget(rewardId, parent) : nullptr) {
        std::weak_ptr<VFXReward> weak = self<VFXReward>();
        sequence->AppendCallback([weak, rewardId] {
            auto effect = weak.lock();
            if (!effect || effect->IsDestroyed()) return;
            SetActive(effect->_text, false);
            // FlyTarget lets only cash and coins through, so the other branch means coins.
            if (rewardId == Cfg::ItemCfg::CashId)
                SetActive(effect->_cashImg, true);
            else
                SetActive(effect->_coinAni, true);
        });
        sequence->AppendInterval(FlyDelaySeconds);
        // The counter's position is read now, while the sequence is built; a counter that moves
        // later is not followed.
        sequence->Append(Engine::Tween::Move(tf, target->position(), FlySeconds));
    }
    // A weak pointer keeps the sequence from owning the effect. The destroyed check is still
    // needed, since a destroyed component can have a live shared pointer.
    std::weak_ptr<VFXReward> weak = self<VFXReward>();
    sequence->OnComplete([weak] {
        if (auto effect = weak.lock(); effect && !effect->IsDestroyed())
            detail::ReturnInstance(effect);
    });
}

Engine::Transform* VFXReward::FlyTarget(int rewardId, const Engine::Transform* from) {
    if (rewardId != Cfg::ItemCfg::CashId && rewardId != Cfg::ItemCfg::CoinId) return nullptr;
    auto page = OFramework::Orrin::PageMgr() ? OFramework::Orrin::FindPage(GamePagePath) : nullptr;
    if (!page) return nullptr;
    // A special level takes precedence over the item: cash and coins then share one counter.
    auto* play = Game::BVB::FindPlayHost(from);
    const bool special = play && play->IsSpecialLevel();
    const std::string_view path = special                            ? SpecialCounterPath
                                  : rewardId == Cfg::ItemCfg::CashId ? CashIconPath
                                                                     : CoinIconPath;
    // The pointer belongs to the page and is used at once by Play, not stored.
    return page->transform().Find(path);
}

void VFXReward::Reflect(Engine::TypeBuilder<VFXReward>& t) {
    t.Field("_text", &VFXReward::_text)
        .Field("_coinAni", &VFXReward::_coinAni)
        .Field("_cashImg", &VFXReward::_cashImg);
}

void VFXReward::ResetForTests() {
    detail::PooledVFX<VFXReward>::Reset();
}

}  // namespace Game::VFX
