/*
 * Shows points on a pooled text that rises and then, inside a play content, flies into the score
 * bar while shrinking. The request runs as a detached coroutine that obtains an instance and lets
 * Play place it and build the tween sequence. Completion of the sequence puts the instance back in
 * the pool.
 */
#include "play/VFX/VFXScores.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/Text.h"
#include "play/BVB/PlayHost.h"
#include "play/PlayComponents.h"
#include "play/VFX/VFXCommon.h"

namespace Game::VFX {

void VFXScores::ShowVFX(int scores, Engine::Transform* parent, Engine::Vector3 position) {
    // Most calls find the template loaded and start at once; the coroutine only waits for it.
    ShowAsync(scores, detail::HandleOf(parent), parent != nullptr, position).Forget();
}

Engine::Task<void> VFXScores::ShowAsync(int scores, Engine::Ref<Engine::GameObject> parent,
                                        bool hasParent, Engine::Vector3 position) {
    // Number and position are captured by value, as the callback may run after the caller has
    // returned.
    auto shown = detail::PooledVFX<VFXScores>::Show(
        std::move(parent), hasParent,
        [scores, position](VFXScores& effect, Engine::Transform* parentTransform) {
            effect.Play(scores, parentTransform, position);
        });
    co_await shown;
}

void VFXScores::Play(int scores, Engine::Transform* parent, Engine::Vector3 position) {
    Engine::Transform& tf = transform();
    tf.SetParent(parent, false);
    tf.SetPosition(position);
    // Larger scores start larger: 250 gives 1.25 and 1000 gives 2. Setting it on each showing also
    // undoes the shrinking of the last one.
    const float scale = static_cast<float>(scores) / 1000.0f + 1.0f;
    tf.SetLocalScale({scale, scale, scale});
    const std::string digits = std::to_string(scores);
    if (auto text = _text.Get()) text->SetText(digits);
    if (auto shadow = _shadowText.Get()) shadow->SetText(digits);

    auto sequence = Engine::Sequence::Create();
    sequence->Append(Engine::Tween::LocalMoveY(tf, tf.localPosition().y + RiseHeight, RiseSeconds));
    Engine::Transform* target = nullptr;
    // Both the play content and the child can be absent; the target then stays null and the flight
    // is left out.
    if (auto* play = Game::BVB::FindPlayHost(parent))
        target = play->PlayTransform().Find(TargetPath);
    if (target) {
        sequence->Append(Engine::Tween::Move(tf, target->position(), FlySeconds));
        // Insert counts from the start of the sequence, not from the last step. The flight runs
        // from 0.5 to 1.0 s and the shrinking from 0.8 to 1.3 s, so the effect is returned at 1.3
        // s, after it has arrived.
        sequence->Insert(ShrinkAt, Engine::Tween::Scale(tf, ShrinkScale, ShrinkSeconds));
    }
    std::weak_ptr<VFXScores> weak = self<VFXScores>();
    // The effect can be destroyed with its parent before the end; then there is nothing to return.
    sequence->OnComplete([weak] {
        if (auto effect = weak.lock(); effect && !effect->IsDestroyed())
            detail::ReturnInstance(effect);
    });
}

void VFXScores::Reflect(Engine::TypeBuilder<VFXScores>& t) {
    t.Field("_text", &VFXScores::_text).Field("_shadowText", &VFXScores::_shadowText);
}

void VFXScores::ResetForTests() {
    detail::PooledVFX<VFXScores>::Reset();
}

}  // namespace Game::VFX
