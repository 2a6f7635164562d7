/*
 * Builds tweens that animate one UI property from its current value to an end value. Each public
 * function supplies only a getter and a setter; PropertyTween wraps them so that they touch the
 * component only while it exists, and ties the tween to that component. Setters that change part
 * of a value read the rest afresh at each step.
 */
#include "platform/UI/UITweens.h"

#include <memory>

#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI {
namespace {

/// A tween of one property of a component, read and written only while it lives.
template <class C, class V, class Get, class Set>
Tween::Ptr PropertyTween(C& target, V end, float duration, Get get, Set set) {
    // The component must already be owned by a shared_ptr, since shared_from_this throws
    // std::bad_weak_ptr otherwise. The lambdas below capture this Ref and not the C&, which could
    // dangle.
    Ref<C> ref(std::static_pointer_cast<C>(target.shared_from_this()));
    // Once the component is gone the getter answers V{} and the setter does nothing, so a late
    // step is harmless.
    auto tween = Tween::To(std::function<V()>([ref, get]() -> V {
                               auto c = ref.Get();
                               return c ? get(*c) : V{};
                           }),
                           std::function<void(V)>([ref, set](V v) {
                               if (auto c = ref.Get()) set(*c, v);
                           }),
                           end, duration);
    // Records which component the tween belongs to, so it can be found and killed through that
    // component.
    tween->SetTarget(Ref<Object>(ref));
    return tween;
}

}  // namespace

Tween::Ptr DOAnchorPos(RectTransform& rect, Vector2 end, float duration) {
    return PropertyTween(
        rect, end, duration, [](RectTransform& r) { return r.anchoredPosition(); },
        [](RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); });
}

Tween::Ptr DOAnchorPosX(RectTransform& rect, float endX, float duration) {
    // Reads y back on each write and changes only x. A tween on each axis can thus run at once: at
    // (10, 50), a step to x = 20 writes (20, 50), or (20, 60) if y has moved meanwhile.
    return PropertyTween(
        rect, endX, duration, [](RectTransform& r) { return r.anchoredPosition().x; },
        [](RectTransform& r, float x) {
            r.SetAnchoredPosition({x, r.anchoredPosition().y});
        });
}

Tween::Ptr DOAnchorPosY(RectTransform& rect, float endY, float duration) {
    return PropertyTween(
        rect, endY, duration, [](RectTransform& r) { return r.anchoredPosition().y; },
        [](RectTransform& r, float y) {
            r.SetAnchoredPosition({r.anchoredPosition().x, y});
        });
}

Tween::Ptr DOSizeDelta(RectTransform& rect, Vector2 end, float duration) {
    return PropertyTween(
        rect, end, duration, [](RectTransform& r) { return r.sizeDelta(); },
        [](RectTransform& r, Vector2 v) { r.SetSizeDelta(v); });
}

Tween::Ptr DOFade(Graphic& graphic, float alpha, float duration) {
    // Replaces only the alpha of the current colour, so red, green and blue changes made during
    // the fade survive.
    return PropertyTween(
        graphic, alpha, duration, [](Graphic& g) { return g.color().a; },
        [](Graphic& g, float a) {
            Color c = g.color();
            c.a = a;
            g.SetColor(c);
        });
}

Tween::Ptr DOFade(CanvasGroup& group, float alpha, float duration) {
    return PropertyTween(
        group, alpha, duration, [](CanvasGroup& g) { return g.alpha(); },
        [](CanvasGroup& g, float a) { g.SetAlpha(a); });
}

Tween::Ptr DOColor(Graphic& graphic, Color end, float duration) {
    // Writes all four channels, alpha included. Run together with DOFade on the same graphic,
    // whichever writes last in a frame decides the alpha.
    return PropertyTween(
        graphic, end, duration, [](Graphic& g) { return g.color(); },
        [](Graphic& g, Color c) { g.SetColor(c); });
}

Tween::Ptr DOFillAmount(Image& image, float end, float duration) {
    return PropertyTween(
        image, end, duration, [](Image& i) { return i.fillAmount(); },
        [](Image& i, float v) { i.SetFillAmount(v); });
}

}  // namespace Engine::UI
