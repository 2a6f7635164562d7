/*
 * Maps the JSON keys of UI templates to setters on live components. Each Reflect method pairs a
 * key with a value type and a lambda; the type decides how the JSON is parsed and the lambda hands
 * the result to the component. Enum fields rely on the name tables in RegisterEnums, and a
 * rectangle goes through CompileRect, which checks the JSON once and returns an action that can be
 * run on objects later. RegisterUIComponents ties these together and has to run before templates
 * that use these names are compiled.
 */
#include "platform/UI/UIComponents.h"

#include <nlohmann/json.hpp>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/Font.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Image.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectMask2D.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"

namespace Engine {
namespace UI {
namespace {

/// A sprite field written as a resource path ("Common/Sprites/coin") or as any asset
/// reference a sprite field takes ({"asset": ..., "sprite": ...}, null).
struct SpriteByPath {
    // Null when the template gives no sprite constant; Image then receives a null sprite through
    // its setter.
    std::shared_ptr<Sprite> sprite;
};

}  // namespace
}  // namespace UI

// The specialization sits in Engine, the namespace of the primary template, and has to come before
// Image::Reflect, which uses Property<SpriteByPath>. Declared after that first use, it would make
// the program ill-formed.
template <>
struct TemplateValue<UI::SpriteByPath> {
    // Adds the plain string form and leaves the rest to the compiler for shared_ptr<Sprite>, so
    // both spellings end in the same lookup and the same error text. On failure it returns false
    // and leaves out untouched.
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions& options, TemplateBinding<UI::SpriteByPath>& out,
                        std::string& error) {
        TemplateBinding<std::shared_ptr<Sprite>> inner;
        TemplateJson written = j;
        // Only a string is rewritten: "Common/Sprites/coin" becomes {"asset":
        // "Common/Sprites/coin"}. An object or null is passed on as written, so an object keeps
        // its "sprite" entry.
        if (j.is_string()) {
            written = TemplateJson::object();
            written["asset"] = j;
        }
        if (!TemplateValue<std::shared_ptr<Sprite>>::Compile(written, ctx, options, inner, error))
            return false;
        // Only the constant crosses from the inner binding to the wrapper. The check comes before
        // the dereference because the inner compile can succeed without setting a constant.
        out.constant = UI::SpriteByPath{inner.constant ? *inner.constant : nullptr};
        return true;
    }
};

// Values go through the setters rather than into fields, so whatever a setter does on a change
// also happens for a templated camera. The key strings are the template format: renaming one
// breaks templates that use it.
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Property<float>("depth", [](Camera& c, float v) { c.SetDepth(v); })
        .Property<CameraClearFlags>("clearFlags",
                                    [](Camera& c, CameraClearFlags v) { c.SetClearFlags(v); })
        .Property<Color>("backgroundColor", [](Camera& c, Color v) { c.SetBackgroundColor(v); })
        .Property<bool>("orthographic", [](Camera& c, bool v) { c.SetOrthographic(v); })
        .Property<float>("orthographicSize", [](Camera& c, float v) { c.SetOrthographicSize(v); })
        .Property<float>("fieldOfView", [](Camera& c, float v) { c.SetFieldOfView(v); })
        .Property<int>("cullingMask", [](Camera& c, int v) { c.SetCullingMask(v); });
}

}  // namespace Engine

namespace Engine::UI {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    // The reference is resolved when the setter runs, not when the template is compiled. One that
    // resolves to nothing passes null to SetWorldCamera. The shared pointer from Get is a
    // temporary, so this lambda does not keep the camera alive once the call returns.
    t.Property<RenderMode>("renderMode", [](Canvas& c, RenderMode v) { c.SetRenderMode(v); })
        .Property<Ref<Camera>>("worldCamera",
                               [](Canvas& c, Ref<Camera> v) { c.SetWorldCamera(v.Get().get()); })
        .Property<int>("sortingOrder", [](Canvas& c, int v) { c.SetSortingOrder(v); })
        .Property<bool>("overrideSorting", [](Canvas& c, bool v) { c.SetOverrideSorting(v); })
        .Property<bool>("pixelPerfect", [](Canvas& c, bool v) { c.SetPixelPerfect(v); })
        .Property<float>("planeDistance", [](Canvas& c, float v) { c.SetPlaneDistance(v); });
}

