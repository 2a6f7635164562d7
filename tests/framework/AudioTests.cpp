/*
 * Drives the audio manager against a silent backend and a manual clock, so starts are counted and
 * clips end only when a test steps the runtime. The first fixture replaces the clip loader with
 * one that serves clips from a map, counts requests and can be told to delay or throw. The second
 * keeps the default loader and points the assets path at a temporary folder. Both install the
 * backend before creating the manager and release the manager before putting another backend in
 * place. Most checks compare three views of the same state: the manager's player lists, the audio
 * components on its host object and the backend's counts.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Audio/AudioManager.h"
#include "framework/ManagerRegistry.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "support/TestSupport.h"

using OFramework::Audio::AudioManager;
using namespace Engine;
namespace fs = std::filesystem;

namespace {

// One channel at 1000 samples a second, so a clip's length is easy to reckon: 10 seconds is 10000
// samples. The tests step the clock just past such lengths to end a sound.
std::shared_ptr<AudioClip> Tone(const std::string& name, float seconds) {
    return AudioClip::Create(name, 1, 1000, std::vector<std::int16_t>(size_t(seconds * 1000), 1));
}

// Stands in for a slow load. The clip is taken by value, so the coroutine owns it while suspended
// even if the map entry is replaced meanwhile.
Task<std::shared_ptr<AudioClip>> LoadAfterFrames(std::shared_ptr<AudioClip> clip, int frames) {
    auto wait = DelayFrame(frames);
    co_await wait;
    co_return clip;
}

class AudioManagerTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Audio::SetBackend(silent);
        holder = OFramework::ManagerFactory::Create<AudioManager>();
        audio = AudioManager::Instance();
        // Creating a manager also makes it the current instance. The raw pointer is used for
        // convenience only and is valid just as long as holder keeps the manager alive.
        ASSERT_EQ(static_cast<OFramework::IManager*>(audio), holder.get());
        // Set before any sound is asked for, so no request in these tests reaches the default
        // loader.
        audio->SetClipLoader([this](const std::string& path) { return Load(path); });
        clips["sfx"] = Tone("sfx", 1);
        clips["long"] = Tone("long", 10);
        clips["music"] = Tone("music", 30);
        clips["music2"] = Tone("music2", 30);
        clips["amb"] = Tone("amb", 5);
        audio->Initialize();
    }
    void TearDown() override {
        // The manager is released while the runtime and this test's backend still exist, since its
        // players depend on both. A fresh backend then replaces the one whose counts belong to
        // this test.
        holder.reset();
        Audio::SetBackend(std::make_shared<SilentAudioBackend>());
        QuietLogTest::TearDown();
    }

    // The clip is picked when the call is made, not when the delay ends, and an unknown path
    // yields a null clip. The count rises before the throw, so failed attempts are counted too.
    // The exception leaves the call directly instead of travelling inside a task.
    Task<std::shared_ptr<AudioClip>> Load(const std::string& path) {
        ++loads[path];
        auto it = clips.find(path);
        auto clip = it == clips.end() ? nullptr : it->second;
        if (throwOnLoad) throw std::runtime_error("disk on fire");
        if (loadFrames > 0) return LoadAfterFrames(clip, loadFrames);
        return Task<std::shared_ptr<AudioClip>>::FromResult(clip);
    }

    // Counts every player on the host, including the two for music and ambience, so the number of
    // sound players is this minus 2.
    int HostSources() const { return int(audio->Host()->GetComponents<AudioSource>().size()); }

    std::shared_ptr<SilentAudioBackend> silent = std::make_shared<SilentAudioBackend>();
    // Built with the fixture, before SetUp creates the manager, and destroyed after holder because
    // members go in reverse order.
    Runtime rt{std::make_shared<ManualClock>()};
    std::shared_ptr<OFramework::IManager> holder;
    AudioManager* audio = nullptr;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
    std::map<std::string, int> loads;
    // Zero gives a finished task, so the sound can start within the PlaySound call itself; a
    // positive number keeps the request pending for that many frames.
    int loadFrames = 0;
    bool throwOnLoad = false;
};

}  // namespace

TEST_F(AudioManagerTest, InitializeMakesAPersistentHostWithMusicAndAmbiencePlayers) {
    auto host = audio->Host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name(), "Orrin.AudioManager");
    EXPECT_EQ(host->scene(), &SceneManager::Instance().dontDestroyOnLoadScene());
    EXPECT_EQ(HostSources(), 2);
    EXPECT_NE(audio->MusicAudioSource(), audio->AmbienceAudioSource());
    EXPECT_TRUE(audio->UnusedSoundAudioSources().empty());
    EXPECT_TRUE(audio->UsedSoundAudioSources().empty());
    EXPECT_EQ(audio->poolCount, 100);
    EXPECT_EQ(audio->MaxSoundCount, 20);
    // Loading a scene in single mode unloads the others, but the host lives in the persistent
    // scene and must remain the same object.
    SceneManager::Instance().LoadScene("Next", LoadSceneMode::Single);
    EXPECT_EQ(audio->Host(), host);
}

// ---------------------------------------------------------------- sounds

TEST_F(AudioManagerTest, MinimumSpacingIsMeasuredInRealTime) {
    audio->PlaySound("sfx", 0.1f);
    // The second request comes 0.05 seconds after the first and is dropped. The next comes at
    // 0.15, past the 0.1 asked for, and plays.
    rt.Step(0.05);
    audio->PlaySound("sfx", 0.1f);
    EXPECT_EQ(silent->StartedCount(), 1);
    rt.Step(0.1);
    audio->PlaySound("sfx", 0.1f);
    EXPECT_EQ(silent->StartedCount(), 2);
    audio->PlaySound("sfx");  // no spacing asked: plays at once
    EXPECT_EQ(silent->StartedCount(), 3);
}

TEST_F(AudioManagerTest, AClipPlaysAtMostOneMoreThanMaxSoundCountTimes) {
    // The limit is compared with the count before the new sound is added, so a count equal to the
    // limit still lets one more in: 20 allows 21, and 0 allows 1.
    struct Case {
        int max;
        int playing;
    } cases[] = {{20, 21}, {0, 1}, {3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        audio->MaxSoundCount = c.max;
        // The backend's count runs on through all the cases, so each case measures its own
        // difference.
        const int before = silent->StartedCount();
        // Asks once more than should play, so the last request is the one turned away.
        for (int i = 0; i < c.playing + 1; ++i) audio->PlaySound("long");
        EXPECT_EQ(silent->StartedCount() - before, c.playing);
        EXPECT_EQ(audio->PlayingSoundsCount("long"), c.playing);
        EXPECT_EQ(int(audio->UsedSoundAudioSources().size()), c.playing);
        rt.Step(10.5);  // all end
        EXPECT_EQ(audio->PlayingSoundsCount("long"), 0);
        EXPECT_TRUE(audio->UsedSoundAudioSources().empty());
    }
    // All 29 requests in the three cases share a single load, because the cached clip outlives the
    // players.
    EXPECT_EQ(loads["long"], 1);
}

TEST_F(AudioManagerTest, OtherClipsAreNotHeldBackByAFullOne) {
    // The limit is kept per clip: 21 of these 25 play, and the full clip takes nothing from the
    // other one.
    for (int i = 0; i < 25; ++i) audio->PlaySound("long");
    audio->PlaySound("sfx");
    EXPECT_EQ(audio->PlayingSoundsCount("long"), 21);
    EXPECT_EQ(audio->PlayingSoundsCount("sfx"), 1);
}

TEST_F(AudioManagerTest, SoundVolumeZeroNeitherLoadsNorPlays) {
    // Zero volume is checked before anything else happens, so there is no load, no cache entry and
    // no new player.
    audio->SetSoundVolume(0);
    audio->PlaySound("sfx");
    rt.Step(0.1);
    EXPECT_EQ(loads["sfx"], 0);
    EXPECT_EQ(audio->FindCachedAudio("sfx"), nullptr);
    EXPECT_EQ(silent->StartedCount(), 0);
    EXPECT_EQ(HostSources(), 2);
}

TEST_F(AudioManagerTest, FinishedPlayersReturnToAPoolOfAtMostPoolCount) {
    // Lifts the per-clip limit, which would otherwise stop this clip at 21 players and never fill
    // the pool.
    audio->MaxSoundCount = 1000;
    for (int i = 0; i < 150; ++i) audio->PlaySound("sfx");
    EXPECT_EQ(audio->UsedSoundAudioSources().size(), 150u);
    // 150 sound players plus the two fixed ones. After they finish, the pool keeps 100 of them and
    // the total falls to 102.
    EXPECT_EQ(HostSources(), 152);
    rt.Step(0.5);
    EXPECT_EQ(audio->UsedSoundAudioSources().size(), 150u);  // still playing
    rt.Step(0.6);
    EXPECT_EQ(audio->UnusedSoundAudioSources().size(), 100u);
    EXPECT_TRUE(audio->UsedSoundAudioSources().empty());
    EXPECT_EQ(HostSources(), 102);  // 50 destroyed at the end of the frame
    EXPECT_EQ(audio->PlayingSoundsCount("sfx"), 0);

    // Idle players are reused first, the first idle one first.
    auto firstIdle = audio->UnusedSoundAudioSources().front();
    audio->PlaySound("sfx");
    EXPECT_EQ(audio->UsedSoundAudioSources().front(), firstIdle);
    EXPECT_EQ(audio->UnusedSoundAudioSources().size(), 99u);
    EXPECT_EQ(HostSources(), 102);
}

TEST_F(AudioManagerTest, NewPlayersGetTheSoundVolumeNoLoopingAndTheMuteState) {
    audio->SetMainVolume(0.5f);
    audio->SetSoundVolume(0.8f);
    audio->SetIsMute(true);
    audio->PlaySound("sfx");
    ASSERT_EQ(audio->UsedSoundAudioSources().size(), 1u);
    auto player = audio->UsedSoundAudioSources().front();
    // Main volume times sound volume: 0.5 * 0.8 = 0.4. Mute is a separate flag and leaves the
    // volume alone.
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
    EXPECT_FALSE(player->loop());
    EXPECT_TRUE(player->mute());
    EXPECT_FLOAT_EQ(player->pitch(), 1);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(AudioManagerTest, LookupsOfAClipStillLoadingEachLoadAndTheFirstResultWins) {
    loadFrames = 2;
    audio->PlaySound("sfx");
    auto first = clips["sfx"];
    // Gives the second load a different clip, which shows whose result is kept. Both players must
    // end up with the first, so a late result may not overwrite the cache entry.
    clips["sfx"] = Tone("sfx-again", 1);
    audio->PlaySound("sfx");
    EXPECT_EQ(silent->StartedCount(), 0);
    // One frame more than the delay of two, so both loads have finished and their sounds have
    // started.
    rt.StepFrames(3);
    EXPECT_EQ(loads["sfx"], 2);
    EXPECT_EQ(silent->StartedCount(), 2);
    ASSERT_NE(audio->FindCachedAudio("sfx"), nullptr);
    EXPECT_EQ(audio->FindCachedAudio("sfx")->clip, first);
    for (auto& player : audio->UsedSoundAudioSources()) EXPECT_EQ(player->clip(), first);
}

TEST_F(AudioManagerTest, AFailedLoadIsCachedAndStaysSilent) {
    audio->PlaySound("missing");
    rt.Step(0.1);
    audio->PlaySound("missing");
    // Music and ambience look in the same cache as sounds, so the stored failure answers them too
    // and the loader is not called again.
    audio->PlayMusic("missing");
    audio->PlayAmbience("missing");
    rt.Step(0.1);
    EXPECT_EQ(loads["missing"], 1);
    const auto* info = audio->FindCachedAudio("missing");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->path, "missing");
    EXPECT_EQ(info->clip, nullptr);
    EXPECT_EQ(silent->StartedCount(), 0);
    EXPECT_EQ(audio->MusicAudioSource()->clip(), nullptr);
    EXPECT_EQ(audio->AmbienceAudioSource()->clip(), nullptr);
    EXPECT_EQ(HostSources(), 2);
}

TEST_F(AudioManagerTest, ALoaderThatFailsIsLoggedAndCachedAsEmpty) {
    throwOnLoad = true;
    audio->PlaySound("sfx");
    EXPECT_EQ(log.Count(LogType::Error, "disk on fire"), 1);
    // The loader works again from here, yet the second request stays silent because the failure is
    // already cached. A path that failed once is not retried.
    throwOnLoad = false;
    audio->PlaySound("sfx");
    EXPECT_EQ(loads["sfx"], 1);
    EXPECT_EQ(silent->StartedCount(), 0);
}

// ---------------------------------------------------------------- music and ambience

TEST_F(AudioManagerTest, PlayingTheCurrentMusicAgainRestartsItWithoutLoading) {
    audio->PlayMusic("music");
    auto music = audio->MusicAudioSource();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop());
    EXPECT_EQ(audio->playingMusic, "music");
    rt.Step(2);
    EXPECT_NEAR(music->time(), 2, 1e-4);

    audio->PlayMusic("music");
    EXPECT_TRUE(music->isPlaying());
    // Back to the start from 2 seconds in, on the same player and without a second load.
    EXPECT_FLOAT_EQ(music->time(), 0);
    EXPECT_EQ(loads["music"], 1);

    audio->StopMusic();
    EXPECT_FALSE(music->isPlaying());
    // Stopping keeps the path, so the next request for it restarts the clip the player still
    // holds.
    EXPECT_EQ(audio->playingMusic, "music");
    audio->PlayMusic("music");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(loads["music"], 1);
}

TEST_F(AudioManagerTest, AnotherMusicIsSilentWhileItLoadsThenPlays) {
    audio->SetMusicVolume(0.5f);
    audio->PlayMusic("music");
    loadFrames = 2;
    audio->PlayMusic("music2", false);
    auto music = audio->MusicAudioSource();
    // The old music is silenced through the player's volume while the new clip loads. The stored
    // music volume stays at 0.5 and is applied again once the new clip plays.
    EXPECT_FLOAT_EQ(music->volume(), 0);
    rt.StepFrames(3);
    EXPECT_EQ(music->clip(), clips["music2"]);
    EXPECT_FALSE(music->loop());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    EXPECT_EQ(audio->playingMusic, "music2");
}

TEST_F(AudioManagerTest, MusicThatFailsToLoadLeavesNoPathToRestart) {
    audio->PlayMusic("music");
    audio->PlayMusic("missing");
    EXPECT_EQ(audio->MusicAudioSource()->clip(), nullptr);
    // A failed load clears both clip and path. If the path stayed, the next request for it would
    // count as a restart of a player with no clip.
    EXPECT_TRUE(audio->playingMusic.empty());
    audio->PlayMusic("music");
    EXPECT_TRUE(audio->MusicAudioSource()->isPlaying());
    // Still 1: the first music comes back from the cache, although the player had to be given its
    // clip again.
    EXPECT_EQ(loads["music"], 1);
}

TEST_F(AudioManagerTest, AmbiencePlaysOnceAtTheMusicVolume) {
    audio->SetMusicVolume(0.3f);
    audio->SetIsMute(true);
    audio->PlayAmbience("amb");
    auto amb = audio->AmbienceAudioSource();
    EXPECT_EQ(amb->clip(), clips["amb"]);
    EXPECT_TRUE(amb->isPlaying());
    EXPECT_FALSE(amb->loop());
    EXPECT_TRUE(amb->mute());
    // Ambience has no volume setter of its own here and follows the music volume, times the main
    // volume of 1.
    EXPECT_FLOAT_EQ(amb->volume(), 0.3f);
    rt.Step(5.1);
    EXPECT_FALSE(amb->isPlaying());
}

// ---------------------------------------------------------------- volumes and mute

TEST_F(AudioManagerTest, VolumeSettersClampStoreAndApplyToEveryPlayer) {
    audio->MaxSoundCount = 1000;
    audio->PlayMusic("music");
    audio->PlayAmbience("amb");
    for (int i = 0; i < 3; ++i) audio->PlaySound("sfx");
    // Ends the three short sounds and pools their players. The steps below leave four players busy
    // and two idle, so the volume checks cover both lists.
    rt.Step(1.1);
    for (int i = 0; i < 4; ++i) audio->PlaySound("long");  // three reused, one new
    audio->PlaySound("sfx");
    audio->PlaySound("sfx");
    rt.Step(1.1);
    ASSERT_EQ(audio->UsedSoundAudioSources().size(), 4u);
    ASSERT_EQ(audio->UnusedSoundAudioSources().size(), 2u);

    enum Which { Main, Music, Sound };
    // The cases run in order and build on each other, so each row lists all three stored volumes
    // after its own change. In the last, main is clamped from 9 to 1 while sound remains 0 from
    // the row before.
    struct Case {
        const char* what;
        Which which;
        float value;
        float main, music, sound;  // stored afterwards
    } cases[] = {
        {"music above 1", Music, 1.7f, 1, 1, 1},  {"main below 0", Main, -2, 0, 1, 1},
        {"main back", Main, 0.5f, 0.5f, 1, 1},    {"music", Music, 0.6f, 0.5f, 0.6f, 1},
        {"sound", Sound, 0.4f, 0.5f, 0.6f, 0.4f}, {"sound below 0", Sound, -0.1f, 0.5f, 0.6f, 0},
        {"main above 1", Main, 9, 1, 0.6f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switch (c.which) {
            case Main:
                audio->SetMainVolume(c.value);
                break;
            case Music:
                audio->SetMusicVolume(c.value);
                break;
            case Sound:
                audio->SetSoundVolume(c.value);
                break;
        }
        EXPECT_FLOAT_EQ(audio->MainVolume(), c.main);
        EXPECT_FLOAT_EQ(audio->MusicVolume(), c.music);
        EXPECT_FLOAT_EQ(audio->SoundVolume(), c.sound);
        // Players hold the product, not the stored value: with music at 0.6 and main at 0.5 they
        // get 0.3. Ambience uses the music value as well.
        EXPECT_FLOAT_EQ(audio->MusicAudioSource()->volume(), c.music * c.main);
        EXPECT_FLOAT_EQ(audio->AmbienceAudioSource()->volume(), c.music * c.main);
        for (auto& p : audio->UsedSoundAudioSources())
            EXPECT_FLOAT_EQ(p->volume(), c.sound * c.main);
        for (auto& p : audio->UnusedSoundAudioSources())
            EXPECT_FLOAT_EQ(p->volume(), c.sound * c.main);
    }
}

TEST_F(AudioManagerTest, MuteAppliesToEveryPlayerAtOnce) {
    audio->MaxSoundCount = 1000;
    audio->PlayMusic("music");
    audio->PlayAmbience("amb");
    audio->PlaySound("sfx");
    rt.Step(1.1);
    audio->PlaySound("long");
    audio->PlaySound("long");
    ASSERT_EQ(audio->UsedSoundAudioSources().size(), 2u);
    ASSERT_EQ(audio->UnusedSoundAudioSources().size(), 0u);
    // Both sound players are busy, so this makes a third. It is idle again after the step, which
    // gives one idle and two playing.
    audio->PlaySound("sfx");
    rt.Step(1.1);
    ASSERT_EQ(audio->UnusedSoundAudioSources().size(), 1u);

    auto all = audio->Host()->GetComponents<AudioSource>();
    // Music, ambience and three sound players. The list is taken once, so the loop checks the very
    // same players after each change.
    ASSERT_EQ(all.size(), 5u);
    for (bool mute : {true, false, true}) {
        audio->SetIsMute(mute);
        EXPECT_EQ(audio->IsMute(), mute);
        for (auto& p : all) EXPECT_EQ(p->mute(), mute);
    }
    EXPECT_TRUE(audio->MusicAudioSource()->isPlaying());  // muted, not stopped
}

// ---------------------------------------------------------------- lifetimes

TEST_F(AudioManagerTest, DestroyingTheHostMidFlightSettlesCountsAndMakesANewHost) {
    audio->MaxSoundCount = 1000;
    for (int i = 0; i < 5; ++i) audio->PlaySound("long");
    audio->PlayMusic("music");
    // Only loads begun from here on are delayed; the sounds and music above are already playing.
    loadFrames = 3;
    audio->PlaySound("sfx");  // both still loading when the host goes
    audio->PlayMusic("music2");
    // This reference turns false once the object is destroyed, which happens during the step and
    // not in the Destroy call.
    Ref<GameObject> old = audio->Host();
    Destroy(audio->Host());
    rt.Step(0.01);
    EXPECT_FALSE(old);
    // Four frames outlast the delay of three, so both pending requests finish after their host has
    // gone. The five long sounds never ended by themselves, yet their count must return to 0.
    rt.StepFrames(4);
    EXPECT_EQ(audio->PlayingSoundsCount("long"), 0);

    // The pending requests made a new host and played there.
    ASSERT_NE(audio->Host(), nullptr);
    // The two fixed players plus one for the short sound; none of the old host's five players
    // carries over.
    EXPECT_EQ(HostSources(), 3);
    EXPECT_EQ(audio->PlayingSoundsCount("sfx"), 1);
    EXPECT_EQ(audio->UsedSoundAudioSources().size(), 1u);
    EXPECT_EQ(audio->MusicAudioSource()->clip(), clips["music2"]);
    EXPECT_TRUE(audio->MusicAudioSource()->isPlaying());

    // The old music player is gone, so its path plays anew rather than "restarting".
    Destroy(audio->Host());
    rt.Step(0.01);
    loadFrames = 0;
    audio->PlayMusic("music2");
    EXPECT_TRUE(audio->MusicAudioSource()->isPlaying());
    audio->PlaySound("long");
    // Exactly 1: counts left from sounds that died with an earlier host would show up here and use
    // up the limit for good.
    EXPECT_EQ(audio->PlayingSoundsCount("long"), 1);
}

TEST_F(AudioManagerTest, DestroyingTheManagerMidFlightTouchesNothing) {
    for (int i = 0; i < 5; ++i) audio->PlaySound("long");
    loadFrames = 2;
    audio->PlaySound("sfx");
    audio->PlayMusic("music2");
    audio->PlayAmbience("amb");
    auto host = Ref<GameObject>(audio->Host());
    // Destroys the manager with sounds playing and three loads pending. The audio pointer dangles
    // from here on, so the checks use only the instance lookup, the host reference, the backend
    // and the log.
    holder.reset();
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    rt.StepFrames(4);
    // Longer than the 10 second clip, so a sound that outlived the manager would reach its end
    // here and any callback into the manager would run.
    rt.Step(11);
    EXPECT_FALSE(host);
    EXPECT_EQ(silent->PlayingCount(), 0);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AudioManagerTest, ASecondManagerTakesOverAndTheFirstsPendingWorkStaysOut) {
    loadFrames = 2;
    audio->PlaySound("long");
    auto second = OFramework::ManagerFactory::Create<AudioManager>();
    EXPECT_NE(AudioManager::Instance(), audio);
    // The first manager is still alive in holder, so its load can finish, but as it is no longer
    // the current instance the result is neither played nor cached.
    rt.StepFrames(4);
    EXPECT_EQ(silent->StartedCount(), 0);
    EXPECT_EQ(audio->FindCachedAudio("long"), nullptr);
    // Released here so that the second manager goes before TearDown releases the first.
    second.reset();
}

// ---------------------------------------------------------------- the default loader

class AudioDefaultLoaderTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Audio::SetBackend(silent);
        saved_ = Application::assetsPath();
        assets_ = fs::temp_directory_path() / ("bvb-audio-assets-" + std::to_string(::getpid()));
        fs::create_directories(assets_ / "Common" / "Audios");
        auto wav = Tone("hit", 0.2f)->EncodeWav();
        // The stream is a temporary and closes with the statement, so the whole file is on disk
        // before anything loads it.
        std::ofstream(assets_ / "Common" / "Audios" / "hit.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        std::ofstream(assets_ / "Common" / "Audios" / "broken.wav") << "not a wav";
        Application::SetAssetsPath(assets_);
        // Drops whatever was loaded under the earlier assets path. TearDown clears again so that
        // these clips do not reach later tests.
        Resources::ClearCache();
        holder = OFramework::ManagerFactory::Create<AudioManager>();
        audio = AudioManager::Instance();
        audio->Initialize();
    }
    void TearDown() override {
        // The manager goes before the assets path is restored and the folder removed, so it never
        // sees its files vanish.
        holder.reset();
        Application::SetAssetsPath(saved_);
        Resources::ClearCache();
        fs::remove_all(assets_);
        Audio::SetBackend(std::make_shared<SilentAudioBackend>());
        QuietLogTest::TearDown();
    }

    std::shared_ptr<SilentAudioBackend> silent = std::make_shared<SilentAudioBackend>();
    Runtime rt{std::make_shared<ManualClock>()};
    fs::path saved_, assets_;
    std::shared_ptr<OFramework::IManager> holder;
    AudioManager* audio = nullptr;
};

TEST_F(AudioDefaultLoaderTest, LoadsTheWavFileOfTheResourcePathAFrameLater) {
    audio->PlaySound("Common/Audios/hit");
    // Unlike the map loader without a delay, this one does not finish within the call; the sound
    // starts on the next frame.
    EXPECT_EQ(silent->StartedCount(), 0);
    rt.Step(0.01);
    EXPECT_EQ(silent->StartedCount(), 1);
    ASSERT_NE(audio->FindCachedAudio("Common/Audios/hit"), nullptr);
    // The clip is named after the last part of the path, without folders or extension.
    EXPECT_EQ(audio->FindCachedAudio("Common/Audios/hit")->clip->name(), "hit");
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AudioDefaultLoaderTest, MissingBrokenOrOutsidePathsLogAnErrorAndStaySilent) {
    for (const char* path : {"Common/Audios/none", "Common/Audios/broken", "../outside"}) {
        SCOPED_TRACE(path);
        // Cleared for each path, so the expected count of 1 belongs to that path alone.
        log.Clear();
        audio->PlaySound(path);
        rt.Step(0.01);
        EXPECT_EQ(log.Count(LogType::Error), 1);
        ASSERT_NE(audio->FindCachedAudio(path), nullptr);
        // All three kinds of failure end alike: the entry exists but its clip is null, which keeps
        // later requests silent.
        EXPECT_EQ(audio->FindCachedAudio(path)->clip, nullptr);
    }
    EXPECT_EQ(silent->StartedCount(), 0);
}
