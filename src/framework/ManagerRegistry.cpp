/*
 * Keeps one record per type name in an ordered map. Its transparent comparison lets a string_view
 * be looked up without building a string, and a pointer from Find stays valid until that name is
 * unregistered.
 */
#include "framework/ManagerRegistry.h"

#include "framework/Audio/AudioManager.h"
#include "framework/Event/EventManager.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Page/PageManager.h"
#include "framework/Res/AAResManager.h"
#include "framework/Res/NetResManager.h"
#include "framework/Timers/TimerManager.h"

namespace OFramework {

const ManagerTypeInfo* ManagerRegistry::Find(std::string_view typeName) const {
    auto it = _types.find(typeName);
    return it == _types.end() ? nullptr : &it->second;
}

void ManagerRegistry::Unregister(std::string_view typeName) {
    // Erased through the iterator, as map::erase takes a string_view key only from C++23; an
    // unknown name changes nothing.
    if (auto it = _types.find(typeName); it != _types.end()) _types.erase(it);
}

void ManagerRegistry::Add(ManagerTypeInfo info) {
    // Copied, not moved, because info still needs its typeName when it goes into the map.
    std::string key = info.typeName;
    _types.insert_or_assign(std::move(key), std::move(info));
}

void RegisterFrameworkManagers(ManagerRegistry& registry) {
    registry.Register<Event::EventManager>();
    registry.Register<Timers::TimerManager>();
    registry.Register<Marrowby::GameManager>();
    registry.Register<Res::AAResManager>();
    registry.Register<Res::NetResManager>();
    registry.Register<Audio::AudioManager>();
    registry.Register<Page::PageManager>();
}

}  // namespace OFramework