void CanvasScaler::Reflect(TypeBuilder<CanvasScaler>& t) {
    using S = CanvasScaler;
    t.Property<ScaleMode>("uiScaleMode", [](S& s, ScaleMode v) { s.SetUiScaleMode(v); })
        .Property<Vector2>("referenceResolution",
                           [](S& s, Vector2 v) { s.SetReferenceResolution(v); })
        .Property<ScreenMatchMode>("screenMatchMode",
                                   [](S& s, ScreenMatchMode v) { s.SetScreenMatchMode(v); })
        .Property<float>("matchWidthOrHeight", [](S& s, float v) { s.SetMatchWidthOrHeight(v); })
        .Property<float>("scaleFactor", [](S& s, float v) { s.SetScaleFactor(v); })
        .Property<float>("referencePixelsPerUnit",
                         [](S& s, float v) { s.SetReferencePixelsPerUnit(v); });
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    using G = CanvasGroup;
    t.Property<float>("alpha", [](G& g, float v) { g.SetAlpha(v); })
        .Property<bool>("interactable", [](G& g, bool v) { g.SetInteractable(v); })
        .Property<bool>("blocksRaycasts", [](G& g, bool v) { g.SetBlocksRaycasts(v); })
        .Property<bool>("ignoreParentGroups", [](G& g, bool v) { g.SetIgnoreParentGroups(v); });
}

// Nothing to configure: the type is registered by name below, but it declares no keys of its own.
void GraphicRaycaster::Reflect(TypeBuilder<GraphicRaycaster>&) {}

void RectMask2D::Reflect(TypeBuilder<RectMask2D>& t) {
    // SetPadding takes both corners at once, so each lambda reads the other corner back and passes
    // it along. With both at zero, "paddingMin": [4, 4] calls SetPadding((4, 4), (0, 0)); a later
    // "paddingMax": [8, 8] calls SetPadding((4, 4), (8, 8)). The keys therefore work alone or in
    // either order.
    t.Property<Vector2>("paddingMin", [](RectMask2D& m, Vector2 v) {
         m.SetPadding(v, m.paddingMax());
     }).Property<Vector2>("paddingMax", [](RectMask2D& m, Vector2 v) {
        m.SetPadding(m.paddingMin(), v);
    });
}

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Property<Color>("color", [](Graphic& g, Color v) {
         g.SetColor(v);
     }).Property<bool>("raycastTarget", [](Graphic& g, bool v) { g.SetRaycastTarget(v); });
}

void MaskableGraphic::Reflect(TypeBuilder<MaskableGraphic>& t) {
    // Naming Graphic as the base brings in "color" and "raycastTarget", so they are declared once.
    // Image and Text build on this type in the same way.
    t.Base<Graphic>().Property<bool>("maskable",
                                     [](MaskableGraphic& g, bool v) { g.SetMaskable(v); });
}

void Image::Reflect(TypeBuilder<Image>& t) {
    // The field is typed SpriteByPath, not shared_ptr<Sprite>, because that choice selects the
    // specialization above and with it the plain path form. The lambda unwraps the struct again,
    // so Image knows nothing about it.
    t.Base<MaskableGraphic>()
        .Property<SpriteByPath>("sprite",
                                [](Image& i, SpriteByPath v) { i.SetSprite(std::move(v.sprite)); })
        .Property<Type>("type", [](Image& i, Type v) { i.SetType(v); })
        .Property<FillMethod>("fillMethod", [](Image& i, FillMethod v) { i.SetFillMethod(v); })
        .Property<int>("fillOrigin", [](Image& i, int v) { i.SetFillOrigin(v); })
        .Property<float>("fillAmount", [](Image& i, float v) { i.SetFillAmount(v); })
        .Property<bool>("fillClockwise", [](Image& i, bool v) { i.SetFillClockwise(v); })
        .Property<bool>("fillCenter", [](Image& i, bool v) { i.SetFillCenter(v); })
        .Property<bool>("preserveAspect", [](Image& i, bool v) { i.SetPreserveAspect(v); });
}

