/*
 * Makes the engine's component types known to the ComponentRegistry by name, together with the
 * members that can be set on them by name. UI, physics and UI input types go through their own
 * functions first; the audio and animation types are described here by builder callbacks.
 */
#include "platform/EngineComponents.h"

#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/ClipAnimation.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics/PhysicsComponents.h"
#include "platform/UI/InputComponents.h"
#include "platform/UI/UIComponents.h"

namespace Engine {

void RegisterEngineComponents() {
    UI::RegisterUIComponents();
    RegisterPhysicsComponents();
    RegisterUIInputComponents();
    // The three calls above run every time; only the registrations below are skipped, and only
    // once all three types are found.
    if (ComponentRegistry::Find<AudioSource>() && ComponentRegistry::Find<SkeletonAnimation>() &&
        ComponentRegistry::Find<LegacyAnimation>())
        return;
    ComponentRegistry::Register<AudioSource>("Engine.AudioSource", [](TypeBuilder<AudioSource>& t) {
        // Each property goes through the component's setter, so whatever SetClip or SetVolume does
        // besides storing also happens here.
        t.Property<std::shared_ptr<AudioClip>>(
             "clip",
             [](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.SetClip(std::move(clip)); })
            .Property<float>("volume", [](AudioSource& s, float v) { s.SetVolume(v); })
            .Property<bool>("mute", [](AudioSource& s, bool v) { s.SetMute(v); })
            .Property<bool>("loop", [](AudioSource& s, bool v) { s.SetLoop(v); })
            .Property<float>("pitch", [](AudioSource& s, float v) { s.SetPitch(v); });
    });
    ComponentRegistry::Register<SkeletonAnimation>(
        "Engine.SkeletonAnimation", [](TypeBuilder<SkeletonAnimation>& t) {
            // clips is bound straight to the data member, with no setter call.
            t.Field("clips", &SkeletonAnimation::clips)
                .Property<float>("timeScale",
                                 [](SkeletonAnimation& s, float v) { s.SetTimeScale(v); });
        });
    ComponentRegistry::Register<LegacyAnimation>(
        "Engine.LegacyAnimation", [](TypeBuilder<LegacyAnimation>& t) {
            t.Field("clips", &LegacyAnimation::clips)
                .Property<std::string>("clip",
                                       [](LegacyAnimation& a, std::string v) { a.SetClip(v); });
        });
}

}  // namespace Engine
