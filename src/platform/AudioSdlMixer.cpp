/*
 * Plays clips on mixer channels and hands out voice ids, with 0 meaning that nothing plays. Play
 * finds an idle channel, gets the clip's converted chunk from a cache and records the voice. The
 * other calls go through Find, which turns an id back into its channel. channelVoice_ and voices_
 * mirror each other: a channel names the voice that last started on it until that voice is stopped
 * or the channel is reused.
 */
#include "platform/AudioSdlMixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/AudioClip.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace Engine {
namespace {

constexpr int kInitialChannels = 16;

// Uses the running engine's clock when there is one, otherwise a steady clock counted from the
// first call here. Only differences between two readings matter.
double Now() {
    if (auto* rt = Runtime::TryCurrent()) return rt->clock().RealtimeSinceStartup();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Maps 0..1 onto the mixer's integer scale, rounding to nearest: with a maximum of 128, 0.5 gives
// 64. Clamping comes first because SDL_mixer reads a negative volume as a query and would leave
// the level unchanged.
int MixVolume(float volume) {
    return int(std::lround(std::clamp(volume, 0.f, 1.f) * float(MIX_MAX_VOLUME)));
}

}  // namespace

std::shared_ptr<SdlMixerBackend> SdlMixerBackend::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = Mix_GetError();
        // Undoes the successful init above, since no object exists yet whose destructor would do
        // it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_shared<SdlMixerBackend>(Key{});
}

SdlMixerBackend::SdlMixerBackend(Key) {
    channelVoice_.assign(size_t(Mix_AllocateChannels(kInitialChannels)), 0);
}

// The order matters: channels halt before the chunks they read are freed, and chunks are freed
// while the mixer is still open.
SdlMixerBackend::~SdlMixerBackend() {
    Mix_HaltChannel(-1);
    for (auto& [key, entry] : chunks_) Mix_FreeChunk(entry.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The cache is keyed by address, which can be reused after a clip dies. The weak pointer tells the
// two cases apart: it locks to the same clip only if that clip is still the one converted.
Mix_Chunk* SdlMixerBackend::ChunkFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        // A new clip at the address of one that is gone.
        Mix_FreeChunk(it->second.chunk);
        chunks_.erase(it);
    }
    // The mixer converts a WAV image to the device format, so hand it one.
    std::vector<std::uint8_t> wav = clip->EncodeWav();
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    // The 1 makes the mixer close the reader, even on failure. Loading finishes inside this call,
    // so the local WAV bytes may go afterwards.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        Debug::LogError("Audio: cannot prepare clip \"" + clip->name() + "\": " + Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(clip.get(), ChunkEntry{clip, chunk});
    return chunk;
}

void SdlMixerBackend::DropUnusedChunks() {
    // A chunk whose clip is gone plays on no channel: voices keep their clips alive.
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.clip.expired()) {
            Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

// Reuses the first idle channel, erasing the finished voice that held it and so releasing its
// clip. When all are busy the count doubles, 16 to 32 and so on up to 256, and the first new index
// is returned. Gives -1 at the limit or if the mixer adds none.
int SdlMixerBackend::FreeChannel() {
    const int count = int(channelVoice_.size());
    for (int c = 0; c < count; ++c) {
        if (Mix_Playing(c)) continue;
        if (Voice old = channelVoice_[size_t(c)]) voices_.erase(old);
        channelVoice_[size_t(c)] = 0;
        return c;
    }
    if (count >= kMaxChannels) return -1;
    const int grown = Mix_AllocateChannels(std::min(kMaxChannels, count * 2));
    channelVoice_.resize(size_t(grown), 0);
    return grown > count ? count : -1;
}

IAudioBackend::Voice SdlMixerBackend::Play(const std::shared_ptr<const AudioClip>& clip,
                                           float volume, bool loop) {
    if (!clip || clip->samples() == 0) return 0;
    const int channel = FreeChannel();
    if (channel < 0) return 0;
    // Runs after FreeChannel, which may just have released the last reference to a clip.
    DropUnusedChunks();
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return 0;
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return 0;
    const Voice id = next_++;
    voices_[id] = VoiceState{channel, clip, Now(), loop};
    channelVoice_[size_t(channel)] = id;
    return id;
}

const SdlMixerBackend::VoiceState* SdlMixerBackend::Find(Voice voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return nullptr;
    // An id is valid only while its channel still names it, so a stale id cannot act on a newer
    // sound.
    if (channelVoice_[size_t(it->second.channel)] != voice) return nullptr;
    return &it->second;
}

void SdlMixerBackend::Stop(Voice voice) {
    if (const VoiceState* v = Find(voice)) {
        Mix_HaltChannel(v->channel);
        channelVoice_[size_t(v->channel)] = 0;
    }
    voices_.erase(voice);
}

bool SdlMixerBackend::IsPlaying(Voice voice) const {
    const VoiceState* v = Find(voice);
    return v && Mix_Playing(v->channel);
}

// Derived from elapsed time, not asked of the mixer. Five seconds into a two-second clip, a
// looping voice reads 1. Play refuses clips without samples, so the length divided by is not zero.
double SdlMixerBackend::Position(Voice voice) const {
    const VoiceState* v = Find(voice);
    if (!v || !Mix_Playing(v->channel)) return 0;
    const double length = v->clip->length();
    const double elapsed = std::max(0.0, Now() - v->start);
    return v->loop ? std::fmod(elapsed, length) : std::min(elapsed, length);
}

void SdlMixerBackend::SetVolume(Voice voice, float volume) {
    if (const VoiceState* v = Find(voice)) Mix_Volume(v->channel, MixVolume(volume));
}

}  // namespace Engine
