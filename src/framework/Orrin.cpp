/*
 * Starts and ends the framework and guards access to its managers. Initialize() gets the settings,
 * has CreateManager() construct the named managers through the registry, and only then initialises
 * them, so a manager can already reach the others that were created. One process-wide state holds
 * the flags, the cached settings and the managers; Reset() clears it but leaves the registry
 * alone. The reference accessors at the end turn a missing manager into an exception.
 */
#include "framework/Orrin.h"

#include "platform/EngineComponents.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "framework/PDebug.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace OFramework {
namespace {

struct OrrinState {
    bool initialized = false;
    bool initializing = false;
    std::shared_ptr<const OrrinSettings> settings;
    std::vector<std::shared_ptr<IManager>> managers;
};

// Never destroyed: managers outlive static destruction unless Reset() ends them first, so no
// manager destructor runs after the engine's own statics are gone.
OrrinState& State() {
    static auto* state = new OrrinState();
    return *state;
}

// Filled by the lambda on the first call and kept apart from OrrinState, so registrations outlast
// Reset().
ManagerRegistry& TheRegistry() {
    static auto* registry = [] {
        auto* r = new ManagerRegistry();
        RegisterFrameworkManagers(*r);
        return r;
    }();
    return *registry;
}

}  // namespace

void Orrin::Initialize() {
    auto& s = State();
    // The second flag stops a manager that calls Initialize() while it is itself being created or
    // initialised.
    if (s.initialized || s.initializing) return;
    s.initializing = true;
    // Templates loaded by any manager may name the engine's own components.
    Engine::RegisterEngineComponents();
    InitializeManagers();
    s.initializing = false;
    s.initialized = true;
    // The managers belong to the run that started them: its end ends them, after its objects
    // and coroutines, so the next Runtime starts a clean framework.
    if (Engine::Runtime::TryCurrent()) Engine::RunServices::Current().OnEnd([] { Reset(); });
}

bool Orrin::IsInitilized() {
    return State().initialized;
}

std::shared_ptr<const OrrinSettings> Orrin::Settings() {
    auto& s = State();
    if (!s.settings) s.settings = GetSettings<OrrinSettings>();
    return s.settings;
}

void Orrin::InitializeManagers() {
    auto settings = Settings();
    if (!settings) {
        PDebug::LogError("{0} not found; starting with the default settings",
                         SettingsBase::ResourcePath(OrrinSettings::TypeName));
        // This substitute stays local: the cache remains null, so a later Settings() call still
        // tries the asset.
        settings = std::make_shared<const OrrinSettings>();
    }

    std::vector<std::shared_ptr<IManager>> created;
    // With otherManagers {A, B} and resManager R the list becomes A, B, R, hence the extra slot. A
    // failed creation leaves a null entry, skipped below.
    created.reserve(settings->otherManagers.size() + 1);
    for (const auto& name : settings->otherManagers) created.push_back(CreateManager(name));
    created.push_back(CreateManager(settings->resManager));

    for (const auto& manager : created) {
        if (!manager) continue;
        // A manager that throws here is logged but stays owned and listed in Managers(); the ones
        // after it still get their turn.
        try {
            manager->Initialize();
        } catch (...) {
            PDebug::LogError("{0} Initialize error : {1}", manager->ToString(),
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

std::shared_ptr<IManager> Orrin::CreateManager(std::string_view typeName) {
    try {
        if (typeName.empty()) throw std::invalid_argument("Empty typeName exception");
        const ManagerTypeInfo* info = Registry().Find(typeName);
        if (!info) throw std::invalid_argument("Manager type is null exception");
        if (!info->isManager) return nullptr;
        // isManager is already known to be true, so an empty create means the factory cannot reach
        // a parameterless constructor.
        if (!info->create) {
            throw std::invalid_argument("Non-Public Constructor() not found! in " + info->typeName);
        }
        auto manager = info->create();
        if (!manager) return nullptr;
        // Reached only after the constructor succeeded, and before Initialize() runs, so list
        // order is creation order.
        State().managers.push_back(manager);
        return manager;
    } catch (...) {
        PDebug::LogError("Add Manager {0} Failed! Detaile : {1}", typeName,
                         Engine::ExceptionText(std::current_exception()));
        return nullptr;
    }
}

ManagerRegistry& Orrin::Registry() {
    return TheRegistry();
}

const std::vector<std::shared_ptr<IManager>>& Orrin::Managers() {
    return State().managers;
}

// Popping from the back makes newest-first destruction explicit. Managers() already reads empty
// meanwhile.
void Orrin::Reset() {
    auto& s = State();
    // Taken out first: a manager's destructor may still call into the facade.
    auto managers = std::exchange(s.managers, {});
    while (!managers.empty()) managers.pop_back();
    s.settings.reset();
    // Cleared after the managers are gone: an Initialize() call from a manager's destructor still
    // returns early.
    s.initialized = false;
    s.initializing = false;
}

}  // namespace OFramework

namespace OFramework {

// Looks the instance up on every call, so no pointer is kept across a Reset().
Event::EventManager& Orrin::Events() {
    auto* m = EventMgr();
    if (!m) throw Engine::NullReferenceException("OFramework.Event.EventManager is not created");
    return *m;
}

Timers::TimerManager& Orrin::TimersMgr() {
    auto* m = TimerMgr();
    if (!m) throw Engine::NullReferenceException("OFramework.Timers.TimerManager is not created");
    return *m;
}

}  // namespace OFramework

namespace OFramework {

Res::ResManagerBase& Orrin::Resources() {
    auto* m = ResMgr();
    if (!m) throw Engine::NullReferenceException("OFramework.Res.AAResManager is not created");
    return *m;
}

}  // namespace OFramework

namespace OFramework {

Audio::AudioManager& Orrin::AudioRef() {
    auto* m = AudioMgr();
    if (!m) throw Engine::NullReferenceException("OFramework.Audio.AudioManager is not created");
    return *m;
}

}  // namespace OFramework

namespace OFramework {

// Throws whenever PageMgr() answers null, so callers can use the reference unchecked.
Page::PageManager& Orrin::Pages() {
    auto* m = PageMgr();
    if (!m) throw Engine::NullReferenceException("OFramework.Page.PageManager is not created");
    return *m;
}

}  // namespace OFramework
