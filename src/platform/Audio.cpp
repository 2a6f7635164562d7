/*
 * Owns the process-wide sound back-end in one shared pointer that fills itself on demand, and
 * implements the back-end that keeps time without making sound. A silent voice is only a start
 * time and a length, so whether it plays and where it stands are worked out from the clock at each
 * query and nothing updates voices between calls. One-shot voices that ran out stay listed until a
 * later Play sweeps them, so being listed does not mean playing.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/AudioClip.h"
#include "platform/AudioSdlMixer.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace Engine {
namespace {

std::shared_ptr<IAudioBackend>& Current() {
    static std::shared_ptr<IAudioBackend> backend;
    return backend;
}

std::shared_ptr<IAudioBackend> Choose() {
    const char* wanted = std::getenv("BVB_AUDIO");
    if (wanted && std::string_view(wanted) == "silent")
        return std::make_shared<SilentAudioBackend>();
    std::string error;
    if (auto sdl = SdlMixerBackend::Open(&error)) return sdl;
    Debug::Log("Audio: no sound device (" + error + "); sounds are silent");
    return std::make_shared<SilentAudioBackend>();
}

}  // namespace

IAudioBackend& Audio::Backend() {
    // The reference lasts only while something holds the back-end; keep BackendPtr's result to use
    // it across a SetBackend.
    return *BackendPtr();
}

std::shared_ptr<IAudioBackend> Audio::BackendPtr() {
    auto& backend = Current();
    if (!backend) backend = Choose();
    return backend;
}

void Audio::SetBackend(std::shared_ptr<IAudioBackend> backend) {
    Current() = std::move(backend);
}

// ---------------------------------------------------------------- SilentAudioBackend

double SilentAudioBackend::Now() {
    if (auto* rt = Runtime::TryCurrent()) return rt->clock().RealtimeSinceStartup();
    // Counts from the first call made without an engine; voices use only differences between
    // readings.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

IAudioBackend::Voice SilentAudioBackend::Play(const std::shared_ptr<const AudioClip>& clip,
                                              float volume, bool loop) {
    if (!clip) return 0;
    // Voices nobody stopped and that ended by themselves are forgotten here.
    std::erase_if(voices_, [this](const auto& kv) {
        // Looping voices are exempt and stay listed until Stop.
        return !kv.second.loop && Elapsed(kv.second) >= kv.second.length;
    });
    // Ids start at 1, leaving 0 for failure, and appending the newest keeps voices_ sorted for the
    // binary search in Find.
    const Voice id = next_++;
    voices_.emplace_back(id, VoiceState{clip, Now(), double(clip->length()), volume, loop});
    ++started_;
    return id;
}

SilentAudioBackend::Voices::iterator SilentAudioBackend::Find(Voice voice) {
    auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                               [](const auto& kv, Voice v) { return kv.first < v; });
    return it != voices_.end() && it->first == voice ? it : voices_.end();
}

SilentAudioBackend::Voices::const_iterator SilentAudioBackend::Find(Voice voice) const {
    return const_cast<SilentAudioBackend*>(this)->Find(voice);
}

void SilentAudioBackend::Stop(Voice voice) {
    if (auto it = Find(voice); it != voices_.end()) voices_.erase(it);
}

bool SilentAudioBackend::IsPlaying(Voice voice) const {
    auto it = Find(voice);
    if (it == voices_.end()) return false;
    const VoiceState& v = it->second;
    // A looping clip of zero length never counts as playing, which also keeps Position from taking
    // a remainder by zero.
    if (v.loop) return v.length > 0;
    return Elapsed(v) < v.length;
}

double SilentAudioBackend::Position(Voice voice) const {
    if (!IsPlaying(voice)) return 0;
    const VoiceState& v = Find(voice)->second;  // found: it plays
    const double elapsed = std::max(0.0, Elapsed(v));
    // A 2 s loop after 5 s stands at 1 s.
    return v.loop ? std::fmod(elapsed, v.length) : elapsed;
}

void SilentAudioBackend::SetVolume(Voice voice, float volume) {
    if (auto it = Find(voice); it != voices_.end()) it->second.volume = volume;
}

int SilentAudioBackend::PlayingCount() const {
    int n = 0;
    for (const auto& [id, v] : voices_) n += IsPlaying(id) ? 1 : 0;
    return n;
}

float SilentAudioBackend::VolumeOf(Voice voice) const {
    auto it = Find(voice);
    return it == voices_.end() ? -1.f : it->second.volume;
}

}  // namespace Engine
