#pragma once
/// Orrin: the framework's static facade. Initialize() starts the framework once: it creates every
/// manager the OrrinSettings record names, in list order, then the resource manager, and then
/// initialises them in the same order. Afterwards game code reaches each manager through the
/// facade or the manager's static Instance().
///
/// Orrin owns the managers it creates; they live until Reset(), which the end of the Runtime that
/// was running at Initialize() calls (the managers belong to that run). Everything here runs on
/// the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/Audio/AudioManager.h"
#include "framework/Data/DataBase.h"
#include "framework/Event/EventManager.h"
#include "framework/IManager.h"
#include "framework/ManagerRegistry.h"
#include "framework/OrrinSettings.h"
#include "framework/Page/PageManager.h"
#include "framework/Res/NetResManager.h"
#include "framework/Res/ResManagerBase.h"
#include "framework/SettingsBase.h"
#include "framework/Timers/TimerManager.h"
#include "platform/Resources.h"

namespace OFramework {

class Orrin {
public:
    Orrin() = delete;

    // ---- Start-up and settings -------------------------------------------------------------

    /// Starts the framework; later calls (and calls made while it runs) do nothing.
    static void Initialize();
    /// True once Initialize() has finished.
    static bool IsInitilized();

    /// The OrrinSettings record, loaded on first use and cached; null while the asset is missing
    /// (the next call tries again).
    static std::shared_ptr<const OrrinSettings> Settings();

    /// A fresh copy of the settings record of class T from "Orrin/Settings/" + its short name,
    /// or null when the asset is missing or unreadable. T is a SettingsBase with a TypeName and
    /// a public parameterless constructor (see SettingsBase.h).
    template <class T>
    static std::shared_ptr<T> GetSettings() {
        static_assert(std::is_base_of_v<SettingsBase, T>, "GetSettings needs a SettingsBase");
        auto json = Engine::Resources::LoadJson(SettingsBase::ResourcePath(T::TypeName));
        if (!json) return nullptr;
        auto record = std::make_shared<T>();
        if (!record->FromJson(*json)) return nullptr;
        return record;
    }

    /// Creates the manager registered under `typeName` and keeps it; null, with the error
    /// "Add Manager {0} Failed! Detaile : {1}" logged, for an empty or unknown name, a class
    /// without a parameterless constructor or a constructor that throws; null without a message
    /// for a class that is not a manager.
    static std::shared_ptr<IManager> CreateManager(std::string_view typeName);

    /// The registry CreateManager reads, holding the framework's managers from the first call
    /// on. Layers above the framework register their managers here before Initialize().
    static ManagerRegistry& Registry();

    /// The managers created so far, in creation order.
    static const std::vector<std::shared_ptr<IManager>>& Managers();

    /// Destroys the created managers (newest first), forgets the cached settings and clears
    /// IsInitilized, so the framework can start again. For tests and the program's exit path;
    /// game code never calls it. The registry is kept.
    static void Reset();

    // ---- Manager accessors -----------------------------------------------------------------
    // Each returns the manager's static Instance(), null when it was not created.

    static Event::EventManager* EventMgr() { return Event::EventManager::Instance(); }
    static Timers::TimerManager* TimerMgr() { return Timers::TimerManager::Instance(); }
    static Res::ResManagerBase* ResMgr() { return Res::ResManagerBase::Instance(); }
    static Res::NetResManager* NetResMgr() { return Res::NetResManager::Instance(); }
    static Audio::AudioManager* AudioMgr() { return Audio::AudioManager::Instance(); }

    // ---- Pass-through operations -----------------------------------------------------------
    // Each forwards to the manager's Instance() unchanged. Calling a family whose manager was
    // not created throws Engine::NullReferenceException naming the manager.

    // Events
    using SyncCallback = Event::SyncCallback;
    using AsyncCallback = Event::AsyncCallback;
    using Objects = std::vector<std::any>;

