/*
 * Shows a praise word from a pooled instance, from request to return. A fire-and-forget coroutine
 * obtains the instance and hands it to Play, which sets sprite and sound, starts the animation
 * clip and runs a scale and fade tween over the same length. A second coroutine then watches the
 * clip. The clip, not the tween, decides when the effect is over, and the tween is undone before
 * the instance goes back to the pool.
 */
#include "play/VFX/VFXEncourage.h"

#include <algorithm>
#include <cctype>

#include "framework/Orrin.h"
#include "platform/ClipAnimation.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/UITweens.h"
#include "play/PlayComponents.h"
#include "play/VFX/VFXCommon.h"

namespace Game::VFX {

std::string_view ToString(EncourageType type) {
    switch (type) {
        case EncourageType::Good:
            return "Good";
        case EncourageType::Great:
            return "Great";
        case EncourageType::NiceShoot:
            return "NiceShoot";
        case EncourageType::Excellent:
            return "Excellent";
        case EncourageType::Amazing:
            return "Amazing";
        case EncourageType::Unbelievable:
            return "Unbelievable";
    }
    // Reached by a number cast to the enum that matches no member, such as 0; AssetName then gives
    // an empty name as well.
    return "";
}

std::string VFXEncourage::AssetName(EncourageType type) {
    std::string name(Game::VFX::ToString(type));
    // The lambda takes unsigned char because std::tolower is undefined for negative character
    // values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

void VFXEncourage::ShowVFX(EncourageType type, Engine::Transform* parent) {
    // The coroutine may outlast the parent, so it gets a handle instead of the raw pointer. The
    // extra flag tells "no parent was given" from "the parent is gone by now", which an empty
    // handle alone cannot.
    ShowAsync(type, detail::HandleOf(parent), parent != nullptr).Forget();
}

Engine::Task<void> VFXEncourage::ShowAsync(EncourageType type,
                                           Engine::Ref<Engine::GameObject> parent, bool hasParent) {
    auto shown = detail::PooledVFX<VFXEncourage>::Show(
        std::move(parent), hasParent,
        [type](VFXEncourage& effect, Engine::Transform* parentTransform) {
            effect.Play(type, parentTransform);
        });
    auto effect = co_await shown;
    if (!effect) co_return;
    auto played = PlayAndReturn(effect);
    co_await played;
}

void VFXEncourage::Play(EncourageType type, Engine::Transform* parent) {
    transform().SetParent(parent, false);
    _encourageType = type;
    const std::string name = AssetName(type);
    if (auto img = _img.Get()) {
        // A missing atlas is treated like a missing sprite: a warning and a hidden image, while
        // sound and animation still run.
        auto sprite = _atlas ? _atlas->GetSprite(name) : nullptr;
        if (!sprite) Engine::Debug::LogWarning("No praise word \"" + name + "\" in the atlas");
        // Without its word the image would show the last one, or a blank box.
        img->SetSprite(sprite);
        img->SetEnabled(sprite != nullptr);
    }
    if (OFramework::Orrin::AudioMgr())
        OFramework::Orrin::PlaySound(std::string(SoundFolder) + name);
    // Stays 0 without an animation, when it does not start or when its clip is not found; StartPop
    // then adds no tween.
    float seconds = 0;
    if (auto animation = _animation.Get(); animation && animation->Play()) {
        if (const auto* clip = animation->FindClip(animation->clip())) seconds = clip->duration;
    }
    StartPop(seconds);
}

Engine::Task<void> VFXEncourage::PlayAndReturn(std::shared_ptr<VFXEncourage> effect) {
    Engine::Ref<VFXEncourage> handle(effect);
    effect = nullptr;  // the pool and the scene own it; a destroyed one is simply dropped
    auto playing = Engine::WaitWhile([handle] {
        auto e = handle.Get();
        // A destroyed instance ends the wait, and so does one without an animation; otherwise this
        // coroutine would hang on it.
        if (!e) return false;
        auto animation = e->_animation.Get();
        return animation && animation->IsPlaying();
    });
    co_await playing;
    if (auto e = handle.Get()) {
        // Must come before the return, so that the pool gets the word back at full size and
        // opacity with no tween running.
        e->StopPop();
        detail::ReturnInstance(e);
    }
}

void VFXEncourage::StartPop(float seconds) {
    // Ends the tween of an earlier showing first, since two sequences would fight over the same
    // scale and alpha.
    StopPop();
    auto img = _img.Get();
    if (!img || seconds <= 0) return;
    Engine::Transform& word = img->transform();
    Engine::Color color = img->color();
    color.a = 1;
    img->SetColor(color);
    word.SetLocalScale(Engine::Vector3::one() * 0.3f);
    // For a clip of 2 s the word grows from 0.3 to 1 in the first 0.5 s, holds until 1.5 s, then
    // swells to 1.2 while fading to nothing at 2 s.
    const float in = seconds * 0.25f;
    const float out = seconds * 0.25f;
    auto pop = Engine::Sequence::Create();
    pop->Append(Engine::Tween::Scale(word, 1.0f, in)->SetEase(Engine::Ease::OutBack));
    pop->Insert(seconds - out, Engine::Tween::Scale(word, 1.2f, out));
    pop->Insert(seconds - out, Engine::UI::DOFade(*img, 0, out));
    _pop = pop;
}

void VFXEncourage::StopPop() {
    // The member is emptied before Kill, so a repeated call finds no tween and merely restores
    // scale and alpha.
    if (auto pop = std::exchange(_pop, nullptr)) pop->Kill();
    if (auto img = _img.Get()) {
        img->transform().SetLocalScale(Engine::Vector3::one());
        Engine::Color color = img->color();
        color.a = 1;
        img->SetColor(color);
    }
}

void VFXEncourage::Reflect(Engine::TypeBuilder<VFXEncourage>& t) {
    // The names and numbers repeat the enum by hand; a new member has to be added here, in
    // ToString and in the enum.
    t.Field("_img", &VFXEncourage::_img)
        .Field("_atlas", &VFXEncourage::_atlas)
        .Field("_animation", &VFXEncourage::_animation)
        .Field("_encourageType", &VFXEncourage::_encourageType,
               Engine::EnumNames{{"Good", 1},
                                 {"Great", 2},
                                 {"NiceShoot", 3},
                                 {"Excellent", 4},
                                 {"Amazing", 5},
                                 {"Unbelievable", 6}});
}

void VFXEncourage::ResetForTests() {
    detail::PooledVFX<VFXEncourage>::Reset();
}

}  // namespace Game::VFX
