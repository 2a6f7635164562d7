/*
 * Tracks canvases, finds the one an object belongs to, and keeps screen-space roots fitted to the
 * screen. Construction enters a canvas in one list, which hierarchy lookups compare against;
 * enabling enters it in a second, which the draw-order queries and the per-frame pass read. Scale,
 * camera and mapping are taken from the outermost enabled canvas, so nested canvases follow their
 * root. The first canvas enabled under a Runtime also hooks the pass that refits the roots and
 * then runs layout.
 */
#include "platform/UI/Canvas.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Transform.h"
#include "platform/UI/Camera.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Screen.h"
#include "platform/UI/UIRegistry.h"
#include "platform/UI/UIRoles.h"

namespace Engine::UI {

namespace detail {

LiveList<Canvas>& Canvases() {
    static LiveList<Canvas> list;
    return list;
}

// Adds the hook once per Runtime. The pointer alone can't tell, since a new Runtime may reuse a
// dead one's address, so the expired token is checked as well. Without a current Runtime nothing
// is recorded, and a later enable tries again.
void EnsureFrameHook() {
    static std::weak_ptr<int> token;
    static const Runtime* owner = nullptr;
    auto* rt = Runtime::TryCurrent();
    if (!rt) return;
    if (owner == rt && !token.expired()) return;
    // The hook owns the token, so the token dies with the Runtime's loop.
    auto t = std::make_shared<int>(0);
    rt->loop().AddHook(PlayerLoopTiming::PostLateUpdate, [t] { Canvas::ForceUpdateCanvases(); });
    token = t;
    owner = rt;
}

}  // namespace detail

// ---------------------------------------------------------------- ScreenMapping

Vector2 ScreenMapping::WorldToScreen(Vector3 world) const {
    // On an 800x600 screen with origin (0, 0) and scale 2, world (10, 5) lands at (420, 310).
    const Vector2 centre{Screen::width() * 0.5f, Screen::height() * 0.5f};
    return {(world.x - origin.x) * scale + centre.x, (world.y - origin.y) * scale + centre.y};
}

// Inverse of WorldToScreen, with z passed through untouched. It divides by scale, which must not
// be zero.
Vector3 ScreenMapping::ScreenToWorld(Vector2 screen, float z) const {
    const Vector2 centre{Screen::width() * 0.5f, Screen::height() * 0.5f};
    return {(screen.x - centre.x) / scale + origin.x, (screen.y - centre.y) / scale + origin.y, z};
}

ScreenMapping ScreenMapping::For(const Camera* cam, float scale) {
    ScreenMapping m;
    // Zero and negative scales become 1, which keeps the division in ScreenToWorld valid.
    m.scale = scale > 0 ? scale : 1;
    if (cam) {
        const Vector3 p = cam->transform().position();
        m.origin = {p.x, p.y};
    }
    return m;
}

// ---------------------------------------------------------------- Canvas

namespace {

/// Every canvas alive. Graphics and canvases look for their canvas every frame: comparing the
/// components up the hierarchy with these few is far cheaper than casting each of them.
std::vector<Canvas*>& AllCanvases() {
    // Never deleted, so a canvas destroyed during static teardown can still erase itself from it.
    static auto* canvases = new std::vector<Canvas*>();
    return *canvases;
}

}  // namespace

Canvas::Canvas() {
    AllCanvases().push_back(this);
}

Canvas::~Canvas() {
    std::erase(AllCanvases(), this);
}

// Climbs from the object to the top of the hierarchy, using role bits to pass over objects and
// components that can't match. Disabled or destroyed canvases are skipped and the climb continues,
// so the result can change whenever a canvas is toggled.
Canvas* FindCanvasOf(const GameObject& object) {
    const auto& all = AllCanvases();
    if (all.empty()) return nullptr;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        if (!(detail::RolesOf(t->gameObject()) & detail::kCanvas)) continue;
        for (const auto& c : t->gameObject().components()) {
            if (!(detail::RolesOf(*c) & detail::kCanvas)) continue;
            const auto it = std::find(all.begin(), all.end(), c.get());
            if (it != all.end() && !(*it)->IsDestroyed() && (*it)->enabled()) return *it;
        }
    }
    return nullptr;
}

void Canvas::Awake() {
    RectTransform::Ensure(gameObject());
}

// Fits at once, so the rectangle is usable before the end-of-frame pass.
void Canvas::OnEnable() {
    detail::Canvases().Add(*this);
    detail::EnsureFrameHook();
    FitToScreen();
}

void Canvas::OnDisable() {
    detail::Canvases().Remove(*this);
}

void Canvas::SetRenderMode(RenderMode v) {
    renderMode_ = v;
    if (isActiveAndEnabled()) FitToScreen();
}

Camera* Canvas::worldCamera() const {
    return worldCamera_.Get().get();
}

