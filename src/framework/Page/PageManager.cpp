/*
 * Opens, stacks, caches and closes pages, and keeps one canvas per layer below a root object that
 * outlives scene loads. An open tries the cache first and a template second; both end in
 * CreatePage, as do the pages AdoptScenePages finds in a loaded scene. A close ends in ClosePage,
 * which takes the page off the open lists before its hooks run, then parks or destroys it. _pages,
 * _popupStack and _cache hold references that turn null when a page is destroyed, so readers test
 * them. Initialize has to come first, because new canvases need the settings it loads.
 */
#include "framework/Page/PageManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Res/ResManagerBase.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Template.h"
#include "platform/TextFormat.h"
#include "platform/Transform.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/InputModule.h"
#include "platform/UI/RectTransform.h"

namespace OFramework::Page {

using Engine::GameObject;
using Engine::Ref;

namespace {

using PageList = std::vector<Ref<PageBase>>;

bool Same(const Ref<PageBase>& entry, const Ref<PageBase>& page) {
    return entry == page;
}

// Entries whose page is gone are swept out along the way. Passing an empty reference removes just
// those, which ClosePage makes use of.
void RemoveFrom(PageList& list, const Ref<PageBase>& page) {
    std::erase_if(list, [&](const Ref<PageBase>& e) { return !e || Same(e, page); });
}

template <class Map>
void RemoveFromAll(Map& map, const Ref<PageBase>& page) {
    // Every name is searched, not only the page's present one, so a page renamed while open leaves
    // no entry behind. Names whose list runs empty are erased, and the iterator continues from
    // what erase returns.
    for (auto it = map.begin(); it != map.end();) {
        RemoveFrom(it->second, page);
        it = it->second.empty() ? map.erase(it) : std::next(it);
    }
}

/// Compiles nothing that refers to objects or assets: only the page's plain flags are read.
class FlagsOnlyContext final : public Engine::TemplateCompileContext {
public:
    int FindObject(std::string_view, std::string& error) override {
        error = "not available";
        return -1;
    }
    bool FindComponent(std::string_view, const std::string*, bool (*)(const Engine::Component&),
                       int&, int&, std::string& error) override {
        error = "not available";
        return false;
    }
    std::shared_ptr<Engine::Object> LoadAsset(std::string_view, std::type_index,
                                              bool (*)(const Engine::Object&),
                                              std::string& error) override {
        error = "not available";
        return nullptr;
    }
    std::shared_ptr<Engine::Sprite> LoadAtlasSprite(std::string_view, std::string_view,
                                                    std::string& error) override {
        error = "not available";
        return nullptr;
    }
};

/// A detached page of the template's page type carrying the flags the template writes, so the
/// open can choose its canvas and apply the singleton rule before anything is instantiated.
std::shared_ptr<PageBase> TemplatePageFlags(const Engine::TemplateComponent& component) {
    // The page made here has no object in a scene and serves only to be asked for its flags. If
    // the registered type does not yield a PageBase, a plain one with the default flags stands in.
    auto page = std::dynamic_pointer_cast<PageBase>(component.type->Create());
    if (!page) page = std::make_shared<PageBase>();
    if (!component.fields.is_object()) return page;
    FlagsOnlyContext context;
    for (const char* name : {"_isPopup", "_isStackPopup", "_isSingleton", "_uiLayer"}) {
        auto it = component.fields.find(name);
        const Engine::FieldInfo* field = component.type->FindField(name);
        if (it == component.fields.end() || !field) continue;
        Engine::FieldSetter setter;
        std::string error;
        // A field that cannot be compiled is skipped and keeps the type's default, so it does not
        // stop the page from opening.
        if (!field->compile(*it, context, setter, error) || !setter) continue;
        setter(*page, Engine::TemplateInstanceContext{});
    }
    return page;
}

/// The first active object of that name in the active scene or the one kept across loads.
std::shared_ptr<GameObject> FindActiveObject(std::string_view name) {
    auto& scenes = Engine::SceneManager::Instance();
    std::vector<std::shared_ptr<GameObject>> stack;
    for (Engine::Scene* scene : {&scenes.activeScene(), &scenes.dontDestroyOnLoadScene()}) {
        auto roots = scene->GetRootGameObjects();
        // Roots and children are pushed in reverse so that they pop in their natural order. With
        // roots A and B, B is pushed first, then A, and A's whole subtree is searched before B.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            auto go = std::move(stack.back());
            stack.pop_back();
            // An inactive object is dropped together with everything below it, so a canvas that
            // has been switched off is not found by name.
            if (!go || go->IsDestroyed() || !go->activeInHierarchy()) continue;
            if (go->name() == name) return go;
            const auto& children = go->transform().children();
            for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
        }
    }
    return nullptr;
}

/// Pages nested below `root` whose objects are active up to `root` (root's own pages excluded).
void CollectNestedPages(const GameObject& root, std::vector<std::shared_ptr<PageBase>>& out) {
    for (const auto& child : root.transform().children()) {
        // Testing activeSelf is enough, because the recursion only goes down through active
        // children. The state of the root itself is not looked at, so a paused popup still yields
        // its nested pages when it is closed.
        if (!child || child->IsDestroyed() || !child->activeSelf()) continue;
        for (auto& page : child->GetComponents<PageBase>()) out.push_back(page);
        CollectNestedPages(*child, out);
    }
}

}  // namespace