void Text::Reflect(TypeBuilder<Text>& t) {
    // The string and the font pointer arrive by value and are moved into the setters, which saves
    // a second copy of the text and a reference count change for the font.
    t.Base<MaskableGraphic>()
        .Property<std::string>("text", [](Text& x, std::string v) { x.SetText(std::move(v)); })
        .Property<int>("fontSize", [](Text& x, int v) { x.SetFontSize(v); })
        .Property<std::shared_ptr<const Font>>(
            "font", [](Text& x, std::shared_ptr<const Font> v) { x.SetFont(std::move(v)); })
        .Property<TextAnchor>("alignment", [](Text& x, TextAnchor v) { x.SetAlignment(v); })
        .Property<FontStyle>("fontStyle", [](Text& x, FontStyle v) { x.SetFontStyle(v); })
        .Property<float>("lineSpacing", [](Text& x, float v) { x.SetLineSpacing(v); })
        .Property<HorizontalWrapMode>(
            "horizontalOverflow", [](Text& x, HorizontalWrapMode v) { x.SetHorizontalOverflow(v); })
        .Property<VerticalWrapMode>("verticalOverflow",
                                    [](Text& x, VerticalWrapMode v) { x.SetVerticalOverflow(v); });
}

namespace {

// Holds the two keys common to all three layout groups. The setters are found by name on G, so a
// group without SetPadding or SetChildAlignment fails to compile. The "template" keyword before
// Property is required because the type of t depends on G.
template <class G>
void ReflectLayoutGroup(TypeBuilder<G>& t) {
    t.template Property<RectOffset>("padding", [](G& g, RectOffset v) {
         g.SetPadding(v);
     }).template Property<TextAnchor>("childAlignment", [](G& g, TextAnchor v) {
        g.SetChildAlignment(v);
    });
}

// Adds the keys of the row and column groups on top of the shared ones. The grid stays out of this
// helper because its "spacing" is a Vector2, while here it is a single float.
template <class G>
void ReflectLinearGroup(TypeBuilder<G>& t) {
    ReflectLayoutGroup(t);
    t.template Property<float>("spacing", [](G& g, float v) { g.SetSpacing(v); })
        .template Property<bool>("childForceExpandWidth",
                                 [](G& g, bool v) { g.SetChildForceExpandWidth(v); })
        .template Property<bool>("childForceExpandHeight",
                                 [](G& g, bool v) { g.SetChildForceExpandHeight(v); })
        .template Property<bool>("childControlWidth",
                                 [](G& g, bool v) { g.SetChildControlWidth(v); })
        .template Property<bool>("childControlHeight",
                                 [](G& g, bool v) { g.SetChildControlHeight(v); })
        .template Property<bool>("reverseArrangement",
                                 [](G& g, bool v) { g.SetReverseArrangement(v); });
}

}  // namespace

void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
    ReflectLinearGroup(t);
}

void VerticalLayoutGroup::Reflect(TypeBuilder<VerticalLayoutGroup>& t) {
    ReflectLinearGroup(t);
}

void GridLayoutGroup::Reflect(TypeBuilder<GridLayoutGroup>& t) {
    using G = GridLayoutGroup;
    // Supplies only "padding" and "childAlignment"; "spacing" is declared below as [x, y], one gap
    // for each axis.
    ReflectLayoutGroup(t);
    t.Property<Corner>("startCorner", [](G& g, Corner v) { g.SetStartCorner(v); })
        .Property<Axis>("startAxis", [](G& g, Axis v) { g.SetStartAxis(v); })
        .Property<Vector2>("cellSize", [](G& g, Vector2 v) { g.SetCellSize(v); })
        .Property<Vector2>("spacing", [](G& g, Vector2 v) { g.SetSpacing(v); })
        .Property<Constraint>("constraint", [](G& g, Constraint v) { g.SetConstraint(v); })
        .Property<int>("constraintCount", [](G& g, int v) { g.SetConstraintCount(v); });
}

