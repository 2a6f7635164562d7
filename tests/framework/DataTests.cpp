/*
 * Tests the save layer from the cipher and the settings up to whole records on disk, in good,
 * damaged, missing and contested files. The sample records list their fields through a DataFields
 * visitor, and most tests save with one object and load with a new one, which works because
 * objects of one class share a file. Settings and the persistent data path are process-wide, so
 * the fixtures set them before a test and reset them after it. Background writing needs a living
 * Engine::Runtime; without one the same calls write at once. Tests that use it must wait for
 * pending writes before they look at the file.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "framework/Data/DataSettings.h"
#include "framework/Data/SecurityUtils.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

using namespace OFramework;
using Engine::LogType;
namespace fs = std::filesystem;

namespace {

// 16 bytes, the length that the key checks below accept. The fixed cipher texts in
// SecurityUtilsTest were made with this key, so changing it breaks them.
constexpr const char* kTestKey = "0123456789abcdef";

// ---- sample records ---------------------------------------------------------------------------

enum class Kind { None = 0, Brick = 1, Trigger = 2 };

struct Item {
    int id = 0;
    int count = 0;
    // The order of the calls is the order of the members in the saved JSON, and the names are the
    // keys in the file. Each call returns the visitor, which allows the chain.
    void Fields(DataFields& f) { f("id", id)("count", count); }
    friend bool operator==(const Item&, const Item&) = default;
};

struct Bag {
    std::vector<Item> _items;
    std::vector<int> _skins;
    int _skin = 0;
    int afterReads = 0;  // not saved
    void Fields(DataFields& f) { f("_items", _items)("_skins", _skins)("_skin", _skin); }
    // Runs for a nested value as well as for a whole record. The counter is left out of Fields, so
    // it shows this object's reads and is not overwritten by a load.
    void OnAfterDeserialize() { ++afterReads; }
};

// Has one field of each kind the visitor must handle: signed and unsigned integers, both floating
// point types, bool, string, enum, a nested object and a vector. The defaults differ from zero
// where a test must tell "kept the default" from "read as zero".
class SampleData : public DataBase {
public:
    static constexpr std::string_view TypeName = "Tests.SampleData";
    SampleData() : DataBase(TypeName) {}

    int level = 1;
    std::int64_t stamp = 0;
    float ratio = 0.1f;
    double precise = 0.25;
    bool isMute = false;
    std::string name = "player";
    Kind kind = Kind::Brick;
    Bag bag;
    std::vector<int> graphs;
    std::uint32_t coins = 0;

    // Count the calls of the two hooks below. They are not listed in Fields, so they never reach
    // the file.
    int onLoads = 0;
    int afterReads = 0;

    void Fields(DataFields& f) override {
        f("level", level)("stamp", stamp)("ratio", ratio)("precise", precise)("isMute", isMute);
        f("name", name)("kind", kind)("bag", bag)("graphs", graphs)("coins", coins);
    }

protected:
    void OnLoad() override { ++onLoads; }
    void OnAfterDeserialize() override { ++afterReads; }
};

// A second class with a `level` of its own, so a test can show that equal field names in different
// classes don't meet in one file. Its type name has no namespace part.
class OtherData : public DataBase {
public:
    static constexpr std::string_view TypeName = "OtherData";
    OtherData() : DataBase(TypeName) {}
    int level = 7;
    void Fields(DataFields& f) override { f("level", level); }
};

/// A derived record lists its base's fields first.
class DerivedData : public OtherData {
public:
    std::vector<std::vector<int>> grid;
    std::string DataPath() const override { return "Derived.sav"; }
    void Fields(DataFields& f) override {
        // Without this call the level of the base class would be missing from the file, since the
        // override replaces the whole list.
        OtherData::Fields(f);
        f("grid", grid);
    }
};

// A file that can't be opened gives an empty string, the same as an empty file, so tests that need
// the difference check for existence separately.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    // The folder is normally made by the first save or load. Tests that plant a file before that
    // need it now, or the stream would fail to open without a word.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns 0 for a missing file. A changed number shows that the file was replaced, even when its
// content is the same.
ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets the encryption and the key and leaves the root folder at its default, which the fixture's
// SaveFile repeats by hand.
std::shared_ptr<DataSettings> MakeSettings(bool crypted, std::string key = kTestKey) {
    auto s = std::make_shared<DataSettings>();
    s->isAesCrypted = crypted;
    s->aesCryptKey = std::move(key);
    return s;
}

/// Steps the engine until `done` holds, letting the background writer finish between frames.
bool StepUntil(Engine::Runtime& rt, const std::function<bool()>& done) {
    // The limit of 50 frames turns a task that never completes into a failed check instead of a
    // hanging test. The wait inside the loop is needed because frames on a manual clock pass far
    // faster than a disk write.
    for (int i = 0; i < 50 && !done(); ++i) {
        DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        rt.Step(1.0 / 60.0);
    }
    return done();
}

class DataTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        static std::atomic<int> counter{0};
        _dir = fs::temp_directory_path() /
               ("bvb-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(_dir);
        // The path must be set before a record asks for its file, or the test would write into the
        // real data folder. It is not created here, so tests can also see the folder being made.
        Engine::Application::SetPersistentDataPath(_dir);
        DataBase::SetSettings(MakeSettings(true));
    }
    void TearDown() override {
        // Comes first, because a write still in the queue could put files back into the folder
        // while it is being removed, or could meet settings that are already reset.
        ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
        DataBase::SetSettings(nullptr);
        Engine::Application::SetPersistentDataPath({});
        std::error_code ec;
        fs::remove_all(_dir, ec);
        QuietLogTest::TearDown();
    }

    // The path is put together by hand and not taken from FilePath(), so a mistake in the record's
    // own path shows up as a missing file.
    fs::path SaveFile(std::string_view name = "SampleData") const {
        return _dir / "GameSaveData" / name;
    }
    static std::string Corrupt(const fs::path& file) {
        return ReadAll(fs::path(file.string() + ".corrupt"));
    }
    static bool HasCorrupt(const fs::path& file) {
        return fs::exists(fs::path(file.string() + ".corrupt"));
    }
    int Warnings() const { return log.Count(LogType::Warning); }
    int Errors() const { return log.Count(LogType::Error); }

    fs::path _dir;
};

// ---- SecurityUtils --------------------------------------------------------------------------

TEST(SecurityUtilsTest, EncryptsLikeAesEcbPkcs7WithBase64) {
    // Eleven bytes are padded to one 16-byte block, which Base64 turns into 24 characters. Fixed
    // results pin the format itself: a round trip alone would also pass if both directions changed
    // together, and existing saves would become unreadable.
    EXPECT_EQ(SecurityUtils::AesEncrypt("hello world", kTestKey), "gWw+4H3MeCbNGjEwCRte5d==");
    EXPECT_EQ(SecurityUtils::AesEncrypt("{\"a\":1}", kTestKey), "4Bu2yOikMUYfFkhodEsv7w==");
    EXPECT_EQ(SecurityUtils::AesDecrypt("gWw+4H3MeCbNGjEwCRte5d==", kTestKey), "hello world");
    // Longer than one block and with characters of several bytes, so both the chaining of blocks
    // and the byte-wise padding are covered.
    std::string text = "存档 {\"level\":3} " + std::string(100, 'x');
    EXPECT_EQ(SecurityUtils::AesDecrypt(SecurityUtils::AesEncrypt(text, kTestKey), kTestKey), text);
}

TEST(SecurityUtilsTest, EmptyInEmptyOut) {
    // PKCS7 would turn empty input into a whole block of padding; here it stays empty in both
    // directions. An empty save file therefore never counts as damaged cipher text.
    EXPECT_EQ(SecurityUtils::AesEncrypt("", kTestKey), "");
    EXPECT_EQ(SecurityUtils::AesDecrypt("", kTestKey), "");
}

TEST(SecurityUtilsTest, DecryptFailuresThrowWithoutTheKey) {
    // The text has exactly 16 bytes, so its padding fills a second block. Decrypted with the wrong
    // key, that block holds no valid padding, which is how the wrong key is noticed.
    const std::string other = SecurityUtils::AesEncrypt("some plain text!", "fedcba9876543210");
    struct Case {
        const char* what;
        std::string text;
        std::string key;
    } cases[] = {
        {"plain JSON", "{\"level\":1}", kTestKey},
        {"not a multiple of 4", "QUJDRA=", kTestKey},
        {"wrong cipher length", "QUJD", kTestKey},
        {"padding under another key", other, kTestKey},
        {"short key", "gWw+4H3MeCbNGjEwCRte5d==", "short-secret"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            SecurityUtils::AesDecrypt(c.text, c.key);
            ADD_FAILURE() << "no exception";
        } catch (const CryptoException& e) {
            // The message may end up in a log, so it must not contain the key. EXPECT_THROW can't
            // look at the message, hence the try block.
            EXPECT_EQ(std::string(e.what()).find(c.key), std::string::npos);
        }
    }
    EXPECT_THROW(SecurityUtils::AesEncrypt("x", "short-secret"), CryptoException);
}

TEST(SecurityUtilsTest, Md5IsLowerCaseHexOfTheUtf8Bytes) {
    EXPECT_EQ(SecurityUtils::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(SecurityUtils::GetMd5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Two characters of three bytes each. Hashing another encoding of the same text would give a
    // different value.
    EXPECT_EQ(SecurityUtils::GetMd5Hash("存档"), "cb8123bcda98541971a4677ef6262c93");
}

// ---- DataSettings ---------------------------------------------------------------------------

TEST(DataSettingsTest, Utf8Validation) {
    // The bad rows each break a different rule. For example 0xE5 announces three bytes and just
    // two are there, and F4 90 80 80 would decode to 0x110000, one past the last code point.
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii", true},
        {"存档设置", true},
        {"\xF0\x9F\x8E\xAE", true},   // U+1F3AE
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE5\xAD", false},          // truncated
        {"\x80", false},              // stray continuation
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

// Load reads the key from an environment variable, so a value from the developer's shell or from
// the test before could change the result. It is therefore cleared both before and after each
// test.
class DataSettingsLoadTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        ::unsetenv(DataSettings::KeyEnvironmentVariable);
    }
    void TearDown() override {
        ::unsetenv(DataSettings::KeyEnvironmentVariable);
        DataBase::SetSettings(nullptr);
        QuietLogTest::TearDown();
    }
};

TEST_F(DataSettingsLoadTest, ShippedRecord) {
    auto s = DataSettings::Load();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SettingsName(), "存档设置");
    EXPECT_EQ(s->PriotyInWindow(), 1);
    EXPECT_EQ(s->dataRootPath, "GameSaveData");
    EXPECT_TRUE(s->isAesCrypted);
    // Checks the length and not the value, so the key can be changed without touching this test.
    EXPECT_EQ(s->aesCryptKey.size(), 16u);
    EXPECT_TRUE(s->IsKeyValid());
    EXPECT_EQ(log.Count(LogType::Error), 0);
    // The key never reaches the log.
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.message.find(s->aesCryptKey), std::string::npos);
}

TEST_F(DataSettingsLoadTest, EnvironmentKeyReplacesTheShippedOne) {
    ::setenv(DataSettings::KeyEnvironmentVariable, "A1b2C3d4E5f6G7h8", 1);
    auto s = DataSettings::Load();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->aesCryptKey, "A1b2C3d4E5f6G7h8");
    ::setenv(DataSettings::KeyEnvironmentVariable, "", 1);  // empty: the shipped key stays
    EXPECT_NE(DataSettings::Load()->aesCryptKey, "");
}

TEST_F(DataSettingsLoadTest, InvalidKeysAreReportedWithoutTheKey) {
    // One key of 12 bytes, one of 17, and one of 16 bytes that is not valid UTF-8: the right
    // length alone does not make a key valid.
    const char* keys[] = {"short-secret", "seventeen-secret!",
                          "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                          "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"};
    for (const char* key : keys) {
        // The count below has to be one for each key, so the entries of the round before must go.
        log.Clear();
        ::setenv(DataSettings::KeyEnvironmentVariable, key, 1);
        auto s = DataSettings::Load();
        ASSERT_TRUE(s);
        // Load still returns an object for a bad key. Callers have to ask IsUsable before they
        // rely on it; a null check is not enough.
        EXPECT_FALSE(s->IsUsable());
        EXPECT_EQ(log.Count(LogType::Error, "save key"), 1);
        for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(key), std::string::npos);
    }
    // Multi-byte characters count by bytes: 4 × 3 + 4 = 16.
    DataSettings s;
    s.aesCryptKey = "存档存档abcd";
    EXPECT_TRUE(s.IsKeyValid());
    s.aesCryptKey = "bad";
    s.isAesCrypted = false;
    EXPECT_TRUE(s.IsUsable());  // no encryption, no key needed
}

TEST_F(DataTest, InvalidKeyDisablesLoadAndSave) {
    DataBase::SetSettings(MakeSettings(true, "short-secret"));
    SampleData d;
    d.LoadData();
    // The load hook runs even though nothing could be read, so a record can finish its setup on
    // defaults. Unlike a normal first start, no empty file is created.
    EXPECT_EQ(d.onLoads, 1);
    EXPECT_EQ(d.level, 1);
    EXPECT_FALSE(fs::exists(SaveFile()));
    d.level = 5;
    EXPECT_FALSE(d.Save());
    EXPECT_FALSE(fs::exists(SaveFile()));
    // No Runtime exists here, so the task is complete on return. The failure stays inside it and
    // is thrown when Result is called, not by SaveAsync.
    auto task = d.SaveAsync();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), DataException);
    EXPECT_THROW(d.CreateSaveString(), DataException);
    EXPECT_EQ(log.Count(LogType::Error, "refused"), 2);
    for (const auto& e : log.Entries())
        EXPECT_EQ(e.message.find("short-secret"), std::string::npos);
}

// ---- paths and format -----------------------------------------------------------------------

TEST_F(DataTest, PathsFollowTheSettings) {
    SampleData d;
    EXPECT_EQ(d.ShortName(), "SampleData");
    EXPECT_EQ(d.DataPath(), "SampleData");
    EXPECT_EQ(d.DirectoryPath(), _dir / "GameSaveData");
    EXPECT_EQ(d.FilePath(), _dir / "GameSaveData" / "SampleData");
    auto s = MakeSettings(true);
    // The folder is looked up from the settings in force at the call. The override of DataPath
    // replaces just the file name, so the derived record still follows the new root.
    s->dataRootPath = "Saves";
    DataBase::SetSettings(s);
    DerivedData derived;
    EXPECT_EQ(derived.FilePath(), _dir / "Saves" / "Derived.sav");
}

TEST_F(DataTest, JsonMembersComeInFieldOrder) {
    DataBase::SetSettings(MakeSettings(false));
    SampleData d;
    d.bag._items = {{3001, 10}, {3002, 0}};
    d.bag._skins = {4};
    d.graphs = {2, 1};
    // The text is compared whole, because the member order is part of the format. It also pins
    // that the enum is saved as its number, and that the float 0.1f is written as 0.1 and not as
    // the longer decimal form of its double value.
    EXPECT_EQ(d.CreateSaveString(),
              R"({"level":1,"stamp":0,"ratio":0.1,"precise":0.25,"isMute":false,"name":"player",)"
              R"("kind":1,"bag":{"_items":[{"id":3001,"count":10},{"id":3002,"count":0}],)"
              R"("_skins":[4],"_skin":0},"graphs":[2,1],"coins":0})");
    DerivedData derived;
    derived.grid = {{1, 2}, {}};
    EXPECT_EQ(derived.CreateSaveString(), R"({"level":7,"grid":[[1,2],[]]})");
}

TEST_F(DataTest, TextIsValidJsonForAnyValue) {
    DataBase::SetSettings(MakeSettings(false));
    const std::string names[] = {
        "",
        "quote \" backslash \\ slash /",
        std::string("controls \b\f\n\r\t \x01\x1f \x7f end") + '\0' + "after nul",
        "存档设置 \xF0\x9F\x8E\xAE",
    };
    for (const auto& name : names) {
        SampleData d;
        d.name = name;
        const std::string text = d.ToJsonText();
        // The JSON library's own escaping serves as the yardstick, so the record's text must
        // escape each character in the same way.
        EXPECT_NE(text.find(nlohmann::ordered_json(name).dump()), std::string::npos) << text;
        ASSERT_TRUE(d.Save());
        SampleData loaded;
        loaded.LoadData();
        EXPECT_EQ(loaded.name, name);
    }
    // Invalid UTF-8 is saved with replacement characters rather than failing the save.
    SampleData bad;
    // C3 needs a continuation byte and gets 28, so C3 is replaced and 28 stays as "(". FF is
    // replaced alone, and the cut-off pair E5 AD turns into two replacement characters, one for
    // each byte.
    bad.name = "ok \xC3\x28 \xFF \xE5\xAD";
    ASSERT_TRUE(bad.Save());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.name, "ok \xEF\xBF\xBD( \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Warnings(), 0);

    // Numbers: shortest exact text; non-finite values are null and read back as the default.
    SampleData n;
    // The edges of each type: the largest float, the smallest normal double in size, the lowest
    // 64-bit and the highest unsigned 32-bit integer. One lost digit or a detour through a
    // narrower type would show.
    n.ratio = 3.4028235e38f;
    n.precise = -2.2250738585072014e-308;
    n.stamp = std::numeric_limits<std::int64_t>::min();
    n.coins = std::numeric_limits<std::uint32_t>::max();
    ASSERT_TRUE(n.Save());
    SampleData back;
    back.LoadData();
    EXPECT_EQ(back.ratio, n.ratio);
    EXPECT_EQ(back.precise, n.precise);
    EXPECT_EQ(back.stamp, n.stamp);
    EXPECT_EQ(back.coins, n.coins);
    n.precise = -0.0;
    ASSERT_TRUE(n.Save());
    SampleData negativeZero;
    negativeZero.LoadData();
    // -0.0 == 0.0 is true, so comparing the values would not notice a lost sign.
    EXPECT_TRUE(std::signbit(negativeZero.precise));
    n.precise = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(n.ToJsonText().find(R"("precise":null)"), std::string::npos);
}

TEST_F(DataTest, FirstStartCreatesAnEmptyFileAndKeepsDefaults) {
    SampleData d;
    d.LoadData();
    ASSERT_TRUE(fs::exists(SaveFile()));
    // The file exists with zero bytes after the load. A later start takes it for a new save, not
    // for a damaged one, as EmptyFileIsANewSave checks.
    EXPECT_EQ(fs::file_size(SaveFile()), 0u);
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.name, "player");
    EXPECT_FLOAT_EQ(d.ratio, 0.1f);
    EXPECT_EQ(d.onLoads, 1);
    // Both hooks run once although no JSON was read, so code that derives state from the fields
    // can rely on them on the first start too.
    EXPECT_EQ(d.afterReads, 1);
    EXPECT_EQ(d.bag.afterReads, 1);
    EXPECT_TRUE(log.Entries().empty());

    // The first Save writes Base64 of the encrypted JSON.
    ASSERT_TRUE(d.Save());
    std::string text = ReadAll(SaveFile());
    EXPECT_EQ(text.find('{'), std::string::npos);
    EXPECT_EQ(SecurityUtils::AesDecrypt(text, kTestKey), d.ToJsonText());
    // Building the text twice gives the same bytes, because this encryption adds no random part.
    // The test with the killed writer depends on that when it compares the file with texts made in
    // advance.
    EXPECT_EQ(text, d.CreateSaveString());
}

TEST_F(DataTest, SaveAndLoadRoundTrip) {
    SampleData d;
    d.level = 42;
    d.stamp = 1735689600123;
    d.ratio = 0.3f;
    d.precise = 1.0 / 3.0;
    d.isMute = true;
    d.name = "名字 \"quoted\"\n";
    d.kind = Kind::Trigger;
    // Above 2,147,483,647, so it would come back wrong if it passed through a signed 32-bit
    // integer.
    d.coins = 4000000000u;
    for (int i = 0; i < 300; ++i) d.bag._items.push_back({3000 + i, i * 7});
    for (int i = 0; i < 200; ++i) d.graphs.push_back(i);
    d.bag._skin = 9;
    ASSERT_TRUE(d.Save());

    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 42);
    EXPECT_EQ(loaded.stamp, 1735689600123);
    EXPECT_EQ(loaded.ratio, 0.3f);
    EXPECT_EQ(loaded.precise, 1.0 / 3.0);
    EXPECT_TRUE(loaded.isMute);
    EXPECT_EQ(loaded.name, d.name);
    EXPECT_EQ(loaded.kind, Kind::Trigger);
    EXPECT_EQ(loaded.coins, 4000000000u);
    EXPECT_EQ(loaded.bag._items, d.bag._items);
    EXPECT_EQ(loaded.graphs, d.graphs);
    EXPECT_EQ(loaded.bag._skin, 9);
    EXPECT_EQ(loaded.onLoads, 1);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(LoadDataRecord<SampleData>()->bag._items.size(), 300u);
}

TEST_F(DataTest, UnencryptedSavesArePlainJson) {
    DataBase::SetSettings(MakeSettings(false));
    SampleData d;
    d.level = 3;
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(ReadAll(SaveFile()), d.ToJsonText());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 3);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DataTest, PlainJsonLoadsWithEncryptionOnAfterTheInformation) {
    for (std::string prefix : {"", "\xEF\xBB\xBF"}) {
        log.Clear();
        // Encryption is on and the file holds readable JSON, once with a byte order mark in front.
        // Decryption fails, the text is then parsed as it is, and that counts as information: no
        // warning and no copy set aside.
        WriteAll(SaveFile(), prefix + R"({"level":12,"name":"plain","bag":{"_skin":3}})");
        SampleData d;
        d.LoadData();
        EXPECT_EQ(d.level, 12);
        EXPECT_EQ(d.name, "plain");
        EXPECT_EQ(d.bag._skin, 3);
        EXPECT_EQ(log.Count(LogType::Log, "解密失败，使用存档源文件:"), 1);
        EXPECT_EQ(Warnings(), 0);
        EXPECT_FALSE(HasCorrupt(SaveFile()));
    }
}

TEST_F(DataTest, MissingFieldsKeepTheirDefaults) {
    DataBase::SetSettings(MakeSettings(false));
    WriteAll(SaveFile(), R"({"stamp":5,"bag":{"_skins":[1,2]},"unknown":{"x":1}})");
    SampleData d;
    // Set before the load to tell two behaviours apart. If the nested object were rebuilt from
    // scratch, _skin would fall back to 0 instead of staying 4.
    d.bag._skin = 4;
    d.LoadData();
    EXPECT_EQ(d.stamp, 5);
    EXPECT_EQ(d.bag._skins, (std::vector<int>{1, 2}));
    EXPECT_EQ(d.bag._skin, 4);  // a nested object is read into the existing value
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.name, "player");
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(DataTest, RecordsShareFilesByClassOnly) {
    SampleData a;
    OtherData other;
    a.level = 10;
    other.level = 20;
    ASSERT_TRUE(a.Save());
    ASSERT_TRUE(other.Save());
    EXPECT_NE(a.FilePath(), other.FilePath());

    SampleData b;
    b.level = 30;
    ASSERT_TRUE(b.Save());  // same class, same file: the last Save wins

    SampleData loaded;
    OtherData loadedOther;
    loaded.LoadData();
    loadedOther.LoadData();
    EXPECT_EQ(loaded.level, 30);
    EXPECT_EQ(loadedOther.level, 20);
}

// ---- damaged files --------------------------------------------------------------------------

TEST_F(DataTest, DamagedFilesFallBackToDefaultsAndAreKeptAside) {
    SampleData good;
    good.level = 9;
    // Both texts carry level 9, so the expected level of 1 shows that nothing from the intact half
    // of a cut-off file gets into the record.
    const std::string encrypted = good.CreateSaveString();
    const std::string plain = good.ToJsonText();
    const std::string deep =
        R"({"level":)" + std::string(20000, '[') + std::string(20000, ']') + "}";
    // 255 brackets inside the outer object make exactly 256 levels, the deepest that is accepted.
    // The brackets inside the name are text and must not count. The file therefore parses, and the
    // complaint is about an array standing where `level` needs a number.
    const std::string nested =
        R"({"name":"[[[[","level":)" + std::string(255, '[') + std::string(255, ']') + "}";
    // Two kinds of damage are mixed here. Where the text can't be parsed, the whole record falls
    // back to defaults, even if `level` was readable. Where single fields are wrong, the warning
    // names the field. In both kinds the original is kept as a .corrupt copy.
    struct Case {
        const char* what;
        std::string content;
        int expectLevel;  // after the load
        const char* warning;
    } cases[] = {
        {"garbage", "\x01\x02 garbage \xFE", 1, "直接解析失败，清档:"},
        {"truncated ciphertext", encrypted.substr(0, encrypted.size() / 2), 1,
         "直接解析失败，清档:"},
        {"truncated JSON", plain.substr(0, plain.size() / 2), 1, "直接解析失败，清档:"},
        {"invalid UTF-8",
         R"({"level":4,"name":"bad )"
         "\xC3\x28"
         R"("})",
         1, "直接解析失败，清档:"},
        {"not an object", "[1,2,3]", 1, "直接解析失败，清档:"},
        {"whitespace", " \n", 1, "直接解析失败，清档:"},
        {"deep nesting", deep, 1, "nests deeper than 256 levels"},
        {"nesting within the limit", nested, 1, "field \"level\""},
        {"wrong types",
         R"({"level":"ten","isMute":1,"graphs":[1,"a"],"bag":{"_skin":true},)"
         R"("coins":-1,"stamp":77})",
         1, "field \"bag._skin\""},
        {"out of range", R"({"level":3000000000,"ratio":1e300,"stamp":9007199254740993})", 1,
         "field \"level\""},
        {"number overflow", R"({"level":2,"precise":1e999})", 1, "直接解析失败，清档:"},
        {"huge", std::string(DataBase::MaxFileSize + 4 * 1024 * 1024, ' '), 1,
         "直接解析失败，清档:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        // Without this the copy from the case before would satisfy the checks below.
        fs::remove(SaveFile().string() + ".corrupt");
        WriteAll(SaveFile(), c.content);
        SampleData d;
        d.LoadData();
        EXPECT_EQ(d.level, c.expectLevel);
        EXPECT_EQ(d.onLoads, 1);
        EXPECT_GE(log.Count(LogType::Warning, c.warning), 1);
        EXPECT_EQ(log.Count(LogType::Warning, ".corrupt"), 1);
        ASSERT_TRUE(HasCorrupt(SaveFile()));
        // Compared inside EXPECT_TRUE so that a failure does not print both contents, which run to
        // megabytes in the last case.
        EXPECT_TRUE(Corrupt(SaveFile()) == c.content);
        // The next Save replaces the damaged file; the copy stays.
        ASSERT_TRUE(d.Save());
        SampleData reloaded;
        reloaded.LoadData();
        // Either the defaults or the readable rest was saved over the damage, so the second load
        // must work without the copy, which is not touched again.
        EXPECT_EQ(reloaded.level, c.expectLevel);
        EXPECT_TRUE(HasCorrupt(SaveFile()));
    }
}

TEST_F(DataTest, WrongTypesKeepOnlyThoseFields) {
    DataBase::SetSettings(MakeSettings(false));
    WriteAll(SaveFile(),
             R"({"level":"ten","stamp":77,"isMute":1,"name":"ok","graphs":[1,"a"],)"
             R"("bag":{"_items":[{"id":1,"count":"x"},{"id":2,"count":5}],"_skin":true},)"
             R"("coins":-1,"kind":2})");
    SampleData d;
    // A value other than the default shows what happens to a vector of numbers with one bad
    // element: it is kept whole as it was, and the good element 1 is not taken over.
    d.graphs = {5};
    d.LoadData();
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.stamp, 77);
    EXPECT_FALSE(d.isMute);
    EXPECT_EQ(d.name, "ok");
    EXPECT_EQ(d.graphs, (std::vector<int>{5}));
    // A vector of objects behaves differently: it is replaced, and just the bad member inside
    // falls back to its default. The first item keeps id 1 and gets count 0.
    EXPECT_EQ(d.bag._items, (std::vector<Item>{{1, 0}, {2, 5}}));
    EXPECT_EQ(d.bag._skin, 0);
    EXPECT_EQ(d.coins, 0u);
    EXPECT_EQ(d.kind, Kind::Trigger);
    for (const char* field : {"\"level\"", "\"isMute\"", "\"graphs\"", "\"bag._items[0].count\"",
                              "\"bag._skin\"", "\"coins\""})
        EXPECT_EQ(log.Count(LogType::Warning, field), 1) << field;
    // The six fields above and no more, so no good field is reported and no bad one twice.
    EXPECT_EQ(log.Count(LogType::Warning, "Save SampleData: field"), 6);
}

TEST_F(DataTest, EmptyFileIsANewSave) {
    WriteAll(SaveFile(), "");
    SampleData d;
    d.level = 3;
    d.LoadData();
    EXPECT_EQ(d.level, 3);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(HasCorrupt(SaveFile()));
}

TEST_F(DataTest, AnOlderCorruptCopyIsReplaced) {
    WriteAll(SaveFile().string() + ".corrupt", "old copy");
    WriteAll(SaveFile(), "new damage");
    SampleData d;
    d.LoadData();
    // One copy is kept for each file, and the newest damage wins.
    EXPECT_EQ(Corrupt(SaveFile()), "new damage");
}

TEST_F(DataTest, UnreadableSaveLogsAnErrorAndKeepsDefaults) {
    fs::create_directories(SaveFile());  // a folder where the file should be
    SampleData d;
    d.level = 2;
    d.LoadData();
    EXPECT_EQ(d.level, 2);
    EXPECT_EQ(d.onLoads, 1);
    EXPECT_GE(Errors(), 1);
    // A file can't be moved over a folder, so the save fails. It reports that by its return value
    // and one log line, not by an exception.
    EXPECT_FALSE(d.Save());
    EXPECT_EQ(log.Count(LogType::Error, "Save SampleData failed"), 1);
}

// ---- identical saves ------------------------------------------------------------------------

TEST_F(DataTest, IdenticalSaveSkipsTheDiskWrite) {
    SampleData d;
    d.level = 2;
    ASSERT_TRUE(d.Save());
    // The inode tells a skipped write from a repeated one, which the content can't: both leave the
    // same bytes.
    const ino_t first = InodeOf(SaveFile());
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(InodeOf(SaveFile()), first);  // every real write replaces the file

    d.level = 3;
    ASSERT_TRUE(d.Save());
    const ino_t second = InodeOf(SaveFile());
    EXPECT_NE(second, first);

    // The file was removed or replaced behind our back: write again.
    fs::remove(SaveFile());
    ASSERT_TRUE(d.Save());
    EXPECT_TRUE(fs::exists(SaveFile()));
    const std::string saved = ReadAll(SaveFile());
    // The foreign content has the same length on purpose. A check of the file size alone would
    // take it for the saved text and skip the write.
    WriteAll(SaveFile(), std::string(saved.size(), 'x'));
    ASSERT_TRUE(d.Save());
    EXPECT_EQ(ReadAll(SaveFile()), saved);

    // Another object of the class saved other content in between.
    SampleData other;
    other.level = 99;
    ASSERT_TRUE(other.Save());
    // The text of `d` is the same as at its last save, yet the file now holds level 99. Whether to
    // skip therefore can't be decided from what this object wrote last.
    ASSERT_TRUE(d.Save());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 3);
}

// ---- asynchronous saves ---------------------------------------------------------------------

TEST_F(DataTest, SaveAsyncCompletesOnALaterFrame) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    SampleData d;
    d.level = 5;
    auto task = d.SaveAsync();
    d.level = 6;  // the text was taken at the call
    // Even if the writer has already finished, the task completes inside a step of the engine, so
    // code waiting for it continues on a frame and not in the middle of this one.
    EXPECT_FALSE(task.IsCompleted());
    ASSERT_TRUE(StepUntil(rt, [&] { return task.IsCompleted(); }));
    EXPECT_NO_THROW(task.Result());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 5);
}

TEST_F(DataTest, SaveAfterSaveAsyncKeepsTheNewerContent) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    SampleData d;
    std::vector<Engine::Task<void>> tasks;
    for (int i = 0; i < 20; ++i) {
        d.level = 100 + i;
        // The list grows by 50 numbers a round, up to 1000, so that writes are likely to be still
        // waiting when the synchronous save comes.
        for (int k = 0; k < 50; ++k) d.graphs.push_back(k);  // slower writes
        tasks.push_back(d.SaveAsync());
    }
    d.level = 7;
    ASSERT_TRUE(d.Save());
    ASSERT_TRUE(StepUntil(rt, [&] {
        for (auto& t : tasks)
            if (!t.IsCompleted()) return false;
        return true;
    }));
    // Saves that were overtaken by the newer one must still complete, and without an error. Code
    // that waits for them would otherwise hang or report a loss that did not happen.
    for (auto& t : tasks) EXPECT_NO_THROW(t.Result());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 7);

    // The last of several asynchronous saves wins too.
    d.level = 8;
    auto a = d.SaveAsync();
    d.level = 9;
    auto b = d.SaveAsync();
    ASSERT_TRUE(StepUntil(rt, [&] { return a.IsCompleted() && b.IsCompleted(); }));
    SampleData last;
    last.LoadData();
    EXPECT_EQ(last.level, 9);
}

TEST_F(DataTest, SaveAsyncReportsAFailedWrite) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    fs::create_directories(SaveFile() / "blocker");  // a non-empty folder cannot be replaced
    SampleData d;
    auto task = d.SaveAsync();
    ASSERT_TRUE(StepUntil(rt, [&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsFaulted());
    // The error is stored in the task and thrown here. A caller that drops the task never sees the
    // exception.
    EXPECT_THROW(task.Result(), std::exception);
}

TEST_F(DataTest, SaveAsyncWithoutAnEngineWritesAtOnce) {
    SampleData d;
    d.level = 4;
    auto task = d.SaveAsync();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_NO_THROW(task.Result());
    SampleData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 4);
}

TEST_F(DataTest, SaveAsyncCreatesTheMissingFolder) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    // Neither a load nor a synchronous save has run, so the asynchronous path has to create the
    // folder itself.
    SampleData d;
    auto task = d.SaveAsync();
    ASSERT_TRUE(StepUntil(rt, [&] { return task.IsCompleted(); }));
    EXPECT_NO_THROW(task.Result());
    EXPECT_TRUE(fs::exists(SaveFile()));
}

// ---- crash safety ---------------------------------------------------------------------------

TEST_F(DataTest, AKilledWriterLeavesOneOfTheTwoContents) {
    SampleData a;
    SampleData b;
    for (int i = 0; i < 400; ++i) {
        a.bag._items.push_back({i, i});
        // Same number of items but different values, so a file mixed from both versions matches
        // neither text.
        b.bag._items.push_back({i, -i});
    }
    a.name = "A";
    b.name = "B";
    const std::string textA = a.CreateSaveString();
    const std::string textB = b.CreateSaveString();
    // Done before the fork, so there is a complete file even if the child is killed during its
    // first save.
    ASSERT_TRUE(a.Save());

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // fork copies just the calling thread. A lock held by the background writer at that moment
    // would stay locked in the child for good, so the writer has to be idle first.
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    constexpr int kReportAfter = 20;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // When the parent dies, the child gets a new parent and the loop below ends, so an aborted
        // test run leaves no process writing on.
        const pid_t parent = ::getppid();
        for (int i = 1; i < 1000000 && ::getppid() == parent; ++i) {
            // Odd rounds save b and even ones a, starting from a file that holds a. The content
            // differs each time, so no save is skipped as identical and the kill can hit a real
            // write.
            if (!((i % 2) ? b.Save() : a.Save())) ::_exit(2);
            // One byte after 20 saves tells the parent that writing is under way. The loop goes
            // on, so the kill comes while the child is still saving.
            if (i == kReportAfter) {
                const char done = 'N';
                if (::write(fds[1], &done, 1) != 1) ::_exit(3);
            }
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    // Waits 10 seconds at most. The result is kept and asserted after the kill and waitpid,
    // because an assertion that fails earlier would leave the child running.
    const int ready = ::poll(&p, 1, 10000);
    char got = 0;
    const bool reported = ready == 1 && ::read(fds[0], &got, 1) == 1 && got == 'N';
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(reported);
    // The child must have died from the signal. Ending by itself would mean a failed save (2), a
    // failed report (3) or a finished loop (0), and the test would have proved nothing.
    EXPECT_TRUE(WIFSIGNALED(status));

    const std::string onDisk = ReadAll(SaveFile());
    EXPECT_TRUE(onDisk == textA || onDisk == textB);
    SampleData loaded;
    loaded.LoadData();
    EXPECT_TRUE(loaded.name == "A" || loaded.name == "B");
    EXPECT_EQ(loaded.bag._items.size(), 400u);
    EXPECT_EQ(Warnings(), 0);
}

// ---- change tracking and background saves --------------------------------------------------

/// A record that says when it changed, as the level in play does.
class TrackedData : public SampleData {
public:
    TrackedData() { TrackChanges(); }
    // The type name is inherited from SampleData, so without its own path this record would share
    // that class's file.
    std::string DataPath() const override { return "TrackedData"; }
    int texts = 0;  // how often the save text was built

protected:
    // The hook runs each time the save text is built, which makes skipped work countable.
    void OnBeforeSerialize() override { ++texts; }
};

TEST_F(DataTest, ATrackedRecordSavesOnlyAfterAChange) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    TrackedData d;
    d.level = 2;
    ASSERT_TRUE(d.SaveInBackground());  // new records count as changed
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    EXPECT_EQ(d.texts, 1);
    EXPECT_FALSE(d.IsChanged());

    // Unchanged: no text is built and the file is not touched, even when it was replaced.
    WriteAll(SaveFile("TrackedData"), "outside");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(d.Save());
        EXPECT_TRUE(d.SaveInBackground());
        auto task = d.SaveAsync();
        EXPECT_TRUE(task.IsCompleted());
    }
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    EXPECT_EQ(d.texts, 1);
    EXPECT_EQ(ReadAll(SaveFile("TrackedData")), "outside");

    d.level = 3;
    // Assigning a field is not noticed by itself. Without this call the save below would be
    // skipped and still return true.
    d.MarkChanged();
    ASSERT_TRUE(d.SaveInBackground());
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    TrackedData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 3);
    // A load may change every field: the next save writes.
    EXPECT_TRUE(loaded.IsChanged());

    // An untracked record always counts as changed.
    SampleData plain;
    EXPECT_TRUE(plain.IsChanged());
    ASSERT_TRUE(plain.Save());
    // Saving does not clear the state of an untracked record. It relies on the comparison with the
    // file to avoid needless writes.
    EXPECT_TRUE(plain.IsChanged());
}

TEST_F(DataTest, BackgroundSavesKeepTheLatestText) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    TrackedData d;
    for (int i = 0; i < 200; ++i) {
        d.level = 1000 + i;
        d.graphs.push_back(i);  // the text is taken at the call
        d.MarkChanged();
        ASSERT_TRUE(d.SaveInBackground());
    }
    // Neither marked nor saved, so it must not show up. The last text was taken at i = 199, which
    // makes the expected level 1199.
    d.level = 5;
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    TrackedData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 1199);
    EXPECT_EQ(loaded.graphs.size(), 200u);

    // A synchronous save after background ones wins over them, whatever order they land in.
    for (int i = 0; i < 20; ++i) {
        d.level = 2000 + i;
        d.MarkChanged();
        d.SaveInBackground();
    }
    // Up to 20 background saves may still be waiting here. The file must end with level 7 after
    // the queue has run empty, so an older text may not land on top of the newer one.
    d.level = 7;
    d.MarkChanged();
    ASSERT_TRUE(d.Save());
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    TrackedData last;
    last.LoadData();
    EXPECT_EQ(last.level, 7);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(DataTest, BackgroundSaveFailuresAreLoggedAndSavesWithoutAnEngineWriteAtOnce) {
    {
        // Lives until the end of this block. The second half of the test then runs without an
        // engine, where a background save writes before it returns.
        Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
        fs::create_directories(SaveFile("TrackedData") / "blocker");
        TrackedData d;
        EXPECT_TRUE(d.SaveInBackground());  // the text was built; the write fails later
        ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
        // There is no task to carry the error, so the log is the one place where this failure
        // shows.
        EXPECT_EQ(Errors(), 1);
        // The blocking folder has to go, or the save below would fail for the same reason.
        fs::remove_all(SaveFile("TrackedData"));
    }
    TrackedData d;
    d.level = 12;
    ASSERT_TRUE(d.SaveInBackground());
    TrackedData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 12);
}

TEST_F(DataTest, SyncToDiskFlushesWhatTheBackgroundWriterLeftUnflushed) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    TrackedData d;
    for (int i = 0; i < 5; ++i) {  // the second and later writes within a second wait
        d.level = i;
        d.MarkChanged();
        d.SaveInBackground();
    }
    // Called while writes may still be waiting. The flush itself can't be observed from here, so
    // the test checks that the newest text is in the file and that no error was logged.
    DataBase::SyncToDisk();
    ASSERT_TRUE(DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    TrackedData loaded;
    loaded.LoadData();
    EXPECT_EQ(loaded.level, 4);
    EXPECT_EQ(Errors(), 0);
}

}  // namespace