// Keeps "a parent was asked for" apart from the parent itself. If the parent is destroyed while a
// template loads, Get throws, and the page does not quietly open as a top-level one.
struct PageManager::Parent {
    bool has = false;
    Ref<GameObject> object;

    explicit Parent(Engine::Transform* transform) {
        if (!transform) return;
        has = true;
        object = transform->gameObject().self();
    }
    /// The parent's transform; throws when the parent is gone.
    Engine::Transform& Get() const {
        auto go = object.Get();
        if (!go) throw Engine::NullReferenceException("the page parent is destroyed");
        return go->transform();  // owned by its scene; valid for this call
    }
};

PageManager::PageManager() {
    RegisterPageComponents();
}

PageManager::~PageManager() {
    Unsubscribe();
    // Without a running engine there are no objects left to destroy.
    if (!Engine::Runtime::TryCurrent()) return;
    if (auto root = _uiRoot.Get()) {
        // Out of reach of a later manager's canvas lookup while the destruction is pending.
        root->SetActive(false);
        Engine::Destroy(std::static_pointer_cast<Engine::Object>(root));
    }
}

void PageManager::Unsubscribe() {
    // The registered handlers own the marker behind _sceneHandlersAlive. Once the scene manager
    // and its handlers are gone the marker expires, and the raw _sceneManager pointer is not
    // followed.
    if (_sceneManager && !_sceneHandlersAlive.expired()) {
        _sceneManager->sceneLoaded.Remove(_sceneLoadedId);
        _sceneManager->sceneUnloaded.Remove(_sceneUnloadedId);
    }
    _sceneManager = nullptr;
    _sceneHandlersAlive.reset();
}

void PageManager::Initialize() {
    _settings = Orrin::GetSettings<PageSettings>();
    if (!_settings) throw std::runtime_error("Not Init");

    // The root exists before the canvases so that GetCanvas can put each of them below it, and
    // they survive scene loads with it.
    auto root = GameObject::Create("UIRoot");
    Engine::DontDestroyOnLoad(*root);
    _uiRoot = root;

    std::vector<std::shared_ptr<Engine::UI::Canvas>> canvases;
    // The canvases come before the camera, so GetCanvas has no camera to assign yet when this is
    // the first call; the loop further down sets it on all of them.
    for (E_PageLayer layer : kPageLayers) canvases.push_back(GetCanvas(layer));

    auto cameraObject = GameObject::Create("UICamera", &root->transform());
    cameraObject->AddComponent<Engine::AudioListener>();
    auto camera = cameraObject->AddComponent<Engine::Camera>();
    camera->SetClearFlags(_settings->cameraClearFlags);
    camera->SetDepth(static_cast<float>(_settings->cameraDepth));
    camera->SetOrthographic(_settings->orthographic);
    if (_settings->orthographic) camera->SetOrthographicSize(_settings->viewSize);
    // The culling mask and the object layer go together: with this setting on, canvases and opened
    // pages are put on uiLayer too, so the mask has to include that layer for them to be drawn.
    if (_settings->isUICameraTargetLayerMask) {
        camera->SetCullingMask(_settings->cameraCullingMask);
        cameraObject->SetLayer(_settings->uiLayer);
    }
    cameraObject->transform().SetLocalPosition(Engine::Vector3(0, 0, -100));
    _uiCamera = camera;
    for (auto& canvas : canvases) canvas->SetWorldCamera(camera.get());

    // Drops handlers from an earlier Initialize, so a second call does not handle each scene event
    // twice.
    Unsubscribe();
    auto& scenes = Engine::SceneManager::Instance();
    auto handlersAlive = std::make_shared<char>(0);
    // The handlers capture a raw this, so they test this marker first and do nothing once the
    // manager is gone.
    std::weak_ptr<char> life = _life;
    _sceneManager = &scenes;
    _sceneHandlersAlive = handlersAlive;
    _sceneLoadedId = scenes.sceneLoaded.Add(
        [this, life, handlersAlive](Engine::Scene& scene, Engine::LoadSceneMode) {
            if (!life.expired()) OnSceneLoaded(scene);
        });
    _sceneUnloadedId = scenes.sceneUnloaded.Add([this, life, handlersAlive](Engine::Scene&) {
        if (!life.expired()) OnSceneUnloaded();
    });
    // The scene that is already there was loaded before the manager could hear of it.
    OnSceneLoaded(scenes.activeScene());
}

