#pragma once
/// Graphics: components that draw a mesh on their rectangle, and take pointer hits.
///
/// A graphic keeps its mesh until something marks it dirty (a field setter, a size change of
/// its rectangle, SetVerticesDirty); the mesh is rebuilt, through OnPopulateMesh, when the draw
/// list asks for it. The colour is applied as vertex colour.

#include <memory>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Texture2D.h"
#include "platform/UI/VertexHelper.h"

namespace Engine {
class Camera;
class RectTransform;
}  // namespace Engine

namespace Engine::UI {

class Canvas;

class Graphic : public Component {
public:
    Graphic() = default;
    /// Template fields (for derived types: TypeBuilder::Base<Graphic>()).
    static void Reflect(TypeBuilder<Graphic>& t);

    Color color() const { return color_; }
    void SetColor(Color c);
    /// Whether pointer raycasts can hit this graphic (true by default).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    /// The object's rectangle (added when missing).
    RectTransform& rectTransform() const;
    /// The nearest enabled canvas at or above the object, or null.
    Canvas* canvas() const;

    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetLayoutDirty();
    virtual void SetMaterialDirty();
    /// Brings the mesh (and whatever else the graphic renders) up to date.
    virtual void Rebuild();
    /// True when the screen point lies on the rectangle and no canvas group or RectMask2D above
    /// filters it out. Active, enabled and raycastTarget are the raycaster's checks.
    virtual bool Raycast(Vector2 screen, const Camera* cam) const;
    /// The texture the mesh samples; null draws plain colour.
    virtual std::shared_ptr<const Texture2D> mainTexture() const { return nullptr; }

    /// The current mesh, rebuilt first when dirty or when the rectangle's size changed.
    const VertexHelper& mesh();
    bool verticesDirty() const { return verticesDirty_; }

protected:
    /// Default: one quad over the rectangle in the graphic's colour, UVs 0 to 1.
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override;
    void OnDisable() override;

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    bool verticesDirty_ = true;
    bool hasBuilt_ = false;
    Rect builtRect_;
    VertexHelper mesh_;
};

/// A graphic that RectMask2D clips.
class MaskableGraphic : public Graphic {
public:
    MaskableGraphic() = default;
    /// Template fields (for derived types: TypeBuilder::Base<MaskableGraphic>()).
    static void Reflect(TypeBuilder<MaskableGraphic>& t);
    bool maskable() const { return maskable_; }
    void SetMaskable(bool v) { maskable_ = v; }

private:
    bool maskable_ = true;
};

}  // namespace Engine::UI
