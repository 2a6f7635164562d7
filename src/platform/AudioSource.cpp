/*
 * Drives one back-end voice for a component. A non-zero voice_ means backend_ is set and is the
 * back-end that issued that id; volume and mute changes are passed on to it at once, while the
 * loop flag is read only when Play starts a voice.
 */
#include "platform/AudioSource.h"

#include <algorithm>

#include "platform/Debug.h"

namespace Engine {

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (voice_) backend_->SetVolume(voice_, EffectiveVolume());
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (voice_) backend_->SetVolume(voice_, EffectiveVolume());
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("Can not play a disabled audio source");
        return;
    }
    // Must precede the back-end change below, because the old id means something only to the
    // back-end that issued it.
    Stop();
    backend_ = Audio::BackendPtr();
    voice_ = backend_->Play(clip_, EffectiveVolume(), loop_);
}

void AudioSource::Stop() {
    if (!voice_) return;
    backend_->Stop(voice_);
    voice_ = 0;
}

bool AudioSource::isPlaying() const {
    return voice_ && backend_->IsPlaying(voice_);
}

float AudioSource::time() const {
    return voice_ ? float(backend_->Position(voice_)) : 0.f;
}

}  // namespace Engine