// ---------------------------------------------------------------- canvases

std::shared_ptr<Engine::UI::Canvas> PageManager::GetCanvas(E_PageLayer uiLayer) {
    // A canvas destroyed in the meantime gives null here and is looked up or built again.
    if (auto known = _canvas[uiLayer].Get()) return known;
    std::shared_ptr<Engine::UI::Canvas> canvas;
    const std::string name = "Canvas_" + std::string(PageLayerName(uiLayer));
    // A scene can supply its own canvas under the layer's name; it is then moved below the UI
    // root. An object of that name without a Canvas component is passed over and a new canvas is
    // created.
    if (auto existing = FindActiveObject(name))
        canvas = existing->GetComponent<Engine::UI::Canvas>();
    if (!canvas) canvas = CreateCanvas(uiLayer);
    _canvas[uiLayer] = canvas;
    if (auto root = _uiRoot.Get()) {
        if (canvas->transform().parent() != &root->transform())
            canvas->transform().SetParent(&root->transform(), false);
        // Switching off the canvas hides the parked pages while their own active flags stay on, so
        // they show again as soon as they are moved to a visible canvas.
        if (uiLayer == E_PageLayer::Hidden) canvas->gameObject().SetActive(false);
        if (_settings && _settings->isUICameraTargetLayerMask)
            canvas->gameObject().SetLayer(_settings->uiLayer);
    }
    if (auto camera = _uiCamera.Get()) canvas->SetWorldCamera(camera.get());
    return canvas;
}

