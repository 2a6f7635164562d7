#pragma once
/// AudioClip: decoded sound data, 16-bit signed samples interleaved by channel. Clips are
/// immutable once made, so any number of sources may play one at the same time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace Engine {

class AudioClip final : public Object {
    struct Key {};

public:
    /// Most channels and the frequency range a clip may have.
    static constexpr int kMaxChannels = 8;
    static constexpr int kMinFrequency = 1000;
    static constexpr int kMaxFrequency = 384000;

    AudioClip(Key, std::string name, int channels, int frequency, std::vector<std::int16_t> data);

    /// A clip from interleaved samples; null for channels or frequency out of range, or a sample
    /// count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> Create(std::string name, int channels, int frequency,
                                             std::vector<std::int16_t> interleaved);

    /// Loads a 16-bit PCM WAV file; the clip is named after the file's stem. Null, with one error
    /// naming the file and the reason, for a missing, unreadable or malformed file.
    static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file);

    /// Parses WAV bytes ("RIFF"/"WAVE", a "fmt " chunk for 16-bit PCM, a "data" chunk; other
    /// chunks are skipped). Null on failure, with the reason in `error` when given; logs nothing.
    static std::shared_ptr<AudioClip> ParseWav(std::span<const std::uint8_t> bytes,
                                               std::string name, std::string* error = nullptr);

    /// The clip as a canonical 16-bit PCM WAV file.
    std::vector<std::uint8_t> EncodeWav() const;

    /// Duration in seconds.
    float length() const { return frequency_ > 0 ? float(samples()) / float(frequency_) : 0.f; }
    int channels() const { return channels_; }
    /// Sample frames per second.
    int frequency() const { return frequency_; }
    /// Sample frames (samples per channel).
    int samples() const { return channels_ > 0 ? int(data_.size() / size_t(channels_)) : 0; }
    /// Interleaved samples, samples() × channels() of them.
    const std::vector<std::int16_t>& data() const { return data_; }

    std::string ToString() const override { return name() + " (Engine.AudioClip)"; }

private:
    int channels_;
    int frequency_;
    std::vector<std::int16_t> data_;
};

}  // namespace Engine
