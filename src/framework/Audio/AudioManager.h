#pragma once
/// AudioManager: one music track, one ambience track and any number of short sounds, each named
/// by the resource path of its clip. Clips load once and stay cached by path (a failed load is
/// cached too, as an empty clip). Sounds play on pooled players; per clip, at most
/// MaxSoundCount + 1 instances play at once and two starts are at least the requested spacing
/// apart in real time. Main, music and sound volumes and the mute switch apply to every player
/// at once.
///
/// Every player is an Engine::AudioSource on the host object "Orrin.AudioManager", kept across
/// scene loads and made on first use (again if it was destroyed). A running Engine::Runtime is
/// required. Pending operations outlive neither the manager nor the host: after each wait they
/// check that the manager is still the live instance and leave quietly otherwise.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace OFramework::Audio {

/// One cache entry: the clip loaded for `path`, null when the load failed.
struct AudioInfo {
    std::string path;
    std::shared_ptr<Engine::AudioClip> clip;
};

class AudioManager : public OFramework::ManagerBase<AudioManager> {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "OFramework.Audio.AudioManager";
    static constexpr std::string_view HostName = "Orrin.AudioManager";

    /// Loads the clip at a resource path; completes with null when there is none.
    using ClipLoader =
        std::function<Engine::Task<std::shared_ptr<Engine::AudioClip>>(const std::string& path)>;

    /// Destroys the host with every player.
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    /// Makes the host (kept across scene loads) with the music and ambience players.
    void Initialize() override;

    // ---- Music and ambience ----------------------------------------------------------------

    /// Plays `path` as the music. Asking again for the music last started restarts it from the
    /// beginning without loading anything.
    Engine::Task<void> PlayMusicAsync(std::string path, bool loop = true);
    void PlayMusic(std::string path, bool loop = true) {
        PlayMusicAsync(std::move(path), loop).Forget();
    }
    /// Stops the music; playing the same path again restarts it.
    void StopMusic();

    /// Plays `path` once on the ambience player, at the music volume.
    Engine::Task<void> PlayAmbienceAsync(std::string path);
    void PlayAmbience(std::string path) { PlayAmbienceAsync(std::move(path)).Forget(); }

    // ---- Sounds ----------------------------------------------------------------------------

    /// Plays the clip at `path` on a pooled player, unless the sound volume is 0, the clip
    /// already plays more than MaxSoundCount times, or it started less than `minSpaceSeconds`
    /// of real time ago.
    Engine::Task<void> PlaySoundAsync(std::string path, float minSpaceSeconds = 0);
    /// Same as PlaySoundAsync, forgotten; a clip already cached starts at once without a
    /// pending operation (steady play allocates nothing here).
    void PlaySound(std::string_view path, float minSpaceSeconds = 0);

    // ---- Volumes and mute (setters clamp to [0, 1] and apply to every player) ------------

    float MainVolume() const { return _mainVolume; }
    void SetMainVolume(float value);
    float MusicVolume() const { return _musicVolume; }
    void SetMusicVolume(float value);
    float SoundVolume() const { return _soundVolume; }
    void SetSoundVolume(float value);
    bool IsMute() const { return _isMute; }
    void SetIsMute(bool value);

    // ---- Clips -----------------------------------------------------------------------------

    /// The cached clip of `path`, loading it on the first request; null when it cannot load.
    Engine::Task<std::shared_ptr<Engine::AudioClip>> GetAudioClip(std::string path);
    /// Replaces how clips are loaded (the resource manager plugs in here). Null restores the
    /// default: "<path>.wav" through Engine::Resources, completing one frame later.
    void SetClipLoader(ClipLoader loader);
    static Engine::Task<std::shared_ptr<Engine::AudioClip>> DefaultClipLoader(
        const std::string& path);

    // ---- Limits and state ------------------------------------------------------------------

