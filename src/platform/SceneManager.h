#pragma once
/// Scenes and the per-frame driving of components.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Signal.h"

namespace Engine {

class GameObject;
class Component;
enum class PlayerLoopTiming;

class Scene {
public:
    explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<std::shared_ptr<GameObject>> GetRootGameObjects() const { return roots_; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;
    friend void DontDestroyOnLoad(GameObject&);
    std::string name_;
    int handle_;
    bool loaded_ = true;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// The scene manager of the running engine.
    static SceneManager& Instance();

    Scene& activeScene() { return *active_; }
    Scene& dontDestroyOnLoadScene() { return *persistent_; }
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    Scene* GetSceneByName(const std::string& name) const;

    /// Makes a new scene, fills it with `populate`, then announces it on sceneLoaded. Single mode
    /// makes the new scene active, then unloads every other scene (objects kept with
    /// DontDestroyOnLoad survive; each unload is announced) before populating it. Runs at once,
    /// even from inside a component callback.
    Scene& LoadScene(const std::string& name, LoadSceneMode mode,
                     const std::function<void(Scene&)>& populate = {});
    /// Destroys the scene's objects at once and announces it on sceneUnloaded; the Scene is
    /// freed when the handlers return. Objects created meanwhile go to the next active scene.
    void UnloadScene(Scene& scene);
    /// Ignored for a scene this manager does not hold (an unloaded one).
    void SetActiveScene(Scene& scene) {
        if (Owns(&scene) && &scene != persistent_) active_ = &scene;
    }

    Signal<Scene&, LoadSceneMode> sceneLoaded;
    Signal<Scene&> sceneUnloaded;

    // Driven by the Runtime.
    void RunStarts();
    void RunComponents(PlayerLoopTiming timing);
    void FlushDestroyed();
    /// Tear-down: destroys every object of every scene now.
    void DestroyAll();

    int liveComponentCount() const;
    /// True while any scene (the DontDestroyOnLoad one included) holds an object.
    bool HasObjects() const;

private:
    friend class GameObject;
    friend class Component;
    friend void Destroy(const std::shared_ptr<Object>&);

    void AddLive(Component* c);
    void RemoveLive(Component* c);
    void QueueStart(const std::shared_ptr<Component>& c) { startQueue_.push_back(c); }
    void QueueDestroy(std::shared_ptr<Object> o) { destroyQueue_.push_back(std::move(o)); }
    void DestroyNow(const std::shared_ptr<GameObject>& go);
    void DestroyNow(const std::shared_ptr<Component>& c);
    void DestroyRoots(Scene& scene);
    bool Owns(const Scene* scene) const;
    void Compact();

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    int nextHandle_ = 1;
    /// The live components that do something in one phase (FixedUpdate, Update, LateUpdate), in
    /// the order they went live; a component whose type keeps the empty default of a phase
    /// leaves that phase's list after its first call.
    struct PhaseList {
        std::vector<Component*> items;
        bool dirty = false;
    };
    static constexpr int kPhases = 3;
    static int PhaseOf(PlayerLoopTiming timing);
    void DropFromPhase(Component* c, int phase);
    PhaseList phases_[kPhases];
    int liveCount_ = 0;
    int iterating_ = 0;
    // Components destroyed while RunComponents walks `live_` by raw pointer; freed after it.
    std::vector<std::shared_ptr<Component>> retired_;
    std::vector<std::weak_ptr<Component>> startQueue_;
    std::vector<std::shared_ptr<Object>> destroyQueue_;
};

}  // namespace Engine
