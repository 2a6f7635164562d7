/*
 * Checks the audio layer from raw WAV bytes up to a playing voice. The parser tests build WAV
 * images in memory from a small spec and compare the resulting clip, or the error text, with a
 * table. The source tests run an AudioSource on a silent back-end with a manual clock, so playing
 * time moves when a test steps the runtime. The back-end is chosen through a static call, so tests
 * that change it install a fresh silent one before they finish. Tests that need generated sounds
 * or an SDL device skip themselves when these are unavailable.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/AudioClip.h"
#include "platform/AudioSdlMixer.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "support/TestSupport.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- WAV images for the table

struct WavSpec {
    // The defaults describe a valid file, so a table row names just what it changes. 100 mono
    // frames of 16 bits give 200 data bytes and a 244-byte image.
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t frequency = 8000;
    std::uint16_t bits = 16;
    int frames = 100;
    bool extensible = false;
    bool junkChunkFirst = false;  // an odd-sized chunk before "fmt "
    bool dataBeforeFormat = false;
    bool withData = true;
    size_t cutBytes = 0;  // taken off the end
    const char* riff = "RIFF";
};

// WAV numbers are little-endian; writing them by shifts gives the same bytes whatever the host's
// byte order.
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
// Copies exactly four characters without a terminator, so a shorter tag must be padded, as in "fmt
// " with its trailing space.
void PutTag(std::vector<std::uint8_t>& b, const char* t) {
    b.insert(b.end(), t, t + 4);
}

// A repeatable ramp over the 16-bit range, so a lost, swapped or shifted sample shows up as a
// mismatch. Index 0 gives -32768, 1 gives -31791, 67 gives 32691, and 68 wraps round to -31868.
std::int16_t SampleAt(int i) {
    return std::int16_t((i * 977) % 65536 - 32768);
}

std::vector<std::uint8_t> MakeWav(const WavSpec& s) {
    std::vector<std::uint8_t> fmt;
    // An extensible file carries 0xFFFE here and its real format in the extension below, so the
    // parser has to look there to recognise PCM.
    Put16(fmt, s.extensible ? 0xFFFE : s.format);
    Put16(fmt, s.channels);
    Put32(fmt, s.frequency);
    Put32(fmt, s.frequency * s.channels * (s.bits / 8));
    Put16(fmt, std::uint16_t(s.channels * (s.bits / 8)));
    Put16(fmt, s.bits);
    if (s.extensible) {
        // The 22 bytes are 2 for valid bits, 4 for the mask and 16 for the GUID, which makes the
        // format chunk 40 bytes long instead of 16.
        Put16(fmt, 22);        // extension size
        Put16(fmt, s.bits);    // valid bits
        Put32(fmt, 0);         // channel mask
        Put16(fmt, s.format);  // sub-format GUID, first two bytes
        for (int i = 0; i < 14; ++i) fmt.push_back(0);
    }
    std::vector<std::uint8_t> data;
    for (int i = 0; i < s.frames * s.channels; ++i) {
        if (s.bits == 16) {
            Put16(data, std::uint16_t(SampleAt(i)));
        } else {
            // Widths other than 16 occur just in rows that expect a refusal, so the values here
            // are filler and are not compared.
            data.push_back(std::uint8_t(i));
        }
    }
    // The chunks are gathered separately because the RIFF size, written ahead of them, is known
    // once they are all in place.
    std::vector<std::uint8_t> body;
    PutTag(body, "WAVE");
    auto chunk = [&](const char* tag, const std::vector<std::uint8_t>& bytes) {
        PutTag(body, tag);
        Put32(body, std::uint32_t(bytes.size()));
        body.insert(body.end(), bytes.begin(), bytes.end());
        // RIFF chunks start on even offsets. The pad byte is not counted in the chunk's size, so a
        // reader that skips only the stated 3 bytes of the LIST chunk lands one byte early.
        if (bytes.size() & 1) body.push_back(0);
    };
    if (s.junkChunkFirst) chunk("LIST", {1, 2, 3});
    if (s.dataBeforeFormat && s.withData) chunk("data", data);
    chunk("fmt ", fmt);
    if (!s.dataBeforeFormat && s.withData) chunk("data", data);
    std::vector<std::uint8_t> out;
    PutTag(out, s.riff);
    Put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The cut comes after the sizes are written, so they still promise the full length, which is
    // what makes the file truncated. The min keeps the unsigned subtraction from wrapping when the
    // cut exceeds the file.
    out.resize(out.size() - std::min(s.cutBytes, out.size()));
    return out;
}

struct ParseCase {
    const char* name;
    WavSpec spec;
    const char* error;  // null: parses
};

// With 10 bytes cut, 190 of the promised 200 data bytes remain. The header row has no frames, so
// its image is 44 bytes; losing 20 leaves 24, which ends 4 bytes into the 16-byte format chunk.
const ParseCase kParseCases[] = {
    {"mono", {}, nullptr},
    {"stereo", {.channels = 2, .frequency = 44100, .frames = 441}, nullptr},
    {"extensible PCM", {.channels = 2, .frequency = 22050, .extensible = true}, nullptr},
    {"odd chunk before format", {.junkChunkFirst = true}, nullptr},
    {"data before format", {.dataBeforeFormat = true}, nullptr},
    {"truncated data", {.cutBytes = 10}, "truncated"},
    {"truncated header", {.frames = 0, .cutBytes = 20}, "truncated"},
    {"not RIFF", {.riff = "RIFX"}, "not a RIFF"},
    {"float samples", {.format = 3, .bits = 32}, "unsupported format 3"},
    {"8-bit samples", {.bits = 8}, "unsupported 8-bit"},
    {"no channels", {.channels = 0}, "channel count"},
    {"absurd frequency", {.frequency = 5}, "frequency"},
    {"no data chunk", {.withData = false}, "no data chunk"},
};

class AudioClipParse : public ::testing::TestWithParam<ParseCase> {};

}  // namespace

// A row with an error text passes when that text occurs anywhere in the parser's message, so the
// wording around it may change freely.
TEST_P(AudioClipParse, ClipOrReason) {
    const ParseCase& c = GetParam();
    std::string error;
    auto clip = AudioClip::ParseWav(MakeWav(c.spec), "clip", &error);
    if (!c.error) {
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->channels(), c.spec.channels);
        EXPECT_EQ(clip->frequency(), int(c.spec.frequency));
        EXPECT_EQ(clip->samples(), c.spec.frames);
        EXPECT_FLOAT_EQ(clip->length(), float(c.spec.frames) / float(c.spec.frequency));
        ASSERT_EQ(clip->data().size(), size_t(c.spec.frames * c.spec.channels));
        // The size was asserted first, so the index stays inside what MakeWav wrote. A mismatch
        // ends the test at once instead of reporting every later sample too.
        for (size_t i = 0; i < clip->data().size(); ++i)
            ASSERT_EQ(clip->data()[i], SampleAt(int(i))) << "sample " << i;
    } else {
        EXPECT_EQ(clip, nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AudioClipParse, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so "8-bit samples" becomes
                             // "8_bit_samples". Two rows must not differ by punctuation alone.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The eight bytes end before the "WAVE" tag that the size field announces. The second call passes
// no bytes and no error string, so the parser must cope without either.
TEST(AudioClip, TooShortInputIsRejectedWithoutReadingPastIt) {
    const std::uint8_t bytes[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0};
    std::string error;
    EXPECT_EQ(AudioClip::ParseWav(bytes, "x", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(AudioClip::ParseWav({}, "x"), nullptr);
}

TEST(AudioClip, EncodeThenParseGivesTheSameClip) {
    std::vector<std::int16_t> samples;
    // 300 interleaved values over 3 channels make 100 whole frames.
    for (int i = 0; i < 300; ++i) samples.push_back(SampleAt(i));
    auto clip = AudioClip::Create("tone", 3, 11025, samples);
    ASSERT_NE(clip, nullptr);
    auto back = AudioClip::ParseWav(clip->EncodeWav(), "tone");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->channels(), 3);
    EXPECT_EQ(back->frequency(), 11025);
    EXPECT_EQ(back->data(), samples);
}

// Covers too few and too many channels, too low a frequency, and 3 values that cannot be split
// into stereo frames. The last line shows that an empty clip is valid as long as its shape is.
TEST(AudioClip, CreateRejectsImpossibleShapes) {
    EXPECT_EQ(AudioClip::Create("a", 0, 8000, {}), nullptr);
    EXPECT_EQ(AudioClip::Create("a", 9, 8000, {}), nullptr);
    EXPECT_EQ(AudioClip::Create("a", 1, 10, {}), nullptr);
    EXPECT_EQ(AudioClip::Create("a", 2, 8000, {1, 2, 3}), nullptr);
    EXPECT_NE(AudioClip::Create("a", 2, 8000, {}), nullptr);
}

// ---------------------------------------------------------------- files

class AudioClipFileTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // The process id keeps test processes running side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("bvb-audioclip-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        QuietLogTest::TearDown();
    }
    fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::path p = dir_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a loader.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
    fs::path dir_;
};

TEST_F(AudioClipFileTest, LoadsAFileNamedAfterItsStem) {
    auto clip = AudioClip::LoadWav(Write("block_hit.wav", MakeWav({.channels = 2})));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), "block_hit");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AudioClipFileTest, BadOrMissingFilesLogOneErrorNamingTheFile) {
    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {{Write("bad.wav", MakeWav({.riff = "JUNK"})), "not a RIFF"},
                 {Write("cut.wav", MakeWav({.cutBytes = 3})), "truncated"},
                 {dir_ / "missing.wav", "cannot open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Clearing per case lets the counts below be absolute. One error in total, one with the
        // path and one with the reason together prove that a single message holds both.
        log.Clear();
        EXPECT_EQ(AudioClip::LoadWav(c.file), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 1);
        EXPECT_EQ(log.Count(LogType::Error, c.file.string()), 1);
        EXPECT_EQ(log.Count(LogType::Error, c.reason), 1);
    }
}

// ---------------------------------------------------------------- sources on the silent back-end

class AudioSourceTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        Audio::SetBackend(silent);
        go = GameObject::Create("Speaker");
        source = go->AddComponent<AudioSource>();
        source->SetClip(Tone(0.5f));
    }
    void TearDown() override {
        // Replaces the fixture's back-end so that later tests do not start voices on this one.
        Audio::SetBackend(std::make_shared<SilentAudioBackend>());
        QuietLogTest::TearDown();
    }
    // At 1000 Hz one sample lasts a millisecond, so Tone(0.5f) holds 500 zero samples.
    static std::shared_ptr<AudioClip> Tone(float seconds) {
        return AudioClip::Create("tone", 1, 1000,
                                 std::vector<std::int16_t>(size_t(seconds * 1000)));
    }

    std::shared_ptr<SilentAudioBackend> silent = std::make_shared<SilentAudioBackend>();
    // Declared before go and source, so those are released first and the runtime outlives the
    // fixture's hold on them.
    Runtime rt{std::make_shared<ManualClock>()};
    std::shared_ptr<GameObject> go;
    std::shared_ptr<AudioSource> source;
};

TEST_F(AudioSourceTest, PlaysForTheClipsRealDuration) {
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
    rt.Step(0.3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3, 1e-6);
    // 0.3 + 0.25 = 0.55 s passes the 0.5 s clip's end, after which the position reads 0 again and
    // not the clip's length.
    rt.Step(0.25);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0);
}

TEST_F(AudioSourceTest, RealTimeCountsNotScaledGameTime) {
    Time::SetTimeScale(0);
    source->Play();
    rt.Step(0.6);
    EXPECT_FALSE(source->isPlaying());
    // The scale is set through a static call, so it has to be put back by hand. A failed EXPECT
    // does not leave the test early, so this line is still reached.
    Time::SetTimeScale(1);
}

TEST_F(AudioSourceTest, LoopingPlaysUntilStopped) {
    source->SetLoop(true);
    source->Play();
    // Twenty loops of 0.5 s use up 10 s, which leaves the position 0.2 s into the next one.
    rt.Step(10.2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2, 1e-4);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginning) {
    source->Play();
    rt.Step(0.4);
    source->Play();
    // Without a restart the voice would have reached 0.8 s and ended. The count of 1 shows that
    // the first voice was stopped, not left running beneath the second.
    rt.Step(0.4);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(silent->PlayingCount(), 1);
}

TEST_F(AudioSourceTest, MuteSilencesWithoutStopping) {
    source->SetVolume(0.6f);
    source->Play();
    // Uses the number of started voices as the latest handle, which relies on the silent back-end
    // numbering its voices from 1 in starting order.
    auto voice = [&] { return IAudioBackend::Voice(silent->StartedCount()); };
    EXPECT_FLOAT_EQ(silent->VolumeOf(voice()), 0.6f);
    source->SetMute(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(silent->VolumeOf(voice()), 0.f);
    source->SetMute(false);
    EXPECT_FLOAT_EQ(silent->VolumeOf(voice()), 0.6f);
    // Volume is limited to 1, both in the source and in the voice that is already playing.
    source->SetVolume(3);
    EXPECT_FLOAT_EQ(source->volume(), 1);
    EXPECT_FLOAT_EQ(silent->VolumeOf(voice()), 1);
}

TEST_F(AudioSourceTest, ChangingTheClipDisablingOrDestroyingStops) {
    source->Play();
    source->SetClip(source->clip());  // same clip: keeps playing
    EXPECT_TRUE(source->isPlaying());
    source->SetClip(Tone(1));
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);

    source->Play();
    Destroy(std::static_pointer_cast<Object>(go));
    // Destruction takes effect during a step. The fixture still owns the source, so it can be
    // queried afterwards.
    rt.Step(0.01);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(silent->PlayingCount(), 0);
}

// A missing clip is a quiet no-op, while playing on an inactive object warns once. The zero start
// count shows that neither attempt reached the back-end.
TEST_F(AudioSourceTest, NoClipOrDisabledSourceDoesNotPlay) {
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.Count(LogType::Warning), 0);

    source->SetClip(Tone(1));
    go->SetActive(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(log.Count(LogType::Warning, "disabled audio source"), 1);
    EXPECT_EQ(silent->StartedCount(), 0);
}

TEST(AudioBackend, SetBackendDecidesWhereNewVoicesGo) {
    Debug::SetStderrEnabled(false);
    auto first = std::make_shared<SilentAudioBackend>();
    auto second = std::make_shared<SilentAudioBackend>();
    Runtime rt(std::make_shared<ManualClock>());
    auto go = GameObject::Create("Speaker");
    auto source = go->AddComponent<AudioSource>();
    source->SetClip(AudioClip::Create("tone", 1, 1000, std::vector<std::int16_t>(1000)));
    Audio::SetBackend(first);
    source->Play();
    Audio::SetBackend(second);
    EXPECT_TRUE(source->isPlaying());  // stays with the back-end it started on
    // Restarting has to stop the old voice on the first back-end, although the second is now
    // current; otherwise the first would still count one playing.
    source->Play();
    EXPECT_EQ(first->PlayingCount(), 0);
    EXPECT_EQ(second->PlayingCount(), 1);
    Audio::SetBackend(std::make_shared<SilentAudioBackend>());
    Debug::SetStderrEnabled(true);
}

// ---------------------------------------------------------------- the generated game sounds

namespace {
fs::path GeneratedAssets() {
    // The environment variable wins over the path compiled in, and an empty value counts as unset.
    // An empty result makes the caller skip.
    if (const char* env = std::getenv("BVB_GENERATED_ASSETS_DIR"); env && *env) return env;
#ifdef BVB_GENERATED_ASSETS_DIR
    return BVB_GENERATED_ASSETS_DIR;
#else
    return {};
#endif
}
}  // namespace

TEST(GeneratedAudio, EveryGameSoundIsAValidClip) {
    const fs::path root = GeneratedAssets();
    if (root.empty() || !fs::exists(root / "Common" / "Audios"))
        GTEST_SKIP() << "generated assets not built";
    const char* names[] = {"bgm",   "block_hit", "light",     "reward_popup", "stars_popup", "good",
                           "great", "niceshoot", "excellent", "amazing",      "unbelievable"};
    for (const char* name : names) {
        auto clip = AudioClip::LoadWav(root / "Common" / "Audios" / (std::string(name) + ".wav"));
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->length(), 0.02f) << name;
        EXPECT_LT(clip->length(), 30.f) << name;
        int peak = 0;
        // Widened to int because the magnitude of -32768 does not fit in 16 bits. A sample at
        // either end of the range then fails the upper bound.
        for (std::int16_t s : clip->data()) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 1000) << name << " is silent";
        EXPECT_LT(peak, 32767) << name << " clips";
    }
}

// ---------------------------------------------------------------- SDL2_mixer on the dummy device

TEST(SdlMixerBackend, PlaysStopsAndGrowsChannelsOnTheDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    // SDL picks its driver when audio is opened, so the variable has to be set before this call
    // and can be removed straight after it.
    auto backend = SdlMixerBackend::Open(&error);
    ::unsetenv("SDL_AUDIODRIVER");
    if (!backend) GTEST_SKIP() << "no dummy audio device: " << error;
    Runtime rt(std::make_shared<ManualClock>());
    auto clip = AudioClip::Create("tone", 1, 22050, std::vector<std::int16_t>(22050 * 5, 1000));
    ASSERT_NE(clip, nullptr);
    std::vector<IAudioBackend::Voice> voices;
    // Forty voices at once exceed SDL_mixer's default of 8 channels, and each must still get a
    // valid handle; 0 means nothing was started.
    for (int i = 0; i < 40; ++i) voices.push_back(backend->Play(clip, 0.5f, i % 2 == 0));
    for (auto v : voices) {
        ASSERT_NE(v, 0u);
        EXPECT_TRUE(backend->IsPlaying(v));
    }
    // The position follows the runtime's manual clock and not the device, so it can be checked
    // almost exactly.
    rt.Step(1.5);
    EXPECT_NEAR(backend->Position(voices[0]), 1.5, 1e-6);
    backend->SetVolume(voices[0], 0.1f);
    backend->Stop(voices[0]);
    EXPECT_FALSE(backend->IsPlaying(voices[0]));
    EXPECT_DOUBLE_EQ(backend->Position(voices[0]), 0);
    auto next = backend->Play(clip, 1, false);  // takes the freed channel
    EXPECT_TRUE(backend->IsPlaying(next));
    // A handle stands for one play and not for a channel, so the stopped one must stay dead when
    // its channel is reused.
    EXPECT_FALSE(backend->IsPlaying(voices[0]));
    EXPECT_EQ(backend->Play(nullptr, 1, false), 0u);
}
