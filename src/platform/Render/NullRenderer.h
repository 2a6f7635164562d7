#pragma once
/// The renderer of headless simulations: draws nothing, touches no SDL state.

#include "platform/Render/IRenderer.h"

namespace Engine::Render {

class NullRenderer final : public IRenderer {
public:
    void Render(const UI::DrawList&) override {}
    bool drawsFrames() const override { return false; }
};

}  // namespace Engine::Render
