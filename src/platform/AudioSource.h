#pragma once
/// AudioSource: a component that plays one clip at a time on the audio back-end (Audio.h).
/// A source stops when it is disabled or destroyed. Muting silences it without stopping it.

#include <memory>

#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/Component.h"

namespace Engine {

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    /// Assigning a different clip (null included) stops the source.
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);

    /// 0..1; values outside are clamped. Applies at once.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    /// Takes effect at the next Play().
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    /// Kept for callers that set it; clips always play at their own rate.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch) { pitch_ = pitch; }

    /// Plays the clip from its beginning (restarting it if it plays). Does nothing without a
    /// clip; warns and does nothing while the source is disabled or inactive.
    void Play();
    void Stop();
    bool isPlaying() const;
    /// Seconds into the clip; 0 when not playing.
    float time() const;
    /// Clips are decoded when loaded, so there is nothing left to do; true when a clip is set.
    bool LoadAudioData() const { return clip_ != nullptr; }

    std::string ToString() const override { return name() + " (Engine.AudioSource)"; }

protected:
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    float EffectiveVolume() const { return mute_ ? 0.f : volume_; }

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    std::shared_ptr<IAudioBackend> backend_;
    IAudioBackend::Voice voice_ = 0;
};

}  // namespace Engine
