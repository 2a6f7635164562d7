#pragma once
/// PageManager: pages, their canvases and the UI camera (full type name
/// "OFramework.Page.PageManager"). Pages are opened by page path, the resource path of a page
/// template whose root carries a PageBase; the instance is named with the path, which is the
/// page's name.
///
/// - Five canvases "Canvas_<Layer>" under "UIRoot" (kept across scenes) sort at
///   orderSpace × layer and render through "UICamera"; the Hidden canvas is inactive and parks
///   cached pages.
/// - Top-level pages are registered by name; FindPage answers the first open one. Child pages
///   (opened under a parent) are not registered.
/// - Stack popups (isPopup and isStackPopup) form a stack in which only the top one is shown:
///   opening one pauses (hides) the one below, closing the top resumes the next.
/// - Closing a cached page parks it on the Hidden canvas; the next open of its name reuses it.
/// - A loaded scene gets the UI event system, and the pages placed directly under its root
///   canvases are adopted at the next PreUpdate; unloading a scene closes the pages that ask
///   for it (PageSettings::isClearUIOnSceneUnload).
///
/// Opening answers the page as std::shared_ptr (like GetComponent); it yields null when the
/// template has no PageBase or the page is not a T, and fails when the template cannot be
/// loaded. Main thread only; needs a running Engine::Runtime.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "framework/Page/E_PageLayer.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageSettings.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace Engine {
class Camera;
class GameObject;
class Prefab;
class Scene;
class SceneManager;
class Transform;
namespace UI {
class Canvas;
}
namespace EventSystems {
class EventSystem;
}
}  // namespace Engine

namespace OFramework::Page {

class PageManager : public ManagerBase<PageManager> {
    friend class OFramework::ManagerFactory;
    friend class PageBase;

public:
    static constexpr std::string_view TypeName = "OFramework.Page.PageManager";

    using Objects = std::vector<std::any>;
    using PagePtr = std::shared_ptr<PageBase>;
    using PageCallback = std::function<void(PageBase&)>;

    PageManager(const PageManager&) = delete;
    PageManager& operator=(const PageManager&) = delete;
    ~PageManager() override;

    /// Loads PageSettings, creates "UIRoot", the canvases and the UI camera, and follows scene
    /// loads and unloads; the scene already loaded counts as freshly loaded. Throws "Not Init"
    /// when PageSettings cannot be loaded.
    void Initialize() override;

    // ---- Opening ---------------------------------------------------------------------------

    /// Opens the page at `pagePath`: a cached instance of that name if there is one, else a new
    /// instance of the template. With `pageParent` the page goes under it and is not registered;
    /// without, on the canvas of its layer. Null when the template has no PageBase; fails when
    /// nothing loads at the path or the parent is destroyed during the load.
    Engine::Task<PagePtr> OpenChildPageAsync(std::string pagePath, Engine::Transform* pageParent,
                                             Objects objects = {});
    template <class T>
    Engine::Task<std::shared_ptr<T>> OpenChildPageAsync(std::string pagePath,
                                                        Engine::Transform* pageParent,
                                                        Objects objects = {}) {
        return CastPage<T>(OpenChildPageAsync(std::move(pagePath), pageParent, std::move(objects)));
    }
    Engine::Task<PagePtr> OpenPageAsync(std::string pagePath, Objects objects = {}) {
        return OpenChildPageAsync(std::move(pagePath), nullptr, std::move(objects));
    }
    template <class T>
    Engine::Task<std::shared_ptr<T>> OpenPageAsync(std::string pagePath, Objects objects = {}) {
        return CastPage<T>(OpenChildPageAsync(std::move(pagePath), nullptr, std::move(objects)));
    }
    /// Start the open without awaiting it; a failure is logged.
    void OpenPageAsyncForget(std::string pagePath, Objects objects = {});
    void OpeChildPageAsyncForget(std::string pagePath, Engine::Transform* pageParent,
                                 Objects objects = {});