std::shared_ptr<Engine::UI::Canvas> PageManager::CreateCanvas(E_PageLayer layer) {
    if (!_settings) throw std::runtime_error("Not Init");
    auto root = _uiRoot.Get();
    auto go = GameObject::Create("Canvas_" + std::string(PageLayerName(layer)),
                                 root ? &root->transform() : nullptr);
    Engine::RectTransform::Ensure(*go);
    auto canvas = go->AddComponent<Engine::UI::Canvas>();
    canvas->SetRenderMode(Engine::UI::RenderMode::ScreenSpaceCamera);
    canvas->SetPixelPerfect(false);
    // With an orderSpace of 100, Default gets 0, Window 100, Popup 200, Top 300 and Hidden 400.
    // The gaps leave room for sorting orders between two layers.
    canvas->SetSortingOrder(_settings->orderSpace * static_cast<int>(layer));
    auto scaler = go->AddComponent<Engine::UI::CanvasScaler>();
    scaler->SetUiScaleMode(Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(_settings->targetScreenSize);
    scaler->SetScreenMatchMode(Engine::UI::CanvasScaler::ScreenMatchMode::Expand);
    go->AddComponent<Engine::UI::GraphicRaycaster>();
    return canvas;
}

std::shared_ptr<Engine::EventSystems::EventSystem> PageManager::UIEventSystem() const {
    return _uiEventSystem.Get();
}

std::shared_ptr<Engine::Camera> PageManager::UICamera() const {
    return _uiCamera.Get();
}

std::shared_ptr<GameObject> PageManager::UIRoot() const {
    return _uiRoot.Get();
}

// Goes through the whole subtree, inactive children included. It needs _settings, which the caller
// tests beforehand.
void PageManager::ApplyUILayer(GameObject& root) const {
    root.SetLayer(_settings->uiLayer);
    for (const auto& child : root.transform().children())
        if (child) ApplyUILayer(*child);
}

// ---------------------------------------------------------------- opening

Engine::Task<PageManager::PagePtr> PageManager::OpenChildPageAsync(std::string pagePath,
                                                                   Engine::Transform* pageParent,
                                                                   Objects objects) {
    // Wrapped before the wait, because the raw transform pointer may no longer be valid when the
    // load is done.
    const Parent parent(pageParent);
    if (auto cached = OpenFromCache(pagePath, parent, objects)) co_return cached;
    auto* res = Res::ResManagerBase::Instance();
    if (!res) throw Engine::NullReferenceException("OFramework.Res.AAResManager is not created");
    std::weak_ptr<char> life = _life;
    auto load = res->LoadAsync<Engine::Prefab>(pagePath);
    std::shared_ptr<Engine::Prefab> pageTemplate = co_await load;
    // The manager may have been destroyed during the load. From here on its members are needed, so
    // the open ends with a null page, which callers have to expect.
    if (life.expired()) co_return nullptr;
    if (!pageTemplate)
        throw std::runtime_error(
            Engine::Format("Page template \"{0}\" could not be loaded", pagePath));
    co_return OpenFromTemplate(pageTemplate, pagePath, parent, objects);
}

void PageManager::OpenPageAsyncForget(std::string pagePath, Objects objects) {
    OpenChildPageAsync(std::move(pagePath), nullptr, std::move(objects)).Forget();
}

void PageManager::OpeChildPageAsyncForget(std::string pagePath, Engine::Transform* pageParent,
                                          Objects objects) {
    OpenChildPageAsync(std::move(pagePath), pageParent, std::move(objects)).Forget();
}

PageManager::PagePtr PageManager::OpenChildPageSync(const std::string& pagePath,
                                                    Engine::Transform* pageParent,
                                                    const Objects& objects) {
    const Parent parent(pageParent);
    if (auto cached = OpenFromCache(pagePath, parent, objects)) return cached;
    auto* res = Res::ResManagerBase::Instance();
    if (!res) throw Engine::NullReferenceException("OFramework.Res.AAResManager is not created");
    auto pageTemplate = res->LoadSync<Engine::Prefab>(pagePath);
    if (!pageTemplate)
        throw std::runtime_error(
            Engine::Format("Page template \"{0}\" could not be loaded", pagePath));
    return OpenFromTemplate(pageTemplate, pagePath, parent, objects);
}

PageManager::PagePtr PageManager::OpenChildPageSync(
    const std::shared_ptr<Engine::Prefab>& pageTemplate, Engine::Transform* pageParent,
    const Objects& objects) {
    if (!pageTemplate) throw std::invalid_argument("The page template is null");
    const Parent parent(pageParent);
    // The template's name takes the role of the path. A page opened by path shares cache and
    // singleton handling with this overload only if that path equals the template's name.
    const std::string name = pageTemplate->name();
    if (auto cached = OpenFromCache(name, parent, objects)) return cached;
    return OpenFromTemplate(pageTemplate, name, parent, objects);
}

PageManager::PagePtr PageManager::OpenFromCache(const std::string& name, const Parent& parent,
                                                const Objects& objects) {
    auto it = _cache.find(name);
    if (it == _cache.end()) return nullptr;
    PagePtr page;
    auto& list = it->second;
    // Takes the page that was parked first and discards entries whose page has been destroyed
    // since.
    while (!page && !list.empty()) {
        page = list.front().Get();
        list.erase(list.begin());
    }
    // Done before CloseAllNamed, which can park a page under this same name and so change the
    // cache. Neither the iterator nor the list is used after this line.
    if (list.empty()) _cache.erase(it);
    if (!page) return nullptr;
    // Suppose A is cached and B is open under this name. A has already left the cache, so B is
    // closed, and parked if it is a cached page, and then A opens. Pages opened under a parent
    // skip the singleton rule.
    if (!parent.has && page->isSingleton()) CloseAllNamed(name);
    Engine::Transform& under = parent.has ? parent.Get() : GetCanvas(page->UILayer())->transform();
    page->transform().SetParent(&under, true);
    CreatePage(*page, parent.has, objects);
    return page;
}

PageManager::PagePtr PageManager::OpenFromTemplate(
    const std::shared_ptr<Engine::Prefab>& pageTemplate, const std::string& name,
    const Parent& parent, const Objects& objects) {
    const Engine::TemplateComponent* component = pageTemplate->FindRootComponent<PageBase>();
    // A template without a page component on its root gives null rather than an exception, unlike
    // one that fails to load.
    if (!component) return nullptr;
    const auto flags = TemplatePageFlags(*component);
    if (!parent.has && flags->isSingleton()) CloseAllNamed(name);
    Engine::Transform& under = parent.has ? parent.Get() : GetCanvas(flags->UILayer())->transform();
    auto go = pageTemplate->Instantiate(&under, false);
    if (!go)
        throw std::runtime_error(Engine::Format("Page \"{0}\" could not be instantiated", name));
    // CreatePage files the page under its object's name, so the name has to be set first. Later
    // lookups, the cache and the release of the template use the same name.
    go->SetName(name);
    if (_settings && _settings->isUICameraTargetLayerMask) ApplyUILayer(*go);
    if (pageTemplate->root().active) go->SetActive(true);
    auto page = go->GetComponent<PageBase>();
    if (!page) return nullptr;
    CreatePage(*page, parent.has, objects);
    return page;
}

void PageManager::CreatePage(PageBase& page, bool hasParent, const Objects& objects) {
    const Ref<PageBase> ref(page.self<PageBase>());
    bool pushed = false;
    // A page opened under a parent is neither listed nor stacked, so FindPage does not see it. It
    // is closed along with the page that contains it.
    if (!hasParent) {
        auto& list = _pages[page.PageName()];
        if (std::none_of(list.begin(), list.end(), [&](const auto& e) { return Same(e, ref); }))
            list.push_back(ref);
        if (page.isStackPopup()) {
            // Removing the page first moves it to the top if it was already on the stack. It also
            // sweeps out destroyed entries, so the one below the top is a real popup.
            RemoveFrom(_popupStack, ref);
            _popupStack.push_back(ref);
            pushed = true;
        }
    }
    // With A on the stack and B opening, the stack is now A, B and A is hidden before B's
    // OnPageCreate runs. If that hook opens C, it finds the stack already in order.
    if (pushed && _popupStack.size() >= 2) {
        if (auto below = _popupStack[_popupStack.size() - 2].Get()) PausePopup(*below);
    }
    page.OnCreate(Event::Arguments(objects));
    Announce(onPageCreate, page, "onPageCreate");
}

void PageManager::Announce(const PageCallback& callback, PageBase& page, std::string_view what) {
    if (!callback) return;
    // A failing subscriber is logged and goes no further, so it cannot break off the opening or
    // closing that is under way.
    try {
        callback(page);
    } catch (...) {
        PDebug::LogError("{0} of page {1} failed: {2}", what, page.PageName(),
                         Engine::ExceptionText(std::current_exception()));
    }
}

Engine::Task<void> PageManager::PreloadUI(std::vector<std::string> pagePaths) {
    // Templates are loaded one after another and the results are not used here; a path that yields
    // nothing is not reported. The resource manager is fetched anew for each path because it may
    // change during a wait.
    for (const auto& path : pagePaths) {
        auto* res = Res::ResManagerBase::Instance();
        if (!res)
            throw Engine::NullReferenceException("OFramework.Res.AAResManager is not created");
        auto load = res->LoadAsync<Engine::Prefab>(path);
        co_await load;
    }
}

// ---------------------------------------------------------------- stack popups

void PageManager::PausePopup(PageBase& page) {
    // A popup that is playing its close clip stays visible so that the clip can be seen to its
    // end.
    if (page.IsClosed() || page.IsClosing()) return;
    page.gameObject().SetActive(false);
    page.OnPopupPause();
}

// Resuming is not a new opening: OnPageCreate does not run and _openSerial stays as it is, so only
// the clip, the pose and OnPopupResume mark the return.
void PageManager::ResumePopup(PageBase& page) {
    page.gameObject().SetActive(true);
    page.PlayPageAnimationClip(page.createAni()).Forget();
    page.OnPopupResume();
    page.PlayPopupPose(true);
}

// ---------------------------------------------------------------- closing

void PageManager::CloseAllNamed(const std::string& name) {
    auto it = _pages.find(name);
    if (it == _pages.end()) return;
    // Works on a copy because ClosePage edits _pages and may erase this very entry. Going from
    // newest to oldest takes stacked popups off from the top.
    const PageList open = it->second;
    for (auto p = open.rbegin(); p != open.rend(); ++p)
        if (auto page = p->Get(); page && !page->IsClosed()) ClosePage(*page);
}

void PageManager::ClosePage(PageBase& page) {
    // Keeps the page's memory for the whole call, whatever the hooks and callbacks below do to it.
    const PagePtr keep = page.self<PageBase>();
    const Ref<PageBase> ref(keep);

    // Off the list before any hook runs, so a hook that looks up or opens the same name does not
    // meet this page again.
    RemoveFromAll(_pages, ref);

    auto onStack = std::find_if(_popupStack.begin(), _popupStack.end(),
                                [&](const auto& e) { return Same(e, ref); });
    if (onStack != _popupStack.end()) {
        // Has to be worked out before the erase. With A, B, C on the stack, closing C resumes B,
        // while closing B leaves C on top and resumes nothing.
        const bool wasTop = std::next(onStack) == _popupStack.end();
        _popupStack.erase(onStack);
        RemoveFrom(_popupStack, Ref<PageBase>());  // drops destroyed entries
        if (wasTop && !_popupStack.empty()) {
            if (auto top = _popupStack.back().Get()) ResumePopup(*top);
        }
    }

    std::vector<PagePtr> closing{keep};
    // Nested pages are told after the page itself. They get the close hooks but are not parked or
    // destroyed on their own; they go wherever the outer page goes.
    CollectNestedPages(page.gameObject(), closing);
    for (auto& p : closing) {
        // Marked before the hook, so a Close called from inside OnPageClose returns at once and
        // does not start a second round.
        p->MarkClosed();
        try {
            p->OnPageClose();
        } catch (...) {
            PDebug::LogError("OnPageClose of page {0} failed: {1}", p->PageName(),
                             Engine::ExceptionText(std::current_exception()));
        }
        Announce(onPageClose, *p, "onPageClose");
    }

    const std::string name = page.PageName();
    // Only the outer page's flags decide between parking and destroying. A cached page returns
    // before the release below, so its template is kept.
    if (page.isCached()) {
        auto& cached = _cache[name];
        if (std::none_of(cached.begin(), cached.end(), [&](const auto& e) { return Same(e, ref); }))
            cached.push_back(ref);
        page.transform().SetParent(&GetCanvas(E_PageLayer::Hidden)->transform(), true);
        // A popup closed while paused is inactive; parked active, it shows when reopened.
        page.gameObject().SetActive(true);
        return;
    }
    if (page.isAutoRelease()) {
        if (auto* res = Res::ResManagerBase::Instance()) res->Release(std::any(name));
    }
    // When OnDestroy later calls Forget, the page has already left the open lists and the stack.
    Engine::Destroy(std::static_pointer_cast<Engine::Object>(page.gameObjectPtr()));
}

// Pure bookkeeping for a page that is being destroyed, whether or not it was closed first. It runs
// no close hooks and resumes no popup.
void PageManager::Forget(PageBase& page) {
    const Ref<PageBase> ref(page.self<PageBase>());
    RemoveFromAll(_pages, ref);
    RemoveFromAll(_cache, ref);
    RemoveFrom(_popupStack, ref);
}

// ---------------------------------------------------------------- lookup

PageManager::PagePtr PageManager::FindPage(std::string_view pagePath) const {
    auto it = _pages.find(pagePath);
    if (it == _pages.end()) return nullptr;
    // Gives the page that was opened first among those still alive.
    for (const auto& entry : it->second)
        if (auto page = entry.Get()) return page;
    return nullptr;
}

std::vector<PageManager::PagePtr> PageManager::OpenPages(std::string_view pageName) const {
    std::vector<PagePtr> out;
    if (auto it = _pages.find(pageName); it != _pages.end())
        for (const auto& entry : it->second)
            if (auto page = entry.Get()) out.push_back(page);
    return out;
}

std::vector<PageManager::PagePtr> PageManager::CachedPages(std::string_view pageName) const {
    std::vector<PagePtr> out;
    if (auto it = _cache.find(pageName); it != _cache.end())
        for (const auto& entry : it->second)
            if (auto page = entry.Get()) out.push_back(page);
    return out;
}

// Listed from the bottom of the stack to the top, so the last one is the popup in front.
std::vector<PageManager::PagePtr> PageManager::PopupStack() const {
    std::vector<PagePtr> out;
    for (const auto& entry : _popupStack)
        if (auto page = entry.Get()) out.push_back(page);
    return out;
}

// ---------------------------------------------------------------- scenes

void PageManager::OnSceneLoaded(Engine::Scene& scene) {
    EnsureEventSystem(scene);
    // The adoption happens later, and a root may be destroyed by then, so references are kept
    // rather than plain pointers.
    std::vector<Ref<GameObject>> roots;
    for (const auto& root : scene.GetRootGameObjects()) roots.emplace_back(root);
    AdoptAtNextPreUpdate(this, _life, std::move(roots)).Forget();
}

Engine::Task<void> PageManager::AdoptAtNextPreUpdate(PageManager* manager, std::weak_ptr<char> life,
                                                     std::vector<Ref<GameObject>> roots) {
    auto wait = Engine::Yield(Engine::PlayerLoopTiming::PreUpdate);
    co_await wait;
    // The manager may be destroyed during the wait, so its pointer is not used before this test.
    if (!life.expired()) manager->AdoptScenePages(roots);
}

void PageManager::AdoptScenePages(const std::vector<Ref<GameObject>>& roots) {
    for (const auto& rootRef : roots) {
        auto root = rootRef.Get();
        // Only canvases still at the top of the scene count. One that GetCanvas has meanwhile
        // moved below the UI root has a parent and is skipped.
        if (!root || root->transform().parent() || !root->GetComponent<Engine::UI::Canvas>())
            continue;
        // A copy, because SetParent in the loop takes children away from this root.
        const auto children = root->transform().children();
        for (const auto& child : children) {
            auto page = child ? child->GetComponent<PageBase>() : nullptr;
            if (!page) continue;
            try {
                child->transform().SetParent(&GetCanvas(page->UILayer())->transform(), true);
                CreatePage(*page, false, {});
                std::vector<PagePtr> nested;
                CollectNestedPages(*child, nested);
                // Nested pages are opened directly, without arguments. They are not listed,
                // matching how ClosePage later finds them through the object tree.
                for (auto& inner : nested) {
                    inner->OnCreate(Event::Arguments());
                    Announce(onPageCreate, *inner, "onPageCreate");
                }
            } catch (...) {
                // Caught per page, so one that fails does not keep the others in the scene from
                // being adopted.
                Engine::Debug::LogException(std::current_exception());
            }
        }
    }
}

void PageManager::OnSceneUnloaded() {
    if (!_settings || !_settings->isClearUIOnSceneUnload) return;
    // ClosePage changes _pages while this loop runs, so it walks a copy. Closing one page can
    // close or destroy others in the copy, which is why each is tested again.
    const auto snapshot = _pages;
    for (const auto& [name, list] : snapshot) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            auto page = it->Get();
            if (page && !page->IsClosed() && page->isCloseOnSceneUnload()) ClosePage(*page);
        }
    }
}

void PageManager::EnsureEventSystem(Engine::Scene& scene) {
    if (_uiEventSystem.Get()) return;
    auto root = _uiRoot.Get();
    for (const auto& sceneRoot : scene.GetRootGameObjects()) {
        if (!sceneRoot) continue;
        if (auto found = sceneRoot->GetComponentInChildren<Engine::EventSystems::EventSystem>()) {
            // Moved below the UI root, the event system outlives the scene it came from, and later
            // scene loads return at the first line.
            if (root) found->transform().SetParent(&root->transform(), true);
            _uiEventSystem = found;
            return;
        }
    }
    // Reached when the loaded scene has no event system, so the UI has one from the first scene
    // on.
    auto go = GameObject::Create("EventSystem", root ? &root->transform() : nullptr);
    _uiEventSystem = go->AddComponent<Engine::EventSystems::EventSystem>();
    go->AddComponent<Engine::EventSystems::StandaloneInputModule>();
    go->AddComponent<Engine::EventSystems::BaseInput>();
}

}  // namespace OFramework::Page
