#pragma once
// A tiny additive/subtractive synthesiser for the game's sound effects and music loop. Sounds are
// built in float buffers, then normalised and written as 16-bit PCM WAV files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace AssetGen {

/// Deterministic noise source (xorshift32); every sound seeds its own.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    /// Uniform in [-1, 1).
    float Next();

private:
    std::uint32_t state_;
};

enum class Wave { Sine, Triangle, SoftSquare, Saw };

struct Tone {
    double start = 0;       // seconds
    double duration = 0.2;  // seconds, release included
    double freqFrom = 440;  // Hz, glides exponentially to freqTo
    double freqTo = 0;      // 0: same as freqFrom
    Wave wave = Wave::Sine;
    float amp = 0.5f;
    double attack = 0.005;
    double decay = 0.15;  // exponential time constant after the attack; 0: sustain
    float pan = 0;        // -1 left … 1 right (stereo buffers only)
    double vibrato = 0;   // depth in semitones at 5.5 Hz
};

struct NoiseBurst {
    double start = 0;
    double duration = 0.1;
    float amp = 0.3f;
    double attack = 0.002;
    double decay = 0.03;
    double cutoffFrom = 8000;  // one-pole low-pass, Hz, glides to cutoffTo
    double cutoffTo = 0;       // 0: same as cutoffFrom
    bool highPass = false;     // keep what the low-pass removes instead
    float pan = 0;
    std::uint32_t seed = 1;
};

class Buffer {
public:
    Buffer(int rate, int channels, double seconds);

    int rate() const { return rate_; }
    int channels() const { return channels_; }
    double seconds() const { return double(frames()) / rate_; }
    size_t frames() const { return samples_.size() / size_t(channels_); }

    void Add(const Tone& tone);
    void Add(const NoiseBurst& burst);
    /// Folds everything past `seconds` back onto the start, so the buffer loops seamlessly, and
    /// cuts it to that length.
    void WrapTo(double seconds);
    /// Scales to the given peak (of full scale).
    void Normalize(float peak);
    /// Short fades at both ends against clicks.
    void FadeEdges(double seconds);

    std::vector<std::int16_t> ToPcm16() const;
    /// Writes a 16-bit PCM WAV file; false on an I/O failure.
    bool WriteWav(const std::filesystem::path& file) const;

private:
    void Mix(size_t frame, float value, float pan);

    int rate_;
    int channels_;
    std::vector<float> samples_;
};

/// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
double Note(int midi);

}  // namespace AssetGen
