#pragma once
/// ScrollRect1: a scroll view that tells when the player starts and stops dragging it.

#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/Signal.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/ScrollRect.h"

namespace Game {

class ScrollRect1 : public Engine::UI::ScrollRect {
public:
    static constexpr std::string_view TypeName = "Game.ScrollRect1";
    static void Reflect(Engine::TypeBuilder<ScrollRect1>& t) { t.Base<Engine::UI::ScrollRect>(); }

    ScrollRect1() = default;

    /// Raised by every write of IsDragging: true raises onBegingDragging, false onEndDragging.
    Engine::Signal<> onBegingDragging;
    Engine::Signal<> onEndDragging;

    bool IsDragging() const { return _isDragging; }
    void SetIsDragging(bool value);

    /// A primary-button drag that begins while the view is active sets IsDragging first.
    void OnBeginDrag(Engine::EventSystems::PointerEventData& eventData) override;
    /// A primary-button drag end clears IsDragging first.
    void OnEndDrag(Engine::EventSystems::PointerEventData& eventData) override;

protected:
    /// Clears IsDragging (raising onEndDragging), then disables the view.
    void OnDisable() override;

private:
    bool _isDragging = false;
};

}  // namespace Game
