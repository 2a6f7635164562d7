/*
 * Runs the life cycle of scene objects: creation, activation, transforms, scene loading, per-frame
 * callbacks and destruction. Attaching, enabling, re-parenting or toggling ends in
 * Component::RefreshLive, which fires the callbacks and puts live components on the scene
 * manager's phase lists. RunStarts and RunComponents then drive those components, while Destroy
 * only sets a flag and queues, leaving the teardown to FlushDestroyed. Callbacks may re-enter
 * nearly all of this, so state is set before a callback runs, lists are copied before they are
 * walked, and strong references are held across calls. World transforms are cached per node and
 * refilled on demand after Moved marks them stale.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "platform/Debug.h"
#include "platform/PlayerLoop.h"
#include "platform/SceneManager.h"

namespace Engine {
namespace {

// Atomic, so two threads constructing objects at once still get different ids; the first object
// gets 1.
std::atomic<int> g_nextInstanceId{1};

// Runs a user callback and logs whatever it throws, so the caller's remaining bookkeeping still
// happens. One failing OnDisable, for instance, does not stop the rest of a subtree from being
// switched off.
template <class F>
void Guard(F&& f) {
    try {
        f();
    } catch (...) {
        Debug::LogException(std::current_exception());
    }
}

}  // namespace

Object::Object() : instanceId_(g_nextInstanceId++) {}

// ---------------------------------------------------------------- Component

Transform& Component::transform() const {
    return gameObject().transform();
}
const std::string& Component::tag() const {
    return gameObject().tag();
}

// typeid gives the derived type because Component is polymorphic, but the spelling of the name
// depends on the platform. A component with no owner prints an empty object name.
std::string Component::ToString() const {
    return (owner_ ? owner_->name() : std::string()) + " (" + typeid(*this).name() + ")";
}

// On a component not attached yet only the flag changes; Attach later calls RefreshLive, which
// takes the flag into account.
void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (owner_ && !IsDestroyed()) RefreshLive(owner_->activeInHierarchy());
}

// Brings the callbacks in line with "enabled and active": Awake once, then OnEnable/OnDisable.
void Component::RefreshLive(bool objectActive) {
    // A queued, destroyed or ownerless component counts as inactive, so from here on it can be
    // switched off but never on again.
    if (IsDestroyed() || destroyQueued_ || !owner_) objectActive = false;
    if (!objectActive && !live_) return;
    // A callback may unload the scene holding us; stay valid until we return.
    auto keep = shared_from_this();
    auto& scenes = SceneManager::Instance();
    if (objectActive && !awoken_) {
        // Set before the call, so that an Awake which toggles its own component and re-enters here
        // does not run a second time. Awake depends only on the object being active: a disabled
        // component gets it too, but no OnEnable.
        awoken_ = true;
        Guard([&] { Awake(); });
        // Awake may have disabled, deactivated or destroyed us.
        objectActive = owner_->activeInHierarchy() && !IsDestroyed() && !destroyQueued_;
    }
    bool shouldLive = objectActive && enabled_ && awoken_;
    if (shouldLive == live_) return;
    // Recorded before the callbacks: if OnEnable disables the component, the nested call sees
    // live_ as true, runs the removal and OnDisable, and this outer call has nothing left to
    // correct.
    live_ = shouldLive;
    if (shouldLive) {
        scenes.AddLive(this);
        // Queued on each enable until Start has run, so a component toggled twice may be in the
        // queue twice; RunStarts drops the extra entry by looking at started_.
        if (!started_) scenes.QueueStart(std::static_pointer_cast<Component>(shared_from_this()));
        Guard([&] { OnEnable(); });
    } else {
        scenes.RemoveLive(this);
        Guard([&] { OnDisable(); });
    }
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(Key, std::string name) : transform_(std::make_unique<Transform>(*this)) {
    SetName(std::move(name));
}

// Children can outlive their parent when someone else holds a reference. Their raw parent_ pointer
// is cleared here so it cannot dangle, and their cached world values, which included this parent,
// are marked stale.
GameObject::~GameObject() {
    if (!transform_->children_.empty()) Transform::StructureChanged();
    for (auto& child : transform_->children_) {
        child->transform_->parent_ = nullptr;
        child->transform_->Moved();
    }
}

// The parent's child list, or the scene's root list, holds the owning reference, while the link
// back to the parent is a raw pointer. Throws when the parent is already destroyed.
std::shared_ptr<GameObject> GameObject::Create(std::string name, Transform* parent) {
    auto go = std::make_shared<GameObject>(Key{}, std::move(name));
    auto& scenes = SceneManager::Instance();
    if (parent) {
        GameObject& p = parent->gameObject();
        // A child of a dead object would be owned by nothing that the scenes can reach.
        if (p.IsDestroyed()) throw NullReferenceException("the parent object has been destroyed");
        go->transform_->parent_ = &p;
        go->transform_->Moved();
        parent->children_.push_back(go);
        go->scene_ = p.scene_;
        // Copied directly rather than through UpdateActiveInHierarchy: the new object has no
        // components or children yet, so there is nobody to call back.
        go->activeInHierarchy_ = p.activeInHierarchy_;
    } else {
        Scene& s = scenes.activeScene();
        s.roots_.push_back(go);
        go->scene_ = &s;
    }
    return go;
}

// A component belongs to one object for life: a null or already attached one throws. On an active
// object, Awake and, if enabled, OnEnable have run by the time this returns. The component is
// listed before that, so its Awake can already find it through GetComponent.
void GameObject::Attach(const std::shared_ptr<Component>& c) {
    if (!c || c->owner_) throw std::logic_error("component already attached");
    if (IsDestroyed()) throw NullReferenceException("cannot add a component to a destroyed object");
    c->owner_ = self();
    components_.push_back(c);
    uiRoles_ = -1;
    Transform::StructureChanged();
    c->RefreshLive(activeInHierarchy_);
}

// The cache is a short, so it can hold each value from 0 to 255 and still have -1 for unknown. It
// does not record which classify function filled it, so callers have to pass the same one every
// time.
unsigned char GameObject::uiRoles(unsigned char (*classify)(const Component&)) const {
    if (uiRoles_ < 0) {
        unsigned char roles = 0;
        for (const auto& c : components_)
            if (!c->IsDestroyed()) roles |= c->uiRoles(classify);
        uiRoles_ = roles;
    }
    return static_cast<unsigned char>(uiRoles_);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    UpdateActiveInHierarchy();
}

// Recomputes the effective state and passes a change down the tree. If the result is the same, the
// children cannot be affected either and the walk stops: switching on a child under an inactive
// parent changes activeSelf_ and nothing else.
void GameObject::UpdateActiveInHierarchy() {
    GameObject* p = transform_->parent_;
    // Being queued for destruction counts as inactive, which is how DestroyNow switches off a
    // whole subtree through this same path.
    bool now = activeSelf_ && (p ? p->activeInHierarchy_ : true) && !destroyQueued_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    auto keep = self();
    // A callback may toggle this object again; the nested pass settles everyone, so each step
    // here uses the state as it is now rather than as it was. The snapshots live in buffers
    // reused per nesting depth: pooled objects flip activity every frame and must not allocate.
    static std::vector<std::vector<std::shared_ptr<Object>>> buffers;
    // Counts the passes now running: the outermost uses buffer 0, a child's pass inside it buffer
    // 1, and so on. Both statics are shared by all objects without a lock, so activity must change
    // on one thread only.
    static size_t depth = 0;
    if (buffers.size() <= depth) buffers.resize(depth + 1);
    const size_t level = depth++;
    struct LevelGuard {
        size_t level;
        ~LevelGuard() {
            buffers[level].clear();  // keeps the capacity
            --depth;
        }
    } guard{level};
    // `buffers` may grow in a nested call, so always index through it.
    buffers[level].assign(components_.begin(), components_.end());
    // Components come first in the buffer and children after them. This count is the border that
    // tells the loop which static_cast is right for an index.
    const size_t componentCount = buffers[level].size();
    buffers[level].insert(buffers[level].end(), transform_->children_.begin(),
                          transform_->children_.end());
    for (size_t i = 0; i < buffers[level].size(); ++i) {
        Object* item = buffers[level][i].get();
        if (i < componentCount) {
            static_cast<Component*>(item)->RefreshLive(activeInHierarchy_);
        } else {
            static_cast<GameObject*>(item)->UpdateActiveInHierarchy();
        }
    }
}

// Updates the scene pointer of the whole subtree but not the root lists; callers move the root
// entry themselves.
void GameObject::SetScene(Scene* s) {
    scene_ = s;
    for (auto& child : transform_->children_) child->SetScene(s);
}

// Only flags and queues; callbacks and removal happen in FlushDestroyed. The flag also keeps a
// second Destroy in the same frame from queueing the object again.
void Destroy(const std::shared_ptr<Object>& object) {
    if (!object || object->IsDestroyed()) return;
    auto& scenes = SceneManager::Instance();
    if (auto go = std::dynamic_pointer_cast<GameObject>(object)) {
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
        scenes.QueueDestroy(go);
    } else if (auto c = std::dynamic_pointer_cast<Component>(object)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
        scenes.QueueDestroy(c);
    }
}

// Works on the root, so passing a child moves the entire tree it belongs to.
void DontDestroyOnLoad(GameObject& object) {
    Transform& root = object.transform().root();
    GameObject& go = root.gameObject();
    auto& scenes = SceneManager::Instance();
    Scene& target = scenes.dontDestroyOnLoadScene();
    if (go.scene_ == &target || go.IsDestroyed()) return;
    // The root list may hold the last owning reference, so one is kept here while the entry moves
    // between lists.
    auto keep = go.self();
    if (go.scene_) std::erase(go.scene_->roots_, keep);
    target.roots_.push_back(keep);
    go.SetScene(&target);
}

// ---------------------------------------------------------------- Transform

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // Row times column, with points as column vectors: a * b applies b first and then a. That is
    // why world matrices are built as parent * local.
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Scales first, then rotates, then translates. With scale (2, 1, 1), no rotation and t = (5, 0,
// 0), the point (1, 0, 0) goes to (7, 0, 0). The quaternion must have unit length, as nothing
// normalizes it here.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float rot[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
        {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
        {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
    };
    float sc[3] = {s.x, s.y, s.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = rot[i][j] * sc[j];
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan on a copy; a singular matrix (zero scale) yields identity.
    float a[4][8];
    // The left half is this matrix and the right half the identity. Row operations that turn the
    // left half into the identity turn the right half into the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m[i][j] : (j - 4 == i ? 1.0f : 0.0f);
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // The largest entry left in the column was chosen as pivot; if even that is close to zero,
        // the matrix cannot be inverted.
        if (std::fabs(a[pivot][c]) < 1e-12f) return Matrix4x4{};
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        // Copied out because the loop overwrites a[c][c] itself; dividing by the element in place
        // would use 1 after that column.
        float d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            float f = a[r][c];
            if (f == 0) continue;
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a[i][j + 4];
    return out;
}

// Includes the translation column, as for a position; MultiplyVector leaves it out, as for a
// direction or an offset.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Transform* Transform::parent() const {
    return parent_ ? &parent_->transform() : nullptr;
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("Transform child out of bounds");
    return children_[static_cast<size_t>(index)]->transform();
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = &t->parent_->transform();
    return *t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == &other) return true;
    }
    return false;
}

// Roots are numbered by their place in the scene's root list. The result is 0 both for the first
// sibling and for an object in no list.
int Transform::GetSiblingIndex() const {
    const std::vector<std::shared_ptr<GameObject>>* list = nullptr;
    if (parent_) {
        list = &parent_->transform_->children_;
    } else if (owner_->scene()) {
        list = &owner_->scene()->roots_;
    }
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == owner_) return static_cast<int>(i);
    return 0;
}

// The index is clamped after the object has been taken out. With A, B, C, moving A to 5 leaves two
// entries, clamps to 2 and gives B, C, A.
void Transform::SetSiblingIndex(int index) {
    std::vector<std::shared_ptr<GameObject>>* list = nullptr;
    if (parent_) {
        list = &parent_->transform_->children_;
    } else if (owner_->scene()) {
        list = &owner_->scene()->roots_;
    }
    if (!list || list->empty()) return;
    auto it =
        std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == owner_; });
    if (it == list->end()) return;
    // Erasing the entry could drop the last reference to this object, so one is held until it is
    // back in the list.
    auto keep = *it;
    list->erase(it);
    int clamped = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + clamped, keep);
}

void Transform::SetAsLastSibling() {
    // Any index past the end is clamped to the end, so a very large one is enough.
    SetSiblingIndex(1 << 30);
}

// Both ends must be alive, and the new parent may not be this transform or lie below it, since the
// loop would make every upward walk endless. With worldPositionStays false the local values are
// kept, so the object jumps along with its new parent.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* target = newParent ? &newParent->gameObject() : nullptr;
    if (owner_->IsDestroyed() || (target && target->IsDestroyed()))
        throw NullReferenceException("cannot re-parent a destroyed object");
    if (target == parent_) return;
    for (Transform* t = newParent; t; t = t->parent())
        if (t == this) throw std::invalid_argument("cannot parent an object under its own child");

    // Read before the links change, because these getters go through the current parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    auto keep = owner_->self();
    if (parent_) {
        std::erase(parent_->transform_->children_, keep);
    } else if (owner_->scene()) {
        std::erase(owner_->scene()->roots_, keep);
    }
    parent_ = target;
    StructureChanged();
    Moved();
    if (target) {
        target->transform_->children_.push_back(keep);
        owner_->SetScene(target->scene());
    } else {
        Scene& s = SceneManager::Instance().activeScene();
        // An object taken out to the root level stays in its own scene; the active scene is used
        // only if it had none.
        Scene* home = owner_->scene() ? owner_->scene() : &s;
        home->roots_.push_back(keep);
        owner_->SetScene(home);
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // World scale 6 under a parent of scale 2 needs local scale 3. For a parent scale near
        // zero the world value is taken as it is, to avoid dividing by zero.
        auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
    }
    // Done last, so callbacks set off by the new parent's activity see the final parent, scene and
    // position.
    owner_->UpdateActiveInHierarchy();
}

// Walks down one name per step and follows the first living child that matches, active or not.
// Empty parts are skipped, so "a//b" equals "a/b", and an empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (auto& child : current->children_) {
            if (!child->IsDestroyed() && child->name() == part) {
                next = &child->transform();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

// Stopping at a fully stale node is correct because each getter fills the parent's cache before
// its own: if a descendant held anything fresh, this node would too. Moving an object many times
// between reads therefore walks its subtree once. A new cached value has to keep this rule.
void Transform::Moved() {
    if (stale_ == kAllStale) return;
    stale_ = kAllStale;
    for (auto& child : children_) child->transform_->Moved();
}

// Recurses up only as far as the first fresh ancestor. With a parent at x = 10 and scale 2, a
// child at local x = 3 ends up at world x = 16.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (stale_ & kMatrixStale) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->transform().localToWorldMatrix() * local : local;
        stale_ &= ~kMatrixStale;
    }
    return world_;
}

// Has its own stale bit, so the costly inversion is paid only by transforms that are asked for it.
const Matrix4x4& Transform::worldToLocalMatrix() const {
    if (stale_ & kInverseStale) {
        worldInverse_ = localToWorldMatrix().Inverse();
        stale_ &= ~kInverseStale;
    }
    return worldInverse_;
}

Vector3 Transform::position() const {
    return parent_ ? parent_->transform().TransformPoint(localPosition_) : localPosition_;
}

// Converts into the parent's space first: under a parent at x = 10 with scale 2, world x = 16 is
// stored as local x = 3.
void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(parent_ ? parent_->transform().InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    if (stale_ & kRotationStale) {
        worldRotation_ =
            parent_ ? parent_->transform().rotation() * localRotation_ : localRotation_;
        stale_ &= ~kRotationStale;
    }
    return worldRotation_;
}

// World rotation is parent * local, so the local one is the parent's inverse * q; the order
// matters, as quaternions do not commute.
void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(parent_ ? parent_->transform().rotation().Inverse() * q : q);
}

Vector3 Transform::lossyScale() const {
    if (stale_ & kScaleStale) {
        // The parent's cache is filled first, so that no cache stays fresh below a stale one;
        // this one is multiplied out along the chain, in the order it always was.
        if (parent_) parent_->transform().lossyScale();
        // A plain product per axis that ignores rotation, so it is only approximate when a rotated
        // child sits under an unevenly scaled parent.
        Vector3 s = localScale_;
        for (GameObject* p = parent_; p; p = p->transform().parent_)
            s = Vector3::Scale(s, p->transform().localScale_);
        worldScale_ = s;
        stale_ &= ~kScaleStale;
    }
    return worldScale_;
}

// ---------------------------------------------------------------- SceneManager

SceneManager::SceneManager() {
    // Scenes are held by unique_ptr, so raw pointers such as active_ and persistent_ stay valid
    // when the vector grows.
    scenes_.push_back(std::make_unique<Scene>("SampleScene", nextHandle_++));
    active_ = scenes_.back().get();
    scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", nextHandle_++));
    persistent_ = scenes_.back().get();
}

SceneManager::~SceneManager() {
    // The Runtime has already destroyed everything with its callbacks. Whatever is left (an
    // endless chain of OnDestroy spawns) is only marked gone: no callback may run while the
    // engine is half torn down.
    std::function<void(GameObject&)> release = [&](GameObject& go) {
        for (auto& c : go.components_) {
            c->live_ = false;
            c->destroyCts_.Cancel();
            c->MarkDestroyed();
        }
        go.MarkDestroyed();
        go.scene_ = nullptr;
        for (auto& k : go.transform_->children_) release(*k);
        go.components_.clear();  // components hold their object: break the cycle
        go.uiRoles_ = -1;
    };
    for (auto& s : scenes_)
        for (auto& r : s->roots_) release(*r);
}

// Names need not be unique; the scene added earliest wins.
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (auto& s : scenes_)
        if (s->name() == name) return s.get();
    return nullptr;
}

bool SceneManager::HasObjects() const {
    for (auto& s : scenes_)
        if (!s->roots_.empty()) return true;
    return !destroyQueue_.empty();
}

// Single unloads every scene but the persistent one and leaves the new one active; Additive gives
// the active role back to the previous scene if it still exists. If populate throws, the error is
// logged and the scene stays with what was built so far.
Scene& SceneManager::LoadScene(const std::string& name, LoadSceneMode mode,
                               const std::function<void(Scene&)>& populate) {
    scenes_.push_back(std::make_unique<Scene>(name, nextHandle_++));
    Scene* scene = scenes_.back().get();
    Scene* previous = active_;
    active_ = scene;  // objects made from here on (OnDestroy spawns, populate) land in it
    if (mode == LoadSceneMode::Single) {
        // Collected first, because UnloadScene erases from scenes_ and would invalidate a loop
        // over it.
        std::vector<Scene*> old;
        for (auto& s : scenes_)
            if (s.get() != persistent_ && s.get() != scene) old.push_back(s.get());
        for (Scene* s : old) UnloadScene(*s);
        previous = nullptr;
    }
    // An unload handler may have unloaded the new scene too.
    if (!Owns(scene)) throw std::logic_error("the scene was unloaded while loading");
    if (populate) {
        try {
            populate(*scene);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    if (mode == LoadSceneMode::Additive && previous && Owns(previous)) active_ = previous;
    sceneLoaded.Invoke(*scene, mode);
    return *scene;
}

void SceneManager::DestroyRoots(Scene& scene) {
    // OnDestroy may create objects in this scene; destroy until it stays empty.
    for (int round = 0; round < 64 && !scene.roots_.empty(); ++round) {
        // A copy, since DestroyNow erases each root from the scene's list. The limit of 64 rounds
        // can leave objects behind, which the caller has to deal with.
        auto roots = scene.roots_;
        for (auto& r : roots) DestroyNow(r);
    }
}

void SceneManager::UnloadScene(Scene& scene) {
    if (&scene == persistent_) return;
    auto it =
        std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == &scene; });
    if (it == scenes_.end()) return;
    if (active_ == &scene) {
        // Pick the next active scene first, so objects created during the unload go there.
        active_ = nullptr;
        // No break, so the scene added last wins: with A and B added in that order and C being
        // unloaded, B becomes active.
        for (auto& s : scenes_)
            if (s.get() != persistent_ && s.get() != &scene) active_ = s.get();
        if (!active_) {
            scenes_.push_back(std::make_unique<Scene>("Untitled", nextHandle_++));
            active_ = scenes_.back().get();
        }
    }
    scene.loaded_ = false;
    DestroyRoots(scene);
    // Stragglers of an endless spawn chain move to the active scene rather than dangle.
    for (auto& r : scene.roots_) {
        r->SetScene(active_);
        active_->roots_.push_back(r);
    }
    scene.roots_.clear();
    // Searched again because callbacks during the teardown may have loaded or unloaded scenes,
    // which invalidates the earlier iterator.
    it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == &scene; });
    // Taken out of the list but kept alive to the end of the function, so sceneUnloaded listeners
    // can still read it.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    sceneUnloaded.Invoke(*owned);
}

int SceneManager::PhaseOf(PlayerLoopTiming timing) {
    switch (timing) {
        case PlayerLoopTiming::FixedUpdate:
            return 0;
        case PlayerLoopTiming::Update:
            return 1;
        case PlayerLoopTiming::LateUpdate:
            return 2;
        default:
            return -1;
    }
}

// Remembers the slot in each phase list so that removal needs no search. A skipPhases_ of 5 (bits
// 0 and 2) puts the component in the Update list only.
void SceneManager::AddLive(Component* c) {
    ++liveCount_;
    for (int p = 0; p < kPhases; ++p) {
        if (c->skipPhases_ & (1u << p)) continue;  // its type does nothing in this phase
        c->phaseIndex_[p] = static_cast<int>(phases_[p].items.size());
        phases_[p].items.push_back(c);
    }
}

// Empties the slot instead of erasing it: erasing would shift the later entries, breaking their
// stored indices and any pass running over the list. The check on the slot makes a phase the
// component is not in a harmless case.
void SceneManager::DropFromPhase(Component* c, int p) {
    auto& list = phases_[p];
    const int i = c->phaseIndex_[p];
    if (i >= 0 && i < static_cast<int>(list.items.size()) &&
        list.items[static_cast<size_t>(i)] == c) {
        list.items[static_cast<size_t>(i)] = nullptr;
        list.dirty = true;
    }
    c->phaseIndex_[p] = -1;
}

void SceneManager::RemoveLive(Component* c) {
    --liveCount_;
    // Compacted lazily, before the next pass: pools toggle many objects per frame.
    for (int p = 0; p < kPhases; ++p) DropFromPhase(c, p);
}

// Closes the gaps in order and corrects the stored indices: A, empty, B becomes A, B, and B's
// index goes from 2 to 1. It moves entries, so it may run only while no pass is iterating.
void SceneManager::Compact() {
    for (int p = 0; p < kPhases; ++p) {
        auto& list = phases_[p];
        if (!list.dirty) continue;
        size_t w = 0;
        for (size_t r = 0; r < list.items.size(); ++r) {
            if (Component* c = list.items[r]) {
                c->phaseIndex_[p] = static_cast<int>(w);
                list.items[w++] = c;
            }
        }
        list.items.resize(w);
        list.dirty = false;
    }
}

int SceneManager::liveComponentCount() const {
    return liveCount_;
}

void SceneManager::RunStarts() {
    while (!startQueue_.empty()) {
        // Taken out of the member because a Start may enable further components; those land in the
        // fresh queue and are handled by the next turn of the outer loop, in this same call.
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        for (auto& w : batch) {
            auto c = w.lock();
            // An entry that is not live is dropped for good; RefreshLive queues the component
            // again when it is next enabled.
            if (!c || c->started_ || !c->live_) continue;
            // Set before the call, so a Start that throws is not tried again.
            c->started_ = true;
            Guard([&] { c->Start(); });
        }
    }
}

void SceneManager::RunComponents(PlayerLoopTiming timing) {
    const int p = PhaseOf(timing);
    if (p < 0) return;
    if (iterating_ == 0) Compact();
    ++iterating_;
    auto& items = phases_[p].items;
    const unsigned bit = 1u << p;
    // Components enabled during the pass are appended past n and wait for the next one. Access is
    // by index because such an append may reallocate the list.
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c) continue;
        // Start runs before the first Update; a component enabled mid-frame waits for it.
        if (!c->started_) continue;
        // The callback may unload the scene that owns it (LoadScene from Update): a component
        // destroyed during the pass is retired, not freed, until the pass ends.
        try {
            switch (timing) {
                case PlayerLoopTiming::FixedUpdate:
                    c->FixedUpdate();
                    break;
                case PlayerLoopTiming::Update:
                    c->Update();
                    break;
                default:
                    c->LateUpdate();
                    break;
            }
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
        // The type keeps Component's empty default for this phase: never visit it again.
        if ((c->skipPhases_ & bit) && items[i] == c) DropFromPhase(c, p);
    }
    --iterating_;
    // A callback may start a nested pass, so only the outermost one may move entries and let go of
    // retired components.
    if (iterating_ == 0) {
        Compact();
        if (!retired_.empty()) {
            auto retired = std::move(retired_);
            retired_.clear();
        }
    }
}

// The order is OnDisable, OnDestroy, cancellation, then the destroyed mark, so both callbacks
// still see a valid component. OnDestroy is skipped if Awake never ran.
void SceneManager::DestroyNow(const std::shared_ptr<Component>& c) {
    if (c->IsDestroyed()) return;
    // A running pass holds raw pointers; this reference keeps the component valid until the
    // outermost pass ends.
    if (iterating_ > 0) retired_.push_back(c);
    c->destroyQueued_ = true;
    if (c->live_) c->RefreshLive(false);
    if (c->awoken_) Guard([&] { c->OnDestroy(); });
    c->destroyCts_.Cancel();
    c->MarkDestroyed();
    Transform::StructureChanged();
    if (c->owner_) {
        std::erase(c->owner_->components_, c);
        c->owner_->uiRoles_ = -1;
    }
}

// Takes down the object's own components, then its children, and marks the object destroyed only
// after their callbacks, so these can still use it.
void SceneManager::DestroyNow(const std::shared_ptr<GameObject>& go) {
    if (go->IsDestroyed()) return;
    go->destroyQueued_ = true;
    // OnDisable runs for the whole subtree before any OnDestroy.
    go->UpdateActiveInHierarchy();
    // A copy, as each DestroyNow erases its component from the object's list.
    auto comps = go->components_;
    for (auto& c : comps) DestroyNow(c);
    // OnDestroy may add children or components; they go down with the object.
    for (int round = 0; round < 64 && !go->transform_->children_.empty(); ++round) {
        auto kids = go->transform_->children_;
        for (auto& k : kids) DestroyNow(k);
    }
    // Catches components attached by a callback during the teardown. The object is already
    // inactive, so they never got Awake and go without an OnDestroy.
    for (auto& c : std::vector(go->components_))
        if (!c->IsDestroyed()) DestroyNow(c);
    go->MarkDestroyed();
    if (GameObject* p = go->transform_->parent_) {
        std::erase(p->transform_->children_, go);
        go->transform_->parent_ = nullptr;
        Transform::StructureChanged();
    } else if (go->scene_) {
        std::erase(go->scene_->roots_, go);
    }
    // Components hold their object and the object holds them, so a component left here would keep
    // both alive.
    go->components_.clear();
    go->uiRoles_ = -1;
    go->scene_ = nullptr;
}

// Callbacks may queue more objects, and these go in the same call. An entry already destroyed
// along with its parent is skipped by DestroyNow.
void SceneManager::FlushDestroyed() {
    while (!destroyQueue_.empty()) {
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& o : batch) {
            if (auto go = std::dynamic_pointer_cast<GameObject>(o)) {
                DestroyNow(go);
            } else if (auto c = std::dynamic_pointer_cast<Component>(o)) {
                DestroyNow(c);
            }
        }
    }
}

void SceneManager::DestroyAll() {
    for (int round = 0; round < 16; ++round) {
        FlushDestroyed();
        // Callbacks may load or unload scenes, so the loop runs over copied pointers and checks
        // each with Owns before using it. The persistent scene is emptied too.
        std::vector<Scene*> all;
        for (auto& s : scenes_) all.push_back(s.get());
        for (Scene* s : all)
            if (Owns(s)) DestroyRoots(*s);
        FlushDestroyed();
        if (!HasObjects()) break;
    }
    startQueue_.clear();
}

// Compares addresses without following the pointer, so it can be asked about a scene that has
// already been freed.
bool SceneManager::Owns(const Scene* scene) const {
    for (auto& s : scenes_)
        if (s.get() == scene) return true;
    return false;
}

}  // namespace Engine
