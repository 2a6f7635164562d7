#pragma once
/// The mesh a graphic builds: vertices local to its rectangle's transform, and triangles.

#include <vector>

#include "platform/Color.h"
#include "platform/Math.h"

namespace Engine::UI {

struct UIVertex {
    /// Local to the graphic's rect transform (layout units).
    Vector3 position;
    Color color = Color::white();
    /// Texture coordinates, origin at the texture's bottom-left corner (v up).
    Vector2 uv0;
};

class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color color, Vector2 uv0) {
        vertices_.push_back({position, color, uv0});
    }
    /// Indices of vertices added so far; a triangle naming a missing vertex is dropped when the
    /// mesh is drawn.
    void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
    /// Four corners in order, as triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const UIVertex (&quad)[4]) {
        const int start = currentVertCount();
        for (const auto& v : quad) vertices_.push_back(v);
        AddTriangle(start, start + 1, start + 2);
        AddTriangle(start + 2, start + 3, start);
    }

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace Engine::UI
