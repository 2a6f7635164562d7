#pragma once
/// SdlMixerBackend: plays voices on SDL2_mixer channels. The device opens when the back-end is
/// made; each clip becomes one Mix_Chunk (converted to the device format once, freed when the
/// clip is gone); channels are added on demand, up to kMaxChannels.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"

struct Mix_Chunk;

namespace Engine {

class SdlMixerBackend final : public IAudioBackend {
    struct Key {};

public:
    static constexpr int kMaxChannels = 256;

    /// Opens the audio device; null, with the reason in `error`, when there is none.
    static std::shared_ptr<SdlMixerBackend> Open(std::string* error = nullptr);

    explicit SdlMixerBackend(Key);
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    std::string_view name() const override { return "sdl_mixer"; }
    Voice Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
    void Stop(Voice voice) override;
    bool IsPlaying(Voice voice) const override;
    double Position(Voice voice) const override;
    void SetVolume(Voice voice, float volume) override;

private:
    struct ChunkEntry {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    struct VoiceState {
        int channel = -1;
        std::shared_ptr<const AudioClip> clip;
        double start = 0;
        bool loop = false;
    };

    Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip);
    void DropUnusedChunks();
    int FreeChannel();
    const VoiceState* Find(Voice voice) const;

    std::map<const AudioClip*, ChunkEntry> chunks_;
    std::map<Voice, VoiceState> voices_;
    std::vector<Voice> channelVoice_;
    Voice next_ = 1;
};

}  // namespace Engine