void ContentSizeFitter::Reflect(TypeBuilder<ContentSizeFitter>& t) {
    using F = ContentSizeFitter;
    t.Property<FitMode>("horizontalFit", [](F& f, FitMode v) {
         f.SetHorizontalFit(v);
     }).Property<FitMode>("verticalFit", [](F& f, FitMode v) { f.SetVerticalFit(v); });
}

void LayoutElement::Reflect(TypeBuilder<LayoutElement>& t) {
    using E = LayoutElement;
    // Numbers are handed over as written, negative ones included; no range is checked here, so any
    // limit belongs to the setters.
    t.Property<bool>("ignoreLayout", [](E& e, bool v) { e.SetIgnoreLayout(v); })
        .Property<float>("minWidth", [](E& e, float v) { e.SetMinWidth(v); })
        .Property<float>("minHeight", [](E& e, float v) { e.SetMinHeight(v); })
        .Property<float>("preferredWidth", [](E& e, float v) { e.SetPreferredWidth(v); })
        .Property<float>("preferredHeight", [](E& e, float v) { e.SetPreferredHeight(v); })
        .Property<float>("flexibleWidth", [](E& e, float v) { e.SetFlexibleWidth(v); })
        .Property<float>("flexibleHeight", [](E& e, float v) { e.SetFlexibleHeight(v); })
        .Property<int>("layoutPriority", [](E& e, int v) { e.SetLayoutPriority(v); });
}