    /// The synchronous forms: the template loads at once (not tracked by the resource manager).
    /// Throw when nothing loads at the path.
    PagePtr OpenChildPageSync(const std::string& pagePath, Engine::Transform* pageParent,
                              const Objects& objects = {});
    /// From a template in hand; the page name is the template's name.
    PagePtr OpenChildPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                              Engine::Transform* pageParent, const Objects& objects = {});
    template <class T>
    std::shared_ptr<T> OpenChildPageSync(const std::string& pagePath, Engine::Transform* pageParent,
                                         const Objects& objects = {}) {
        return std::dynamic_pointer_cast<T>(OpenChildPageSync(pagePath, pageParent, objects));
    }
    template <class T>
    std::shared_ptr<T> OpenChildPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                         Engine::Transform* pageParent,
                                         const Objects& objects = {}) {
        return std::dynamic_pointer_cast<T>(OpenChildPageSync(pageTemplate, pageParent, objects));
    }
    PagePtr OpenPageSync(const std::string& pagePath, const Objects& objects = {}) {
        return OpenChildPageSync(pagePath, nullptr, objects);
    }
    PagePtr OpenPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                         const Objects& objects = {}) {
        return OpenChildPageSync(pageTemplate, nullptr, objects);
    }
    template <class T>
    std::shared_ptr<T> OpenPageSync(const std::string& pagePath, const Objects& objects = {}) {
        return std::dynamic_pointer_cast<T>(OpenChildPageSync(pagePath, nullptr, objects));
    }
    template <class T>
    std::shared_ptr<T> OpenPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                    const Objects& objects = {}) {
        return std::dynamic_pointer_cast<T>(OpenChildPageSync(pageTemplate, nullptr, objects));
    }

    /// Loads each template in turn through the resource manager without instantiating it.
    Engine::Task<void> PreloadUI(std::vector<std::string> pagePaths);

    // ---- Closing and lookup ----------------------------------------------------------------

    /// Unregisters the page, resumes the popup below when it was the top of the stack, marks it
    /// and the active pages nested in it closed (OnPageClose, onPageClose), then parks it
    /// (cached) or destroys it (releasing its template first with isAutoRelease).
    void ClosePage(PageBase& page);
    /// The first open page registered under `pagePath`, or null.
    PagePtr FindPage(std::string_view pagePath) const;
    /// The open pages registered under `pageName`, in opening order.
    std::vector<PagePtr> OpenPages(std::string_view pageName) const;
    /// The cached instances of `pageName`.
    std::vector<PagePtr> CachedPages(std::string_view pageName) const;
    /// The open stack popups, top last.
    std::vector<PagePtr> PopupStack() const;

    // ---- Canvases, camera, input -----------------------------------------------------------

    /// The canvas of `uiLayer`: adopted from a scene object "Canvas_<Layer>" with a canvas, or
    /// created. Throws "Not Init" when one must be created and PageSettings is missing.
    std::shared_ptr<Engine::UI::Canvas> GetCanvas(E_PageLayer uiLayer);
    std::shared_ptr<Engine::EventSystems::EventSystem> UIEventSystem() const;
    std::shared_ptr<Engine::Camera> UICamera() const;
    std::shared_ptr<Engine::GameObject> UIRoot() const;
    const std::shared_ptr<PageSettings>& Settings() const { return _settings; }

    /// Called after each page creation and for each page closed; may be empty.
    PageCallback onPageCreate;
    PageCallback onPageClose;

private:
    PageManager();

    template <class T>
    static Engine::Task<std::shared_ptr<T>> CastPage(Engine::Task<PagePtr> open) {
        PagePtr page = co_await open;
        co_return std::dynamic_pointer_cast<T>(page);
    }

    struct Parent;

    /// Step "take from the cache"; null when no live cached instance is left.
    PagePtr OpenFromCache(const std::string& name, const Parent& parent, const Objects& objects);
    PagePtr OpenFromTemplate(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                             const std::string& name, const Parent& parent, const Objects& objects);
    /// Registration, stack push and pause, OnCreate, onPageCreate.
    void CreatePage(PageBase& page, bool hasParent, const Objects& objects);
    void CloseAllNamed(const std::string& name);
    void PausePopup(PageBase& page);
    void ResumePopup(PageBase& page);
    void Announce(const PageCallback& callback, PageBase& page, std::string_view what);
    /// Drops a destroyed page from every list.
    void Forget(PageBase& page);
    void ApplyUILayer(Engine::GameObject& root) const;
    std::shared_ptr<Engine::UI::Canvas> CreateCanvas(E_PageLayer layer);

    void OnSceneLoaded(Engine::Scene& scene);
    void OnSceneUnloaded();
    void EnsureEventSystem(Engine::Scene& scene);
    void AdoptScenePages(const std::vector<Engine::Ref<Engine::GameObject>>& roots);
    static Engine::Task<void> AdoptAtNextPreUpdate(
        PageManager* manager, std::weak_ptr<char> life,
        std::vector<Engine::Ref<Engine::GameObject>> roots);
    void Unsubscribe();

    std::vector<Engine::Ref<PageBase>> _popupStack;
    std::map<E_PageLayer, Engine::Ref<Engine::UI::Canvas>> _canvas;
    std::map<std::string, std::vector<Engine::Ref<PageBase>>, std::less<>> _pages;
    std::map<std::string, std::vector<Engine::Ref<PageBase>>, std::less<>> _cache;
    Engine::Ref<Engine::GameObject> _uiRoot;
    std::shared_ptr<PageSettings> _settings;
    Engine::Ref<Engine::EventSystems::EventSystem> _uiEventSystem;
    Engine::Ref<Engine::Camera> _uiCamera;

    /// Expires with the manager, for coroutines that outlive it.
    std::shared_ptr<char> _life = std::make_shared<char>(0);
    /// Held by the scene handlers: expires when the scene manager that holds them goes.
    std::weak_ptr<char> _sceneHandlersAlive;
    Engine::SceneManager* _sceneManager = nullptr;
    int _sceneLoadedId = 0;
    int _sceneUnloadedId = 0;
};

}  // namespace OFramework::Page
