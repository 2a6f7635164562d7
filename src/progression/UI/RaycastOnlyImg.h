#pragma once
/// RaycastOnlyImg: an invisible touch area. A graphic that draws nothing (its rebuild and
/// dirty-marking do nothing and its mesh is empty) but takes pointer hits on its rectangle.

#include <string_view>

#include "platform/ComponentRegistry.h"
#include "platform/UI/Graphic.h"

namespace Marrowby::UI {

class RaycastOnlyImg : public Engine::UI::Graphic {
public:
    static constexpr std::string_view TypeName = "Marrowby.UI.RaycastOnlyImg";

    RaycastOnlyImg() = default;
    /// The graphic's own fields ("color", "raycastTarget").
    static void Reflect(Engine::TypeBuilder<RaycastOnlyImg>& t) { t.Base<Engine::UI::Graphic>(); }

    void SetAllDirty() override {}
    void SetVerticesDirty() override {}
    void SetLayoutDirty() override {}
    void SetMaterialDirty() override {}
    void Rebuild() override {}

protected:
    void OnPopulateMesh(Engine::UI::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace Marrowby::UI
