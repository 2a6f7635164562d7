#pragma once
/// Renderers turn a UI draw list into pixels: on a window, on an offscreen surface, or nowhere.

#include "platform/UI/DrawList.h"

namespace Engine::Render {

class IRenderer {
public:
    virtual ~IRenderer() = default;
    /// Draws one frame: clears to the list's clear colour, then every command in order.
    virtual void Render(const UI::DrawList& list) = 0;
    /// False when Render ignores its list, so a frame loop can skip building one.
    virtual bool drawsFrames() const { return true; }
};

}  // namespace Engine::Render
