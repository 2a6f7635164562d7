/*
 * Plays music, ambience and pooled sounds through audio sources on one host object, which
 * EnsureHost makes or remakes before use. A sound passes the count and spacing test in AdmitSound,
 * gets its clip from the cache or a loader, and StartSound puts it on a pooled player and into
 * _playingSounds. Each frame SoundWatcher has finished sounds taken off that list, which returns
 * their players to the pool and lowers their counts. Coroutines that use members after a wait
 * first test a weak copy of _life through IsLive, since the manager may be gone by then.
 */
#include "framework/Audio/AudioManager.h"

#include "framework/Res/ResManagerBase.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "framework/PDebug.h"
#include "platform/Debug.h"
#include "platform/PlayerLoop.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Time.h"

namespace OFramework::Audio {

using Engine::AudioClip;
using Engine::AudioSource;

// Watches the playing sounds from the host, so they need no pending operation each; it goes
// with the host, and the sounds it watched then only settle their counts.
class SoundWatcher : public Engine::Component {
public:
    SoundWatcher(AudioManager* manager, std::weak_ptr<void> life)
        : _manager(manager), _life(std::move(life)) {}
    void Update() override {
        // IsLive tests the weak _life before anything else, so a manager that is already freed is
        // not dereferenced through the raw pointer.
        if (AudioManager::IsLive(_manager, _life)) _manager->ReturnFinishedSounds();
    }
    void OnDestroy() override {
        if (AudioManager::IsLive(_manager, _life)) _manager->ReturnAllSounds();
    }

private:
    AudioManager* _manager;
    std::weak_ptr<void> _life;
};

AudioManager::AudioManager() = default;

AudioManager::~AudioManager() {
    // The host may belong to a Runtime that is already gone; the Ref then reads null.
    if (!Engine::Runtime::TryCurrent()) return;
    if (auto host = _host.Get()) Engine::Destroy(std::static_pointer_cast<Engine::Object>(host));
}

void AudioManager::Initialize() {
    EnsureHost();
}

Engine::GameObject& AudioManager::EnsureHost() {
    if (auto host = _host.Get()) return *host;
    // The players went with the old host; sounds still waiting on them only settle their counts.
    // The new music player holds no clip, so the last music must load again.
    ReturnAllSounds();
    // Cleared after ReturnAllSounds, which still moves players between these two lists.
    _unusedSoundAudioSourceList.clear();
    _usedSoundAudioSourceList.clear();
    playingMusic.clear();
    auto host = Engine::GameObject::Create(std::string(HostName));
    Engine::DontDestroyOnLoad(*host);
    _host = host;
    _musicAudioSource = host->AddComponent<AudioSource>();
    _ambienceAudioSource = host->AddComponent<AudioSource>();
    host->AddComponent<SoundWatcher>(this, _life);
    // The volume and mute setters reach just the players that exist when they run, so new ones
    // must take the stored values here.
    for (auto* player : {_musicAudioSource.get(), _ambienceAudioSource.get()}) {
        player->SetVolume(EffectiveMusicVolume());
        player->SetMute(_isMute);
    }
    return *host;
}

// ---------------------------------------------------------------- clips

void AudioManager::SetClipLoader(ClipLoader loader) {
    // Applies to later loads: a path already cached, even with a null clip, keeps its entry and is
    // not loaded again.
    _clipLoader = std::move(loader);
}

Engine::Task<std::shared_ptr<AudioClip>> AudioManager::DefaultClipLoader(const std::string& path) {
    std::string resourcePath = path;  // the caller's string may not outlive the wait
    // Through the resource manager when there is one, so clips are loaded and released like any
    // other asset.
    if (auto* res = Res::ResManagerBase::Instance()) {
        auto load = res->LoadAsync<AudioClip>(resourcePath);
        co_return co_await load;
    }
    auto wait = Engine::NextFrame();
    co_await wait;
    auto file = Engine::Resources::Resolve(resourcePath, ".wav");
    if (!file) {
        PDebug::LogError("Audio clip path is not valid: {0}", resourcePath);
        co_return nullptr;
    }
    co_return AudioClip::LoadWav(*file);
}

Engine::Task<std::shared_ptr<AudioClip>> AudioManager::GetAudioClip(std::string path) {
    // A cached null clip is a hit as well, so a path that failed once is not tried again.
    if (auto it = _audioCaches.find(path); it != _audioCaches.end()) co_return it->second.clip;
    std::weak_ptr<void> life = _life;
    std::shared_ptr<AudioClip> clip;
    try {
        // A local copy, so replacing the loader during the wait cannot destroy the callable whose
        // load is still running.
        ClipLoader loader = _clipLoader ? _clipLoader : ClipLoader(&DefaultClipLoader);
        auto load = loader(path);
        clip = co_await load;
    } catch (const Engine::OperationCanceledException&) {
        // Cancellation passes through before the cache is touched, so a later request for the path
        // loads again.
        throw;
    } catch (...) {
        PDebug::LogError("Load audio clip {0} failed: {1}", path,
                         Engine::ExceptionText(std::current_exception()));
    }
    if (!IsLive(this, life)) co_return clip;
    // Several lookups may load the same path at once; the first result stored wins.
    auto [it, inserted] = _audioCaches.try_emplace(path, AudioInfo{path, clip});
    co_return it->second.clip;
}

const AudioInfo* AudioManager::FindCachedAudio(std::string_view path) const {
    auto it = _audioCaches.find(path);
    return it == _audioCaches.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- music and ambience

Engine::Task<void> AudioManager::PlayMusicAsync(std::string path, bool loop) {
    std::weak_ptr<void> life = _life;
    EnsureHost();
    // playingMusic is set below once a clip has started, so a match tells that the player still
    // holds that clip. This branch keeps the loop setting of the earlier start.
    if (path == playingMusic) {
        _musicAudioSource->Stop();
        _musicAudioSource->Play();
        _musicAudioSource->SetVolume(EffectiveMusicVolume());
        co_return;
    }
    // Silences the old track while the new clip loads; the last line sets the volume again even
    // when the clip turns out null.
    _musicAudioSource->SetVolume(0);
    auto lookup = GetAudioClip(path);
    auto clip = co_await lookup;
    if (!IsLive(this, life)) co_return;
    // The host may have been destroyed during the wait, so the player is fetched after this call
    // and not before the lookup.
    EnsureHost();
    std::shared_ptr<AudioSource> music = _musicAudioSource;
    music->SetClip(clip);
    if (clip) {
        music->LoadAudioData();
        music->SetLoop(loop);
        music->SetVolume(EffectiveMusicVolume());
        music->SetMute(_isMute);
        music->Play();
        playingMusic = path;
    } else {
        // The player holds no clip now; remembering the old path would make asking for it
        // again restart silence instead of playing it.
        playingMusic.clear();
    }
    music->SetVolume(EffectiveMusicVolume());
}

// Leaves the clip and playingMusic in place, which is what lets PlayMusicAsync restart the same
// path without a lookup.
void AudioManager::StopMusic() {
    EnsureHost();
    _musicAudioSource->Stop();
    _musicAudioSource->SetVolume(EffectiveMusicVolume());
}

Engine::Task<void> AudioManager::PlayAmbienceAsync(std::string path) {
    std::weak_ptr<void> life = _life;
    auto lookup = GetAudioClip(path);
    auto clip = co_await lookup;
    if (!IsLive(this, life)) co_return;
    EnsureHost();
    std::shared_ptr<AudioSource> ambience = _ambienceAudioSource;
    ambience->SetClip(clip);
    if (!clip) co_return;
    ambience->LoadAudioData();
    ambience->SetLoop(false);
    ambience->SetVolume(EffectiveMusicVolume());
    ambience->SetMute(_isMute);
    ambience->Play();
}

// ---------------------------------------------------------------- sounds

AudioManager::SoundCount AudioManager::AdmitSound(std::string_view path, float minSpaceSeconds) {
    auto count = _playingSoundsCount.find(path);
    if (count == _playingSoundsCount.end()) {
        count = _playingSoundsCount.emplace(std::string(path), 0).first;
        // Lowest float: the first start of a path is then further from its predecessor than any
        // ordinary spacing.
        _soundPreTime[std::string(path)] = std::numeric_limits<float>::lowest();
    }
    // Both refusals return before the time is stored, so a refused sound does not delay the next
    // one.
    if (count->second > MaxSoundCount) return _playingSoundsCount.end();
    const auto now = static_cast<float>(Engine::Time::realtimeSinceStartup());
    auto pre = _soundPreTime.find(path);
    // With a spacing of 0.5 and a last start at 10.0, a call at 10.3 is refused, while one at 10.6
    // passes and becomes the new last start.
    if (now - pre->second < minSpaceSeconds) return _playingSoundsCount.end();
    pre->second = now;
    return count;
}

void AudioManager::PlaySound(std::string_view path, float minSpaceSeconds) {
    auto cached = _audioCaches.find(path);
    if (cached == _audioCaches.end()) {
        PlaySoundAsync(std::string(path), minSpaceSeconds).Forget();
        return;
    }
    if (_soundVolume == 0.f) return;
    auto count = AdmitSound(path, minSpaceSeconds);
    if (count == _playingSoundsCount.end() || !cached->second.clip) return;
    StartSound(count, cached->second.clip);
}

Engine::Task<void> AudioManager::PlaySoundAsync(std::string path, float minSpaceSeconds) {
    if (_soundVolume == 0.f) co_return;
    std::weak_ptr<void> life = _life;
    // Admission comes before the load, so the spacing runs from the request and not from the
    // moment the clip is ready.
    if (AdmitSound(path, minSpaceSeconds) == _playingSoundsCount.end()) co_return;

    auto lookup = GetAudioClip(path);
    auto clip = co_await lookup;
    if (!IsLive(this, life) || !clip) co_return;
    StartSound(_playingSoundsCount.find(path), clip);
}

void AudioManager::StartSound(SoundCount count, const std::shared_ptr<AudioClip>& clip) {
    auto& host = EnsureHost();
    std::shared_ptr<AudioSource> player = TakeSoundPlayer(host);
    player->SetClip(clip);
    player->LoadAudioData();
    player->SetPitch(1);
    player->Play();
    // Raised before the check below, because ReturnSoundPlayer lowers it again for a sound that is
    // already over.
    ++count->second;
    if (!player->isPlaying()) {  // over already (an empty clip)
        ReturnSoundPlayer(player, count->first);
        return;
    }
    _playingSounds.push_back({std::move(player), count});
}

void AudioManager::ReturnAllSounds() {
    ReturnSounds(true);
}

void AudioManager::ReturnFinishedSounds() {
    ReturnSounds(false);
}

void AudioManager::ReturnSounds(bool all) {
    // `i` moves on just past sounds that stay. With a, b, c and b finished, b is erased at index
    // 1, c slides into its place and is examined next.
    for (size_t i = 0; i < _playingSounds.size();) {
        auto& sound = _playingSounds[i];
        if (!all && !sound.player->IsDestroyed() && sound.player->isPlaying()) {
            ++i;
            continue;
        }
        // Out of the list first: returning may destroy the player.
        PlayingSound done = std::move(sound);
        _playingSounds.erase(_playingSounds.begin() + static_cast<std::ptrdiff_t>(i));
        ReturnSoundPlayer(done.player, done.count->first);
    }
}

std::shared_ptr<AudioSource> AudioManager::TakeSoundPlayer(Engine::GameObject& host) {
    // Idle players need no volume or mute update here, since the setters cover the idle list too.
    // Destroyed ones are dropped on the way.
    while (!_unusedSoundAudioSourceList.empty()) {
        auto player = _unusedSoundAudioSourceList.front();
        _unusedSoundAudioSourceList.erase(_unusedSoundAudioSourceList.begin());
        if (player->IsDestroyed()) continue;
        _usedSoundAudioSourceList.push_back(player);
        return player;
    }
    auto player = host.AddComponent<AudioSource>();
    _usedSoundAudioSourceList.push_back(player);
    player->SetVolume(EffectiveSoundVolume());
    player->SetLoop(false);
    player->SetMute(_isMute);
    return player;
}

void AudioManager::ReturnSoundPlayer(const std::shared_ptr<AudioSource>& player,
                                     const std::string& path) {
    auto it = std::find(_usedSoundAudioSourceList.begin(), _usedSoundAudioSourceList.end(), player);
    if (it != _usedSoundAudioSourceList.end()) {
        _usedSoundAudioSourceList.erase(it);
        if (!player->IsDestroyed()) {
            // With poolCount 100, a player returning to 99 idle ones is kept, and one returning to
            // 100 is destroyed.
            if (int(_unusedSoundAudioSourceList.size()) < poolCount) {
                _unusedSoundAudioSourceList.push_back(player);
            } else {
                Engine::Destroy(std::static_pointer_cast<Engine::Object>(player));
            }
        }
    }
    if (auto count = _playingSoundsCount.find(path);
        count != _playingSoundsCount.end() && count->second > 0)
        --count->second;
}

int AudioManager::PlayingSoundsCount(std::string_view path) const {
    auto it = _playingSoundsCount.find(path);
    return it == _playingSoundsCount.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- volumes and mute

void AudioManager::SetMainVolume(float value) {
    value = std::clamp(value, 0.f, 1.f);
    // Null before the host exists; EnsureHost applies the stored volumes when it makes the
    // players. A music volume of 0.5 under a main volume of 0.4 plays at 0.2.
    if (_musicAudioSource) _musicAudioSource->SetVolume(_musicVolume * value);
    if (_ambienceAudioSource) _ambienceAudioSource->SetVolume(_musicVolume * value);
    ForEachSoundPlayer([&](AudioSource& p) { p.SetVolume(_soundVolume * value); });
    _mainVolume = value;
}

void AudioManager::SetMusicVolume(float value) {
    value = std::clamp(value, 0.f, 1.f);
    if (_musicAudioSource) _musicAudioSource->SetVolume(value * _mainVolume);
    if (_ambienceAudioSource) _ambienceAudioSource->SetVolume(value * _mainVolume);
    _musicVolume = value;
}

void AudioManager::SetSoundVolume(float value) {
    value = std::clamp(value, 0.f, 1.f);
    ForEachSoundPlayer([&](AudioSource& p) { p.SetVolume(value * _mainVolume); });
    // At zero, running sounds go on silently, while PlaySound and PlaySoundAsync refuse new
    // requests.
    _soundVolume = value;
}

void AudioManager::SetIsMute(bool value) {
    if (_musicAudioSource) _musicAudioSource->SetMute(value);
    if (_ambienceAudioSource) _ambienceAudioSource->SetMute(value);
    // Mute does not stop sounds from starting: they still take players and count toward the limit.
    ForEachSoundPlayer([&](AudioSource& p) { p.SetMute(value); });
    _isMute = value;
}

}  // namespace OFramework::Audio
