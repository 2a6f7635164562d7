#pragma once
/// Small helpers the play's parts share for their scene references.

#include <string>
#include <type_traits>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Transform.h"
#include "platform/UI/Text.h"

namespace Game::BVB {

/// Shows or hides the object (of a component: its object), touching it only on a change.
template <class T>
void SetActive(const Engine::Ref<T>& ref, bool active) {
    if constexpr (std::is_same_v<T, Engine::GameObject>) {
        if (auto go = ref.Get(); go && go->activeSelf() != active) go->SetActive(active);
    } else {
        if (auto c = ref.Get(); c && c->gameObject().activeSelf() != active)
            c->gameObject().SetActive(active);
    }
}

inline Engine::Transform* TransformOf(const Engine::Ref<Engine::GameObject>& ref) {
    auto go = ref.Get();
    return go ? &go->transform() : nullptr;
}

inline void SetText(const Engine::Ref<Engine::UI::Text>& ref, std::string text) {
    if (auto t = ref.Get(); t && t->text() != text) t->SetText(std::move(text));
}

/// x scale of the default page layer's canvas (1 without pages).
float PlayCanvasScale();
/// Height of the default page layer canvas's rectangle (1280 without pages).
float PlayCanvasHeight();
/// The player's level (1 without the game system).
int PlayerLevel();

}  // namespace Game::BVB
