/*
 * Flattens the visible UI into batches of screen-space triangles for a renderer. Canvas and layout
 * updates run first, so the walk that follows sees current positions. Each graphic is then skipped
 * if it would show nothing, given its clip rectangle, joined to the last command or put in a new
 * one, and its vertices are moved from local space through world space to pixels. Mapping and clip
 * rectangles count y upwards while the output counts it downwards, hence the flips against the
 * screen height.
 */
#include "platform/UI/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/Screen.h"
#include "platform/UI/Text.h"
#include "platform/UI/UIWalk.h"

namespace Engine::UI {
namespace {

std::uint8_t Byte(float v) {
    // The negated test also sends NaN to 0, so lround gets only values between 0 and 1.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

Color ClearColor() {
    for (auto* cam : Camera::allCameras()) {
        if (cam->clearFlags() == CameraClearFlags::SolidColor ||
            cam->clearFlags() == CameraClearFlags::Skybox) {
            Color c = cam->backgroundColor();
            // Forced opaque, since a camera's default background has alpha 0.
            c.a = 1;
            return c;
        }
    }
    return Color::black();
}

}  // namespace

void BuildDrawList(DrawList& out) {
    Canvas::ForceUpdateCanvases();
    out.Clear();
    out.clearColor = ClearColor();
    const float screenH = static_cast<float>(Screen::height());
    detail::WalkGraphics([&](const detail::WalkItem& item) {
        Graphic& g = *item.graphic;
        if (!(item.alpha > 0)) return;
        const VertexHelper& mesh = g.mesh();
        if (mesh.currentVertCount() == 0 || mesh.currentIndexCount() == 0) return;
        auto texture = g.mainTexture();
        if (texture && (texture->width() == 0 || texture->height() == 0)) return;

        bool clip = false;
        int cx = 0, cy = 0, cw = 0, ch = 0;
        auto* maskable = dynamic_cast<MaskableGraphic*>(&g);
        if (item.clipped && maskable && maskable->maskable()) {
            clip = true;
            // Edges round outwards so partly covered pixels are kept. On a 600-high screen, y from
            // 100.4 to 200.6 gives top 399, bottom 500 and height 101. An empty clip at a
            // fractional position would also round up to one pixel, so the unrounded size is
            // tested below as well.
            const float x0 = std::floor(item.clip.xMin());
            const float x1 = std::ceil(item.clip.xMax());
            const float top = std::floor(screenH - item.clip.yMax());
            const float bottom = std::ceil(screenH - item.clip.yMin());
            cx = static_cast<int>(x0);
            cy = static_cast<int>(top);
            cw = static_cast<int>(x1 - x0);
            ch = static_cast<int>(bottom - top);
            // Clipped away entirely.
            if (item.clip.width <= 0 || item.clip.height <= 0 || cw <= 0 || ch <= 0) return;
        }

        // Only the last command is a candidate for sharing; joining an earlier one would draw this
        // graphic beneath those between. Textures match by pointer, not by content.
        if (out.commands.empty() || out.commands.back().texture != texture ||
            out.commands.back().clip != clip ||
            (clip && (out.commands.back().clipX != cx || out.commands.back().clipY != cy ||
                      out.commands.back().clipW != cw || out.commands.back().clipH != ch))) {
            DrawCommand cmd;
            cmd.texture = texture;
            cmd.clip = clip;
            cmd.clipX = cx;
            cmd.clipY = cy;
            cmd.clipW = cw;
            cmd.clipH = ch;
            out.commands.push_back(std::move(cmd));
        }
        DrawCommand& cmd = out.commands.back();
        const int base = static_cast<int>(cmd.vertices.size());
        const Matrix4x4 m = g.transform().localToWorldMatrix();
        for (const UIVertex& v : mesh.vertices()) {
            const Vector2 s = item.mapping.WorldToScreen(m.MultiplyPoint(v.position));
            DrawVertex d;
            d.x = s.x;
            d.y = screenH - s.y;
            d.r = Byte(v.color.r);
            d.g = Byte(v.color.g);
            d.b = Byte(v.color.b);
            d.a = Byte(v.color.a * item.alpha);
            d.u = v.uv0.x;
            d.v = 1 - v.uv0.y;
            cmd.vertices.push_back(d);
        }
        if (dynamic_cast<Text*>(&g) && mesh.currentVertCount() > 0) {
            // Rasterised text is sharp only on whole pixels.
            DrawVertex& first = cmd.vertices[static_cast<size_t>(base)];
            // The whole text moves by the first vertex's rounding offset, so a first x of 10.3
            // shifts every vertex by -0.3 and glyph shapes stay intact.
            const float dx = std::round(first.x) - first.x;
            const float dy = std::round(first.y) - first.y;
            for (size_t i = static_cast<size_t>(base); i < cmd.vertices.size(); ++i) {
                cmd.vertices[i].x += dx;
                cmd.vertices[i].y += dy;
            }
        }
        const auto& idx = mesh.indices();
        const int count = mesh.currentVertCount();
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
            // Checked against this mesh's own count, before base is added, so that a bad index
            // cannot reach another graphic's vertices in the shared command.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            // Indices are relative to the mesh: after 4 earlier vertices, 0, 1, 2 become 4, 5, 6.
            cmd.indices.insert(cmd.indices.end(), {base + a, base + b, base + c});
        }
    });
    // A command whose triangles were all dropped draws nothing.
    std::erase_if(out.commands, [](const DrawCommand& c) { return c.indices.empty(); });
}

}  // namespace Engine::UI