    static void RegisterEvent(std::string_view key, SyncCallback callback,
                              const void* target = nullptr, std::string_view dispatcherName = "") {
        Events().RegisterEvent(key, std::move(callback), target, dispatcherName);
    }
    static void RegisterEvent(const std::vector<std::string>& keys, SyncCallback callback,
                              const void* target = nullptr, std::string_view dispatcherName = "") {
        Events().RegisterEvent(keys, std::move(callback), target, dispatcherName);
    }
    static void RegisterEvent(std::initializer_list<std::string_view> keys, SyncCallback callback,
                              const void* target = nullptr, std::string_view dispatcherName = "") {
        Events().RegisterEvent(keys, std::move(callback), target, dispatcherName);
    }
    static void UnregisterEvent(std::string_view key, const SyncCallback& callback,
                                std::string_view dispatcherName = "") {
        Events().UnregisterEvent(key, callback, dispatcherName);
    }
    static void UnregisterAllEvents(const void* target) { Events().UnregisterAllEvents(target); }
    static void RegisterAsyncEvent(std::string_view key, AsyncCallback callback,
                                   const void* target = nullptr,
                                   std::string_view dispatcherName = "") {
        Events().RegisterAsyncEvent(key, std::move(callback), target, dispatcherName);
    }
    static void RegisterAsyncEvent(const std::vector<std::string>& keys, AsyncCallback callback,
                                   const void* target = nullptr,
                                   std::string_view dispatcherName = "") {
        Events().RegisterAsyncEvent(keys, std::move(callback), target, dispatcherName);
    }
    static void UnregisterAsyncEvent(std::string_view key, const AsyncCallback& callback,
                                     std::string_view dispatcherName = "") {
        Events().UnregisterAsyncEvent(key, callback, dispatcherName);
    }
    static void UnregisterAllAsyncEvents(const void* target) {
        Events().UnregisterAllAsyncEvents(target);
    }
    /// UnregisterAllEvents(target), then UnregisterAllAsyncEvents(target).
    static void UnregisterAll(const void* target) {
        UnregisterAllEvents(target);
        UnregisterAllAsyncEvents(target);
    }
    static void PublishEvent(std::string_view key, const Objects& objects = {}) {
        Events().PublishEvent(key, objects);
    }
    static Engine::Task<void> PublishAsyncEvent(std::string_view key, const Objects& objects = {}) {
        return Events().PublishAsyncEvent(key, objects);
    }
    static void PublishEventOn(std::string_view dispatcherName, std::string_view key,
                               const Objects& objects = {}) {
        Events().PublishEventOn(dispatcherName, key, objects);
    }
    static Engine::Task<void> PublishAsyncEventOn(std::string_view dispatcherName,
                                                  std::string_view key,
                                                  const Objects& objects = {}) {
        return Events().PublishAsyncEventOn(dispatcherName, key, objects);
    }
    static Engine::Task<Event::EventArguments> WaitForEventPublish(
        std::string_view eventKey,
        Engine::PlayerLoopTiming phase = Engine::PlayerLoopTiming::Update,
        std::string_view dispatcherName = "") {
        return Events().WaitForEventPublish(eventKey, phase, dispatcherName);
    }
    static Engine::Task<Event::EventArguments> WaitForAsyncEventPublish(
        std::string_view eventKey,
        Engine::PlayerLoopTiming phase = Engine::PlayerLoopTiming::Update,
        std::string_view dispatcherName = "") {
        return Events().WaitForAsyncEventPublish(eventKey, phase, dispatcherName);
    }

    // Data
    /// A new record of class T (a DataBase), filled from its save file.
    template <class T>
    static std::shared_ptr<T> LoadData() {
        return LoadDataRecord<T>();
    }

    // Audio: each starts the manager's asynchronous form and does not await it.
    static void PlayMusic(std::string_view path, bool loop = true) {
        AudioRef().PlayMusicAsync(std::string(path), loop).Forget();
    }
    static void StopMusic() { AudioRef().StopMusic(); }
    static void PlayAmbience(std::string_view path) {
        AudioRef().PlayAmbienceAsync(std::string(path)).Forget();
    }
    static void PlaySound(std::string_view path, float minSpaceSeconds = 0) {
        AudioRef().PlaySoundAsync(std::string(path), minSpaceSeconds).Forget();
    }

    // Resources
    using ObjectPtr = std::shared_ptr<Engine::Object>;

