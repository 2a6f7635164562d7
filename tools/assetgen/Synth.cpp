/*
 * Renders tones and noise bursts into interleaved float samples and turns them into 16-bit PCM.
 * Each Add walks its sound frame by frame, multiplies an oscillator or filtered noise by Envelope,
 * and hands the value to Mix, which sums it into the buffer with panning. Sums may pass full
 * scale, so Normalize belongs after the last Add; FadeEdges can follow it because it only lowers
 * samples. WriteWav converts through ToPcm16, which clamps whatever is still out of range.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace AssetGen {
namespace {

constexpr double kTwoPi = 6.283185307179586;

float Oscillator(Wave wave, double phase) {
    // phase in cycles, [0, 1)
    switch (wave) {
        case Wave::Sine:
            return float(std::sin(kTwoPi * phase));
        case Wave::Triangle:
            // Starts at its trough, -1, where the other waves start at 0; the envelope's attack
            // hides that jump.
            return float(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
        case Wave::SoftSquare:
            // A saturated sine: square-like body without the harsh aliasing of a hard edge.
            return float(std::tanh(3.0 * std::sin(kTwoPi * phase)) / std::tanh(3.0));
        case Wave::Saw: {
            // Few harmonics keep it mellow and alias-free at game pitches.
            double s = 0;
            for (int k = 1; k <= 6; ++k) s += std::sin(kTwoPi * phase * k) / k;
            return float(s * 0.55);
        }
    }
    return 0;
}

// Attack, exponential decay, and a short linear release into the end.
float Envelope(double t, double duration, double attack, double decay) {
    if (t < 0 || t >= duration) return 0;
    double e = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t >= attack) e *= std::exp(-(t - attack) / decay);
    // The release takes 10 ms, or a quarter of a shorter sound: 0.02 s gives 5 ms. It falls to
    // zero at the end, so even a sustained tone stops without a click.
    const double release = std::min(0.01, duration * 0.25);
    if (t > duration - release) e *= (duration - t) / release;
    return float(e);
}

void Put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    out.write(b, 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                       char(v >> 24)};
    out.write(b, 4);
}

}  // namespace

float Noise::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly: 0 to 2^24 - 1, divided by 2^23, spans 0 to just under
    // 2.
    return float(state_ >> 8) / float(1 << 23) - 1.0f;
}

double Note(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Buffer::Buffer(int rate, int channels, double seconds)
    : rate_(rate),
      channels_(channels),
      samples_(size_t(std::ceil(seconds * rate)) * size_t(channels), 0.f) {}

void Buffer::Mix(size_t frame, float value, float pan) {
    // Frames past the end are dropped, so a sound longer than the buffer is cut off.
    if (frame >= frames()) return;
    if (channels_ == 1) {
        samples_[frame] += value;
        return;
    }
    // Constant-power pan.
    const double angle = (double(pan) + 1) * 0.25 * 3.141592653589793;
    // At pan 0 both gains are cos(45°) * sqrt(2) = 1, so a centred sound keeps its level; at pan 1
    // the right gain is about 1.41 and the left 0.
    samples_[frame * 2] += value * float(std::cos(angle) * std::sqrt(2.0));
    samples_[frame * 2 + 1] += value * float(std::sin(angle) * std::sqrt(2.0));
}

void Buffer::Add(const Tone& tone) {
    const double to = tone.freqTo > 0 ? tone.freqTo : tone.freqFrom;
    const size_t first = size_t(std::max(0.0, tone.start) * rate_);
    const size_t count = size_t(tone.duration * rate_);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate_;
        const double glide = tone.duration > 0 ? t / tone.duration : 0;
        // Equal times multiply the pitch by equal ratios: 1250 to 520 Hz passes about 806 Hz
        // halfway. freqFrom must be above 0, as it is a divisor.
        double freq = tone.freqFrom * std::pow(to / tone.freqFrom, glide);
        if (tone.vibrato > 0) freq *= std::pow(2.0, tone.vibrato * std::sin(kTwoPi * 5.5 * t) / 12);
        const float v = Oscillator(tone.wave, phase) * tone.amp *
                        Envelope(t, tone.duration, tone.attack, tone.decay);
        Mix(first + i, v, tone.pan);
        // Phase is accumulated because the frequency changes from frame to frame; the current
        // frequency times t would bend the glide.
        phase += freq / rate_;
        phase -= std::floor(phase);
    }
}

void Buffer::Add(const NoiseBurst& burst) {
    Noise noise(burst.seed);
    const double to = burst.cutoffTo > 0 ? burst.cutoffTo : burst.cutoffFrom;
    const size_t first = size_t(std::max(0.0, burst.start) * rate_);
    const size_t count = size_t(burst.duration * rate_);
    float low = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate_;
        const double glide = burst.duration > 0 ? t / burst.duration : 0;
        const double cutoff = burst.cutoffFrom * std::pow(to / burst.cutoffFrom, glide);
        // Smoothing factor of the filter: 6000 Hz at a rate of 22050 gives about 0.82, 600 Hz
        // about 0.16, which follows the noise more slowly.
        const float a = float(1 - std::exp(-kTwoPi * cutoff / rate_));
        const float white = noise.Next();
        low += a * (white - low);
        const float shaped = burst.highPass ? white - low : low;
        Mix(first + i, shaped * burst.amp * Envelope(t, burst.duration, burst.attack, burst.decay),
            burst.pan);
    }
}

void Buffer::WrapTo(double seconds) {
    const size_t keep = size_t(std::llround(seconds * rate_)) * size_t(channels_);
    if (keep >= samples_.size()) {
        samples_.resize(keep, 0.f);
        return;
    }
    // The modulo lets a tail longer than the loop wrap more than once. keep is a multiple of the
    // channel count, so left folds onto left; it must not be 0 here.
    for (size_t i = keep; i < samples_.size(); ++i) samples_[(i - keep) % keep] += samples_[i];
    samples_.resize(keep);
}

void Buffer::Normalize(float peak) {
    float max = 0;
    for (float s : samples_) max = std::max(max, std::fabs(s));
    if (max <= 0) return;
    const float k = peak / max;
    for (float& s : samples_) s *= k;
}

void Buffer::FadeEdges(double seconds) {
    // Half the buffer at most, so the two fades never overlap.
    const size_t n = std::min(frames() / 2, size_t(seconds * rate_));
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        for (int c = 0; c < channels_; ++c) {
            samples_[i * size_t(channels_) + size_t(c)] *= g;
            samples_[(frames() - 1 - i) * size_t(channels_) + size_t(c)] *= g;
        }
    }
}

std::vector<std::int16_t> Buffer::ToPcm16() const {
    std::vector<std::int16_t> out(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i) {
        const float s = std::clamp(samples_[i], -1.f, 1.f);
        out[i] = std::int16_t(std::lround(s * 32767.f));
    }
    return out;
}

bool Buffer::WriteWav(const std::filesystem::path& file) const {
    const std::vector<std::int16_t> pcm = ToPcm16();
    const std::uint32_t dataBytes = std::uint32_t(pcm.size() * 2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, std::uint16_t(channels_));
    Put32(out, std::uint32_t(rate_));
    Put32(out, std::uint32_t(rate_ * channels_ * 2));
    Put16(out, std::uint16_t(channels_ * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (std::int16_t s : pcm) Put16(out, static_cast<std::uint16_t>(s));
    return bool(out);
}

}  // namespace AssetGen
