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
    _unusedSoundAudioSourceList.clear();
    _usedSoundAudioSourceList.clear();
    playingMusic.clear();
    auto host = Engine::GameObject::Create(std::string(HostName));
    Engine::DontDestroyOnLoad(*host);
    _host = host;
    _musicAudioSource = host->AddComponent<AudioSource>();
    _ambienceAudioSource = host->AddComponent<AudioSource>();
    for (auto* player : {_musicAudioSource.get(), _ambienceAudioSource.get()}) {
        player->SetVolume(EffectiveMusicVolume());
        player->SetMute(_isMute);
    }
    return *host;
}

// ---------------------------------------------------------------- clips

void AudioManager::SetClipLoader(ClipLoader loader) {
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
    if (auto it = _audioCaches.find(path); it != _audioCaches.end()) co_return it->second.clip;
    std::weak_ptr<void> life = _life;
    std::shared_ptr<AudioClip> clip;
    try {
        ClipLoader loader = _clipLoader ? _clipLoader : ClipLoader(&DefaultClipLoader);
        auto load = loader(path);
        clip = co_await load;
    } catch (const Engine::OperationCanceledException&) {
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
    if (path == playingMusic) {
        _musicAudioSource->Stop();
        _musicAudioSource->Play();
        _musicAudioSource->SetVolume(EffectiveMusicVolume());
        co_return;
    }
    _musicAudioSource->SetVolume(0);
    auto lookup = GetAudioClip(path);
    auto clip = co_await lookup;
    if (!IsLive(this, life)) co_return;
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

Engine::Task<void> AudioManager::PlaySoundAsync(std::string path, float minSpaceSeconds) {
    if (_soundVolume == 0.f) co_return;
    std::weak_ptr<void> life = _life;
    if (_playingSoundsCount.try_emplace(path, 0).second)
        _soundPreTime[path] = std::numeric_limits<float>::lowest();
    if (_playingSoundsCount[path] > MaxSoundCount) co_return;
    const auto now = static_cast<float>(Engine::Time::realtimeSinceStartup());
    if (now - _soundPreTime[path] < minSpaceSeconds) co_return;
    _soundPreTime[path] = now;

    auto lookup = GetAudioClip(path);
    auto clip = co_await lookup;
    if (!IsLive(this, life) || !clip) co_return;

    std::shared_ptr<AudioSource> player = TakeSoundPlayer(EnsureHost());
    player->SetClip(clip);
    player->LoadAudioData();
    player->SetPitch(1);
    player->Play();
    ++_playingSoundsCount[path];
    WaitSoundPlayer(this, _life, player, path).Forget();
}

std::shared_ptr<AudioSource> AudioManager::TakeSoundPlayer(Engine::GameObject& host) {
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

Engine::Task<void> AudioManager::WaitSoundPlayer(AudioManager* self, std::weak_ptr<void> life,
                                                 std::shared_ptr<AudioSource> player,
                                                 std::string path) {
    auto wait =
        Engine::WaitWhile([player] { return !player->IsDestroyed() && player->isPlaying(); },
                          Engine::PlayerLoopTiming::Update);
    co_await wait;
    if (!IsLive(self, life)) co_return;
    self->ReturnSoundPlayer(player, path);
}

void AudioManager::ReturnSoundPlayer(const std::shared_ptr<AudioSource>& player,
                                     const std::string& path) {
    auto it = std::find(_usedSoundAudioSourceList.begin(), _usedSoundAudioSourceList.end(), player);
    if (it != _usedSoundAudioSourceList.end()) {
        _usedSoundAudioSourceList.erase(it);
        if (!player->IsDestroyed()) {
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
    _soundVolume = value;
}

void AudioManager::SetIsMute(bool value) {
    if (_musicAudioSource) _musicAudioSource->SetMute(value);
    if (_ambienceAudioSource) _ambienceAudioSource->SetMute(value);
    ForEachSoundPlayer([&](AudioSource& p) { p.SetMute(value); });
    _isMute = value;
}

}  // namespace OFramework::Audio