    static ObjectPtr LoadSync(const std::string& path) { return Resources().LoadSync(path); }
    template <class T>
    static std::shared_ptr<T> LoadSync(const std::string& path) {
        return Resources().template LoadSync<T>(path);
    }
    static std::vector<ObjectPtr> LoadAllSync(const std::string& path) {
        return Resources().LoadAllSync(path);
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAllSync(const std::string& path) {
        return Resources().template LoadAllSync<T>(path);
    }
    static Engine::Task<ObjectPtr> LoadAsync(
        const std::string& path, Res::ResManagerBase::Callback<Engine::Object> callback = {}) {
        return Resources().LoadAsync(path, std::move(callback));
    }
    template <class T>
    static Engine::Task<std::shared_ptr<T>> LoadAsync(
        const std::string& path, Res::ResManagerBase::Callback<T> callback = {}) {
        return Resources().template LoadAsync<T>(path, std::move(callback));
    }
    static Engine::Task<std::vector<ObjectPtr>> LoadAllAsync(
        const std::vector<std::string>& paths,
        Res::ResManagerBase::BatchCallback<Engine::Object> callback = {}) {
        return Resources().LoadAllAsync(paths, std::move(callback));
    }
    template <class T>
    static Engine::Task<std::vector<std::shared_ptr<T>>> LoadAllAsync(
        const std::vector<std::string>& paths,
        Res::ResManagerBase::BatchCallback<T> callback = {}) {
        return Resources().template LoadAllAsync<T>(paths, std::move(callback));
    }
    static Engine::Task<Engine::Scene*> LoadSceneAsync(
        const std::string& path, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single,
        bool activateOnLoad = true, int priority = 100) {
        return Resources().LoadSceneAsync(path, mode, activateOnLoad, priority);
    }
    /// `obj` must be a resource path; anything else is refused with an error.
    static void Release(const std::any& obj) { Resources().Release(obj); }

    // Timers
    using TimeSpan = Timers::TimeSpan;
    static constexpr std::string_view DefaultTimer = Timers::TimerManager::DefaultTimerName;

    static std::shared_ptr<Timers::Timer> GetTimer(std::string_view timerName = DefaultTimer) {
        return TimersMgr().GetTimer(timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Interval(float seconds,
                                                       std::function<void(int)> onInterval,
                                                       int count = -1,
                                                       std::string_view timerName = DefaultTimer) {
        return TimersMgr().Interval(seconds, std::move(onInterval), count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Interval(float seconds, float delay,
                                                       std::function<void(int)> onInterval,
                                                       int count = -1,
                                                       std::string_view timerName = DefaultTimer) {
        return TimersMgr().Interval(seconds, delay, std::move(onInterval), count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Interval(TimeSpan seconds,
                                                       std::function<void(int)> onInterval,
                                                       int count = -1,
                                                       std::string_view timerName = DefaultTimer) {
        return TimersMgr().Interval(seconds, std::move(onInterval), count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Interval(TimeSpan seconds, TimeSpan delay,
                                                       std::function<void(int)> onInterval,
                                                       int count = -1,
                                                       std::string_view timerName = DefaultTimer) {
        return TimersMgr().Interval(seconds, delay, std::move(onInterval), count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> IntervalFrame(
        float delay, std::function<void(float)> onInterval, int count = -1,
        std::string_view timerName = DefaultTimer) {
        return TimersMgr().IntervalFrame(delay, std::move(onInterval), count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> IntervalFrame(
        TimeSpan delay, std::function<void(float)> onInterval, int count = -1,
        std::string_view timerName = DefaultTimer) {
        return TimersMgr().IntervalFrame(static_cast<float>(delay.count()), std::move(onInterval),
                                         count, timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Delay(float seconds, std::function<void()> onDelay,
                                                    std::string_view timerName = DefaultTimer) {
        return TimersMgr().Delay(seconds, std::move(onDelay), timerName);
    }
    static std::shared_ptr<Timers::TimerInfo> Delay(TimeSpan seconds, std::function<void()> onDelay,
                                                    std::string_view timerName = DefaultTimer) {
        return TimersMgr().Delay(seconds, std::move(onDelay), timerName);
    }
    static Engine::Task<void> DelayTask(float seconds, std::string_view timerName = DefaultTimer) {
        return TimersMgr().DelayTask(seconds, timerName);
    }
    static Engine::Task<void> DelayTask(TimeSpan seconds,
                                        std::string_view timerName = DefaultTimer) {
        return TimersMgr().DelayTask(seconds, timerName);
    }

private:
    static void InitializeManagers();
    static Event::EventManager& Events();
    static Timers::TimerManager& TimersMgr();
    static Res::ResManagerBase& Resources();
    static Audio::AudioManager& AudioRef();

    // ---- Configuration tables ----------------------------------------------------------------
    // The table layer defines CfgAccess and CfgFacade (config/CfgManager.h, which every table
    // header includes); the framework never instantiates these templates, so it does not depend
    // on that layer. Calling a member of this family without a configuration manager throws
    // Engine::NullReferenceException, except CfgMgr(), which answers null.
public:
    template <class T>
    struct CfgAccess;
    struct CfgFacade;

    /// The table of class T, loaded on first use and cached; null when it cannot be loaded.
    template <class T>
    static std::shared_ptr<const T> GetCfg() {
        return CfgAccess<T>::Get();
    }
    /// The observable current language.
    template <class F = CfgFacade>
    static auto& Language() {
        return F::Language();
    }
    /// Forgets every loaded table (and nothing else).
    template <class F = CfgFacade>
    static void ClearAll() {
        F::ClearAll();
    }
    /// The configuration manager, or null.
    template <class F = CfgFacade>
    static auto* CfgMgr() {
        return F::Manager();
    }

    // ---- Pages -----------------------------------------------------------------------------
    // Pages are opened by page path (the template's resource path); a page parent of null opens
    // a top-level page on its layer's canvas.
public:
    using PagePtr = Page::PageManager::PagePtr;

    static Page::PageManager* PageMgr() { return Page::PageManager::Instance(); }
    static std::shared_ptr<Engine::EventSystems::EventSystem> UIEventSystem() {
        return Pages().UIEventSystem();
    }
    static std::shared_ptr<Engine::Camera> UICamera() { return Pages().UICamera(); }

    static Engine::Task<PagePtr> OpenPageAsync(std::string pagePath, Objects objects = {}) {
        return Pages().OpenPageAsync(std::move(pagePath), std::move(objects));
    }
    template <class T>
    static Engine::Task<std::shared_ptr<T>> OpenPageAsync(std::string pagePath,
                                                          Objects objects = {}) {
        return Pages().template OpenPageAsync<T>(std::move(pagePath), std::move(objects));
    }
    static Engine::Task<PagePtr> OpenChildPageAsync(std::string pagePath,
                                                    Engine::Transform* pageParent,
                                                    Objects objects = {}) {
        return Pages().OpenChildPageAsync(std::move(pagePath), pageParent, std::move(objects));
    }
    template <class T>
    static Engine::Task<std::shared_ptr<T>> OpenChildPageAsync(std::string pagePath,
                                                               Engine::Transform* pageParent,
                                                               Objects objects = {}) {
        return Pages().template OpenChildPageAsync<T>(std::move(pagePath), pageParent,
                                                      std::move(objects));
    }
    static void OpenPageAsyncForget(std::string pagePath, Objects objects = {}) {
        Pages().OpenPageAsyncForget(std::move(pagePath), std::move(objects));
    }
    static void OpenChildPageAsyncForget(std::string pagePath, Engine::Transform* pageParent,
                                         Objects objects = {}) {
        Pages().OpeChildPageAsyncForget(std::move(pagePath), pageParent, std::move(objects));
    }
    static PagePtr OpenPageSync(const std::string& pagePath, const Objects& objects = {}) {
        return Pages().OpenPageSync(pagePath, objects);
    }
    static PagePtr OpenPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                const Objects& objects = {}) {
        return Pages().OpenPageSync(pageTemplate, objects);
    }
    template <class T>
    static std::shared_ptr<T> OpenPageSync(const std::string& pagePath,
                                           const Objects& objects = {}) {
        return Pages().template OpenPageSync<T>(pagePath, objects);
    }
    template <class T>
    static std::shared_ptr<T> OpenPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                           const Objects& objects = {}) {
        return Pages().template OpenPageSync<T>(pageTemplate, objects);
    }
    static PagePtr OpenChildPageSync(const std::string& pagePath,
                                     Engine::Transform* pageParent = nullptr,
                                     const Objects& objects = {}) {
        return Pages().OpenChildPageSync(pagePath, pageParent, objects);
    }
    static PagePtr OpenChildPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                     Engine::Transform* pageParent = nullptr,
                                     const Objects& objects = {}) {
        return Pages().OpenChildPageSync(pageTemplate, pageParent, objects);
    }
    template <class T>
    static std::shared_ptr<T> OpenChildPageSync(const std::string& pagePath,
                                                Engine::Transform* pageParent = nullptr,
                                                const Objects& objects = {}) {
        return Pages().template OpenChildPageSync<T>(pagePath, pageParent, objects);
    }
    template <class T>
    static std::shared_ptr<T> OpenChildPageSync(const std::shared_ptr<Engine::Prefab>& pageTemplate,
                                                Engine::Transform* pageParent = nullptr,
                                                const Objects& objects = {}) {
        return Pages().template OpenChildPageSync<T>(pageTemplate, pageParent, objects);
    }
    static PagePtr FindPage(std::string_view name) { return Pages().FindPage(name); }
    static std::shared_ptr<Engine::UI::Canvas> GetCanvas(Page::E_PageLayer uiLayer) {
        return Pages().GetCanvas(uiLayer);
    }

private:
    static Page::PageManager& Pages();
};

}  // namespace OFramework