// A non-null camera must already be owned by a shared_ptr, or shared_from_this throws. Null clears
// the reference.
void Canvas::SetWorldCamera(Camera* cam) {
    worldCamera_ = cam ? Ref<Camera>(std::static_pointer_cast<Camera>(cam->shared_from_this()))
                       : Ref<Camera>();
    if (isActiveAndEnabled()) FitToScreen();
}

bool Canvas::isRootCanvas() const {
    if (!attached()) return true;
    const Transform* parent = transform().parent();
    return !parent || !FindCanvasOf(parent->gameObject());
}

// Each hit moves t to that canvas's own object and the loop step goes on to its parent, so the
// last hit is the outermost. With canvases A > B > C, a call on C finds B, then A.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    if (!attached()) return root;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = FindCanvasOf(t->gameObject())) {
            root = c;
            t = &c->transform();
        }
    return root;
}

const Canvas* Canvas::rootCanvas() const {
    return const_cast<Canvas*>(this)->rootCanvas();
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode_ == RenderMode::WorldSpace || !root->gameObjectPtr()) return 1;
    const auto* scaler = detail::FirstWithRole<CanvasScaler>(root->gameObject(), detail::kScaler);
    if (!scaler || !scaler->enabled()) return 1;
    return scaler->ComputeScaleFactor(Screen::width(), Screen::height());
}

// A ScreenSpaceCamera root with no camera gives null and so maps like an overlay, around world (0,
// 0). Only WorldSpace falls back to the main camera.
const Camera* Canvas::renderCamera() const {
    const Canvas* root = rootCanvas();
    switch (root->renderMode_) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return root->worldCamera();
        case RenderMode::WorldSpace:
            if (auto* cam = root->worldCamera()) return cam;
            return Camera::main();
    }
    return nullptr;
}

ScreenMapping Canvas::screenMapping() const {
    const Camera* cam = renderCamera();
    const Canvas* root = rootCanvas();
    const float scale = root->renderMode_ == RenderMode::WorldSpace
                            ? (cam ? cam->pixelsPerUnit() : 1.0f)
                            : scaleFactor();
    return ScreenMapping::For(cam, scale);
}

// At 1920x1080 with a scale factor of 2 the rectangle becomes 960x540 layout units, centred on the
// mapping's origin.
void Canvas::FitToScreen() {
    if (!attached() || !isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
    RectTransform& rt = RectTransform::Ensure(gameObject());
    const float scale = scaleFactor();
    const Vector2 size{static_cast<float>(Screen::width()) / scale,
                       static_cast<float>(Screen::height()) / scale};
    Transform& t = transform();
    const ScreenMapping m = ScreenMapping::For(renderCamera(), scale);
    const Vector3 pos = t.position();
    // Rotation, scale and position are written only when they differ, as this runs for root
    // canvases every frame. The position keeps its z.
    if (!(t.localRotation() == Quaternion::identity())) t.SetLocalRotation(Quaternion::identity());
    if (!(t.localScale() == Vector3::one())) t.SetLocalScale(Vector3::one());
    if (pos.x != m.origin.x || pos.y != m.origin.y) t.SetPosition({m.origin.x, m.origin.y, pos.z});
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({0, 0});
    rt.SetPivot({0.5f, 0.5f});
    rt.SetSizeDelta(size);
    rt.ForceUpdateRectTransforms();
}

namespace {

// Canvases given as (order, id) (5, 1), (0, 9), (0, 3) come out as (0, 3), (0, 9), (5, 1).
void SortInDrawOrder(std::vector<Canvas*>& list) {
    // Instance ids are unique, so the order is total: a plain sort (no temporary buffer, unlike
    // a stable one) gives the same list.
    std::sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
        return a->GetInstanceID() < b->GetInstanceID();
    });
}

std::vector<Canvas*> Sorted(std::vector<Canvas*> list) {
    SortInDrawOrder(list);
    return list;
}

}  // namespace

std::vector<Canvas*> Canvas::AllRootCanvasesInDrawOrder() {
    auto all = detail::Canvases().Live();
    std::erase_if(all, [](const Canvas* c) { return !c->isRootCanvas(); });
    return Sorted(std::move(all));
}

std::vector<Canvas*> Canvas::AllSortingCanvasesInDrawOrder() {
    auto all = detail::Canvases().Live();
    std::erase_if(all, [](const Canvas* c) { return !c->isSortingCanvas(); });
    return Sorted(std::move(all));
}

void Canvas::ForceUpdateCanvases() {
    static detail::FrameScratch<Canvas*> scratch;
    {
        // The inner scope gives the scratch list back before layout code runs.
        detail::FrameScratch<Canvas*>::Use use(scratch);
        std::vector<Canvas*>& roots = use.list();
        detail::Canvases().LiveInto(roots);
        std::erase_if(roots, [](const Canvas* c) { return !c->isRootCanvas(); });
        SortInDrawOrder(roots);
        for (auto* c : roots) c->FitToScreen();
    }
    // Layout comes after the fitting, so it works from the current canvas rectangles.
    detail::CheckLayoutGroups();
    LayoutRebuilder::RebuildPending();
}

}  // namespace Engine::UI
