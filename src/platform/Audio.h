#pragma once
/// Sound output. Sources play clips on "voices" of one process-wide back-end:
/// - SdlMixerBackend plays through SDL2_mixer (see AudioSdlMixer.h);
/// - SilentAudioBackend plays nothing but keeps time: a voice reads as playing for its clip's
///   real duration on Time::realtimeSinceStartup(), so the manual clock drives it and code that
///   waits for sounds to end behaves the same with or without a sound device.
/// The back-end is chosen on first use: silent when BVB_AUDIO=silent, else SDL2_mixer, else
/// (no device) silent with one information log. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

class AudioClip;

class IAudioBackend {
public:
    /// Identifies one playback; 0 is "none".
    using Voice = std::uint64_t;

    virtual ~IAudioBackend() = default;
    virtual std::string_view name() const = 0;

    /// Starts `clip` from its beginning at `volume` (0..1), once or looping. 0 when it could not
    /// start. The back-end keeps the clip alive while the voice plays.
    virtual Voice Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
    /// Ends a voice; unknown or finished voices are ignored.
    virtual void Stop(Voice voice) = 0;
    virtual bool IsPlaying(Voice voice) const = 0;
    /// Seconds into the clip; 0 for a voice that is not playing.
    virtual double Position(Voice voice) const = 0;
    virtual void SetVolume(Voice voice, float volume) = 0;
};

class Audio {
public:
    /// The back-end in use, chosen on the first call (see above).
    static IAudioBackend& Backend();
    static std::shared_ptr<IAudioBackend> BackendPtr();
    /// Replaces the back-end; voices already started stay with the old one until they end.
    /// Null makes the next use choose again.
    static void SetBackend(std::shared_ptr<IAudioBackend> backend);
};

/// Plays nothing; voices last their clip's real duration (forever when looping, until stopped).
class SilentAudioBackend final : public IAudioBackend {
public:
    std::string_view name() const override { return "silent"; }
    Voice Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
    void Stop(Voice voice) override;
    bool IsPlaying(Voice voice) const override;
    double Position(Voice voice) const override;
    void SetVolume(Voice voice, float volume) override;

    /// Voices started so far.
    int StartedCount() const { return started_; }
    /// Voices playing now.
    int PlayingCount() const;
    /// The volume a voice was last given; -1 for an unknown voice.
    float VolumeOf(Voice voice) const;

private:
    struct VoiceState {
        std::shared_ptr<const AudioClip> clip;
        double start = 0;
        double length = 0;
        float volume = 1;
        bool loop = false;
    };
    static double Now();
    double Elapsed(const VoiceState& v) const { return Now() - v.start; }

    using Voices = std::vector<std::pair<Voice, VoiceState>>;
    /// The voice's entry, or end(). Ids only grow, so the list stays sorted by id.
    Voices::iterator Find(Voice voice);
    Voices::const_iterator Find(Voice voice) const;

    // A list rather than a map: starting a voice reuses its storage instead of allocating.
    Voices voices_;
    Voice next_ = 1;
    int started_ = 0;
};

}  // namespace Engine
