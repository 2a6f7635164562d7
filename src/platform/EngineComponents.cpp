#include "platform/EngineComponents.h"

#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/ComponentRegistry.h"

namespace Engine {

void RegisterEngineComponents() {
    if (ComponentRegistry::Find<AudioSource>()) return;
    ComponentRegistry::Register<AudioSource>("Engine.AudioSource", [](TypeBuilder<AudioSource>& t) {
        t.Property<std::shared_ptr<AudioClip>>(
             "clip",
             [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.SetClip(std::move(clip)); })
            .Property<float>("volume", [](AudioSource& s, float v) { s.SetVolume(v); })
            .Property<bool>("mute", [](AudioSource& s, bool v) { s.SetMute(v); })
            .Property<bool>("loop", [](AudioSource& s, bool v) { s.SetLoop(v); })
            .Property<float>("pitch", [](AudioSource& s, float v) { s.SetPitch(v); });
    });
}

}  // namespace Engine