    /// Most idle sound players kept; more are destroyed when they finish.
    int poolCount = 100;
    /// A clip playing more than this many times is not started again (so 21 play at once).
    int MaxSoundCount = 20;
    /// Path of the music last started.
    std::string playingMusic;

    // ---- Inspection ------------------------------------------------------------------------

    /// The host, or null before it is made or once it is destroyed.
    std::shared_ptr<Engine::GameObject> Host() const { return _host.Get(); }
    std::shared_ptr<Engine::AudioSource> MusicAudioSource() const { return _musicAudioSource; }
    std::shared_ptr<Engine::AudioSource> AmbienceAudioSource() const {
        return _ambienceAudioSource;
    }
    const std::vector<std::shared_ptr<Engine::AudioSource>>& UnusedSoundAudioSources() const {
        return _unusedSoundAudioSourceList;
    }
    const std::vector<std::shared_ptr<Engine::AudioSource>>& UsedSoundAudioSources() const {
        return _usedSoundAudioSourceList;
    }
    /// Instances of `path` playing now.
    int PlayingSoundsCount(std::string_view path) const;
    /// The cache entry of `path`, or null when it was never loaded.
    const AudioInfo* FindCachedAudio(std::string_view path) const;

private:
    AudioManager();

    /// Whether `self` is still the manager in service; safe to ask about a freed one.
    static bool IsLive(const AudioManager* self, const std::weak_ptr<void>& life) {
        return !life.expired() && Instance() == self;
    }
    /// The host with its two players, remade if it was destroyed.
    Engine::GameObject& EnsureHost();
    std::shared_ptr<Engine::AudioSource> TakeSoundPlayer(Engine::GameObject& host);
    void ReturnSoundPlayer(const std::shared_ptr<Engine::AudioSource>& player,
                           const std::string& path);
    float EffectiveMusicVolume() const { return _musicVolume * _mainVolume; }
    float EffectiveSoundVolume() const { return _soundVolume * _mainVolume; }
    template <class F>
    void ForEachSoundPlayer(F&& f) const {
        for (auto& p : _unusedSoundAudioSourceList) f(*p);
        for (auto& p : _usedSoundAudioSourceList) f(*p);
    }

    using SoundCount = std::map<std::string, int, std::less<>>::iterator;
    /// The count entry of `path` when a sound of it may start now (the spacing is then taken),
    /// else end().
    SoundCount AdmitSound(std::string_view path, float minSpaceSeconds);
    /// Plays `clip` on a pooled player and watches it until it ends.
    void StartSound(SoundCount count, const std::shared_ptr<Engine::AudioClip>& clip);
    /// Once per frame: returns the players whose sound ended (or that were destroyed).
    void ReturnFinishedSounds();
    /// The host went: every watched sound ends here.
    void ReturnAllSounds();
    void ReturnSounds(bool all);
    friend class SoundWatcher;

    struct PlayingSound {
        std::shared_ptr<Engine::AudioSource> player;
        SoundCount count;  // map nodes are never erased, so the entry stays valid
    };
    std::vector<PlayingSound> _playingSounds;

    std::map<std::string, AudioInfo, std::less<>> _audioCaches;
    std::shared_ptr<Engine::AudioSource> _musicAudioSource;
    std::shared_ptr<Engine::AudioSource> _ambienceAudioSource;
    std::vector<std::shared_ptr<Engine::AudioSource>> _unusedSoundAudioSourceList;
    std::vector<std::shared_ptr<Engine::AudioSource>> _usedSoundAudioSourceList;
    std::map<std::string, int, std::less<>> _playingSoundsCount;
    std::map<std::string, float, std::less<>> _soundPreTime;
    float _mainVolume = 1;
    float _musicVolume = 1;
    float _soundVolume = 1;
    bool _isMute = false;
    ClipLoader _clipLoader;
    Engine::Ref<Engine::GameObject> _host;
    /// Expires with the manager; pending operations hold it weakly.
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

}  // namespace OFramework::Audio
