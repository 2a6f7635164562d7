#pragma once
/// What a renderer draws for one frame: textured (or plain) triangles in screen pixels.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Color.h"
#include "platform/Texture2D.h"

namespace Engine::UI {

struct DrawVertex {
    /// Screen pixels, origin TOP-left, y down (what SDL draws).
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    /// Texture coordinates, origin top-left (SDL's convention).
    float u = 0, v = 0;
};

struct DrawCommand {
    /// Null draws plain colour.
    std::shared_ptr<const Texture2D> texture;
    std::vector<DrawVertex> vertices;
    /// Triangles, three indices each, into `vertices`.
    std::vector<int> indices;
    /// When set, nothing outside the clip rectangle (screen pixels, SDL-style: top-left
    /// corner and size) is drawn.
    bool clip = false;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

struct DrawList {
    std::vector<DrawCommand> commands;
    /// From the lowest-depth enabled camera that clears to a colour (SolidColor or Skybox);
    /// opaque black without one.
    Color clearColor = Color::black();
    void Clear() {
        commands.clear();
        clearColor = Color::black();
    }
};

/// Builds the frame's draw list: every active root canvas in draw order (sortingOrder, then
/// creation order), its graphics in hierarchy order, canvas-group alpha and RectMask2D clipping
/// applied, for the current Screen size. Consecutive graphics with the same texture and clip
/// share a command. Runs pending canvas and layout updates first.
void BuildDrawList(DrawList& out);

}  // namespace Engine::UI