namespace {

// Gives the enum fields above their JSON names. The numbers must match the values of the C++
// enumerators: if an enumerator is moved or inserted, its table has to change too, or a name will
// select a different mode without any error here.
void RegisterEnums() {
    ComponentRegistry::RegisterEnum<CameraClearFlags>(
        {{"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}});
    ComponentRegistry::RegisterEnum<RenderMode>(
        {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
    ComponentRegistry::RegisterEnum<CanvasScaler::ScaleMode>(
        {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
    ComponentRegistry::RegisterEnum<CanvasScaler::ScreenMatchMode>(
        {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
    ComponentRegistry::RegisterEnum<Image::Type>(
        {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
    ComponentRegistry::RegisterEnum<Image::FillMethod>(
        {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
    // The values run row by row, three to a row, so a value is row * 3 + column: MiddleRight is 1
    // * 3 + 2 = 5. Both Text's "alignment" and the layout groups' "childAlignment" use this table.
    ComponentRegistry::RegisterEnum<TextAnchor>({{"UpperLeft", 0},
                                                 {"UpperCenter", 1},
                                                 {"UpperRight", 2},
                                                 {"MiddleLeft", 3},
                                                 {"MiddleCenter", 4},
                                                 {"MiddleRight", 5},
                                                 {"LowerLeft", 6},
                                                 {"LowerCenter", 7},
                                                 {"LowerRight", 8}});
    ComponentRegistry::RegisterEnum<FontStyle>(
        {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
    ComponentRegistry::RegisterEnum<HorizontalWrapMode>({{"Wrap", 0}, {"Overflow", 1}});
    ComponentRegistry::RegisterEnum<VerticalWrapMode>({{"Truncate", 0}, {"Overflow", 1}});
    // Tables are kept per enum type, so a name may recur with another number: "LowerLeft" is 2
    // here but 6 for TextAnchor.
    ComponentRegistry::RegisterEnum<GridLayoutGroup::Corner>(
        {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}});
    ComponentRegistry::RegisterEnum<GridLayoutGroup::Axis>({{"Horizontal", 0}, {"Vertical", 1}});
    ComponentRegistry::RegisterEnum<GridLayoutGroup::Constraint>(
        {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}});
    ComponentRegistry::RegisterEnum<ContentSizeFitter::FitMode>(
        {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
}

/// The "rect" object key: {"anchorMin": [x, y], "anchorMax", "pivot", "sizeDelta",
/// "anchoredPosition", "offsetMin", "offsetMax"}, all optional.
TemplateObjectAction CompileRect(const TemplateJson& value, std::string& error) {
    // A failure is reported by filling error and returning an empty action, here and in the two
    // checks below. One bad entry rejects the whole object, so no rectangle is ever half applied.
    if (!value.is_object()) {
        error = "expected an object";
        return {};
    }
    // The position of a name here is its index in v and in the replay below: "pivot" is 2 in all
    // three places. Adding or moving a key means changing the array, the two sevens and the replay
    // together.
    static const char* const kKeys[] = {"anchorMin",        "anchorMax", "pivot",    "sizeDelta",
                                        "anchoredPosition", "offsetMin", "offsetMax"};
    // Optional tells a key that was left out from one given as [0, 0]: the first leaves the
    // rectangle's current value alone, the second sets it to zero.
    std::optional<Vector2> v[7];
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Stays -1 when no name matches. The comparison is exact, so "anchormin" is refused as
        // unknown instead of being silently ignored.
        int k = -1;
        for (int i = 0; i < 7; ++i)
            if (it.key() == kKeys[i]) k = i;
        if (k < 0) {
            error = "unknown key \"" + it.key() + "\"";
            return {};
        }
        float xy[2];
        if (!Engine::detail::ReadFloats(it.value(), 2, xy)) {
            error = "\"" + it.key() + "\": expected [x, y]";
            return {};
        }
        v[k] = Vector2{xy[0], xy[1]};
    }
    // The parsed values are captured by copy, so the action does not depend on the JSON or on this
    // call's locals and can be run for any number of objects.
    return [v](GameObject& go) {
        RectTransform& rt = RectTransform::Ensure(go);
        // The order is fixed by this code and not by the order of the JSON keys. Anchors and pivot
        // go first, so the size, position and offset setters work against the final ones. The
        // offsets go last, so where they affect the same state as "sizeDelta" or
        // "anchoredPosition", they have the final word.
        if (v[0]) rt.SetAnchorMin(*v[0]);
        if (v[1]) rt.SetAnchorMax(*v[1]);
        if (v[2]) rt.SetPivot(*v[2]);
        if (v[3]) rt.SetSizeDelta(*v[3]);
        if (v[4]) rt.SetAnchoredPosition(*v[4]);
        if (v[5]) rt.SetOffsetMin(*v[5]);
        if (v[6]) rt.SetOffsetMax(*v[6]);
    };
}

}  // namespace

void RegisterUIComponents() {
    // These two calls stand before the early return and so run on every call, even when the
    // component types are already registered.
    Font::RegisterLoader();
    Templates::RegisterObjectKey("rect", &CompileRect);
    // Three types stand for the whole set. If even one of them is absent, the full list below is
    // registered again, including types that may already be there.
    if (ComponentRegistry::Find<Image>() && ComponentRegistry::Find<Text>() &&
        ComponentRegistry::Find<Canvas>())
        return;
    // Enum names go in first, so they are known by the time types with enum fields are registered.
    RegisterEnums();
    // The strings are the names templates use for these types. The two outside the UI namespace
    // have the prefix "Engine.", the rest "Engine.UI.". RectTransform is not in the list;
    // templates set it through the "rect" key.
    ComponentRegistry::Register<Camera>("Engine.Camera");
    ComponentRegistry::Register<AudioListener>("Engine.AudioListener");
    ComponentRegistry::Register<Canvas>("Engine.UI.Canvas");
    ComponentRegistry::Register<CanvasScaler>("Engine.UI.CanvasScaler");
    ComponentRegistry::Register<CanvasGroup>("Engine.UI.CanvasGroup");
    ComponentRegistry::Register<GraphicRaycaster>("Engine.UI.GraphicRaycaster");
    ComponentRegistry::Register<RectMask2D>("Engine.UI.RectMask2D");
    ComponentRegistry::Register<Image>("Engine.UI.Image");
    ComponentRegistry::Register<Text>("Engine.UI.Text");
    ComponentRegistry::Register<HorizontalLayoutGroup>("Engine.UI.HorizontalLayoutGroup");
    ComponentRegistry::Register<VerticalLayoutGroup>("Engine.UI.VerticalLayoutGroup");
    ComponentRegistry::Register<GridLayoutGroup>("Engine.UI.GridLayoutGroup");
    ComponentRegistry::Register<ContentSizeFitter>("Engine.UI.ContentSizeFitter");
    ComponentRegistry::Register<LayoutElement>("Engine.UI.LayoutElement");
}

}  // namespace Engine::UI
