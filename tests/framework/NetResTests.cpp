/*
 * Exercises the download cache for textures and asset bundles against a fake network and a
 * throwaway folder on the real file system. The fixture points the data path at that folder,
 * builds a manager and gives it canned answers. A test then loads something and compares the
 * returned task, the files and JSON catalogue on disk, and the URLs the fake was asked for.
 * Several tests destroy the manager, alter the disk and build another, to see what is recovered
 * from disk. The fake must outlive the downloader made from it.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/ManagerRegistry.h"
#include "framework/Res/NetResManager.h"
#include "framework/Res/NetResources.h"
#include "framework/Res/ResUtility.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/Task.h"

using namespace OFramework::Res;
using Engine::LogType;
namespace fs = std::filesystem;

namespace {

const std::string kBanner = "https://cdn.example.com/banner.png";
const std::string kBannerMd5 = "22d22638f3077eb2203df7775362207d";
const std::string kBundle = "https://cdn.example.com/levels.bundle";
const std::string kBundleMd5 = "f3a2c45a058c4bdc8616ff027c850b38";

Engine::Bytes BytesOf(const std::string& text) {
    return Engine::Crypto::ToBytes(text);
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

/// Serves canned answers; a URL marked pending waits until the test completes it.
struct FakeNet {
    std::map<std::string, DownloadResult> answers;
    std::vector<std::string> calls;
    // Indexing creates the source on first use, so the load and the test reach the same one
    // through the same URL.
    std::map<std::string, Engine::TaskCompletionSource<DownloadResult>> pending;
    bool holdAll = false;

    Downloader AsDownloader() {
        // The lambda keeps a raw pointer to this object and reads its state at call time, so
        // answers or holdAll may change after the downloader was installed.
        return [this](const std::string& url) -> Engine::Task<DownloadResult> {
            calls.push_back(url);
            // This is tested before the answers, so a held request ignores any canned answer for
            // its URL.
            if (holdAll) return pending[url].GetTask();
            auto it = answers.find(url);
            if (it == answers.end())
                return Engine::Task<DownloadResult>::FromResult(
                    DownloadResult{false, {}, "404 Not Found"});
            return Engine::Task<DownloadResult>::FromResult(it->second);
        };
    }
};

class NetResTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // Process id plus test name keeps test processes that run side by side out of each other's
        // folders.
        base = fs::temp_directory_path() /
               ("bvb-netres-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an aborted run could otherwise supply cached
        // files to this one.
        fs::remove_all(base);
        fs::create_directories(base / "data");
        Engine::Application::SetPersistentDataPath(base / "data");
        net.answers[kBanner] = DownloadResult{true, BytesOf("PNG-banner"), ""};
        net.answers[kBundle] = DownloadResult{true, BytesOf("BUNDLE-levels"), ""};
        // Only this first manager gets the fake downloader. One that a test builds later has none
        // unless the test installs it, so whatever it loads must come from the disk.
        mgr = MakeManager();
        mgr->SetDownloader(net.AsDownloader());
    }
    void TearDown() override {
        // The manager goes first, while its data folder and the paths it was built with still
        // exist.
        mgr.reset();
        Engine::Application::SetPersistentDataPath({});
        Engine::Application::SetAssetsPath({});
        Engine::Resources::ClearCache();
        fs::remove_all(base);
        QuietLogTest::TearDown();
    }
    // Builds through the factory and narrows the result to the concrete type; a mismatch would
    // give a null pointer here.
    static std::shared_ptr<NetResManager> MakeManager() {
        return std::dynamic_pointer_cast<NetResManager>(
            OFramework::ManagerFactory::Create<NetResManager>());
    }
    fs::path Root() const { return base / "data" / "NetResources"; }
    // Parsing throws when the file is missing or broken, so a test that calls this also demands a
    // readable catalogue.
    nlohmann::json CatalogueOnDisk() const {
        return nlohmann::json::parse(ReadText(Root() / "catlog.json"));
    }

    // Members are destroyed in reverse order, so the runtime outlives the manager and the fake,
    // and the manager goes before the fake its downloader points to.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    fs::path base;
    FakeNet net;
    std::shared_ptr<NetResManager> mgr;
};

TEST_F(NetResTest, CacheFilesAreNamedByTheMd5OfTheUrl) {
    EXPECT_EQ(NetResManager::CacheFileName(kBanner), kBannerMd5);
    EXPECT_EQ(NetResManager::CacheFileName(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ResUtility::GetNetCacheRootPath(), Root());
    EXPECT_EQ(NetResManager::Instance(), mgr.get());
    EXPECT_EQ(mgr->ToString(), "OFramework.Res.NetResManager");
}

TEST_F(NetResTest, ACachedTextureIsStoredListedAndServedWithoutDownloading) {
    auto first = mgr->LoadTexture(kBanner, true);
    // The fake returns finished tasks, so the load has to finish inside the call, with no pumping
    // of the runtime.
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_NE(first.Result(), nullptr);
    EXPECT_EQ(first.Result()->bytes(), BytesOf("PNG-banner"));
    EXPECT_EQ(first.Result()->url(), kBanner);

    EXPECT_EQ(ReadText(Root() / "Textures" / kBannerMd5), "PNG-banner");
    auto catalogue = CatalogueOnDisk();
    ASSERT_EQ(catalogue["files"].size(), 1u);
    EXPECT_EQ(catalogue["files"][0]["url"], kBanner);
    EXPECT_EQ(catalogue["files"][0]["name"], kBannerMd5);
    EXPECT_EQ(catalogue["files"][0]["folder"], "Textures");
    // "PNG-banner" is 10 bytes long.
    EXPECT_EQ(catalogue["files"][0]["size"], 10);
    EXPECT_TRUE(mgr->CheckHasCache(kBanner));

    // The caching flag is left out this time, yet the stored copy is used: the flag governs
    // storing, not looking up. The call count below therefore stays at 1.
    auto again = mgr->LoadTexture(kBanner);
    ASSERT_NE(again.Result(), nullptr);
    EXPECT_EQ(again.Result()->bytes(), BytesOf("PNG-banner"));
    EXPECT_EQ(net.calls.size(), 1u);

    // A fresh manager finds the same cache through the catalogue.
    mgr.reset();
    mgr = MakeManager();
    EXPECT_TRUE(mgr->CheckHasCache(kBanner));
}

TEST_F(NetResTest, AnUncachedTextureLoadStoresNothing) {
    auto task = mgr->LoadTexture(kBanner);
    ASSERT_NE(task.Result(), nullptr);
    EXPECT_FALSE(mgr->CheckHasCache(kBanner));
    EXPECT_FALSE(fs::exists(Root() / "Textures" / kBannerMd5));
}

TEST_F(NetResTest, BundlesDownloadWithProgressAndLoadFromTheCache) {
    EXPECT_EQ(mgr->LoadAssetBundle(kBundle), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "not cached"));

    std::vector<float> progress;
    auto task = mgr->DownloadAssetBundle(kBundle, [&](float p) { progress.push_back(p); });
    ASSERT_NE(task.Result(), nullptr);
    // Progress is reported once at the start and once on success, with nothing between when the
    // download finishes at once.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(ReadText(Root() / "AssetBundle" / kBundleMd5), "BUNDLE-levels");

    auto cached = mgr->LoadAssetBundle(kBundle);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->bytes(), BytesOf("BUNDLE-levels"));
    // The bundle is on disk by now, so the asynchronous load takes the cached path and the count
    // below still shows the single download.
    auto viaAsync = mgr->LoadAssetBundleAsync(kBundle);
    ASSERT_TRUE(viaAsync.IsCompleted());
    EXPECT_NE(viaAsync.Result(), nullptr);
    EXPECT_EQ(net.calls.size(), 1u);

    // Downloading again always fetches.
    mgr->DownloadAssetBundle(kBundle, {}, false).Result();
    EXPECT_EQ(net.calls.size(), 2u);
}

TEST_F(NetResTest, LoadAssetBundleAsyncDownloadsAndCachesWhatIsMissing) {
    auto task = mgr->LoadAssetBundleAsync(kBundle);
    ASSERT_NE(task.Result(), nullptr);
    EXPECT_TRUE(mgr->CheckHasCache(kBundle));
    // Looking up another URL guards against a check that merely notices that the cache is not
    // empty.
    EXPECT_FALSE(mgr->CheckHasCache(kBanner));
}

TEST_F(NetResTest, FailedDownloadsCompleteWithNullAndCacheNothing) {
    struct Case {
        const char* name;
        Downloader downloader;
        const char* logged;
    };
    // Four ways to fail: no downloader at all, an unsuccessful result, an exception thrown by the
    // call itself, and a task that carries an exception. Callers see the same outcome for each, a
    // completed task holding null.
    std::vector<Case> cases = {
        {"NoDownloader", nullptr, "no downloader"},
        {"NotFound",
         [](const std::string&) {
             return Engine::Task<DownloadResult>::FromResult({false, {}, "404 Not Found"});
         },
         "404 Not Found"},
        {"Throws",
         [](const std::string&) -> Engine::Task<DownloadResult> {
             throw std::runtime_error("socket closed");
         },
         "socket closed"},
        {"Faults",
         [](const std::string&) {
             return Engine::Task<DownloadResult>::FromException(
                 std::make_exception_ptr(std::runtime_error("tls failure")));
         },
         "tls failure"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        mgr->SetDownloader(c.downloader);
        std::vector<float> progress;
        auto bundle = mgr->DownloadAssetBundle(kBundle, [&](float p) { progress.push_back(p); });
        auto texture = mgr->LoadTexture(kBanner, true);
        ASSERT_TRUE(bundle.IsCompleted() && texture.IsCompleted());
        EXPECT_EQ(bundle.Result(), nullptr);
        EXPECT_EQ(texture.Result(), nullptr);
        // The starting 0 is sent even when no downloader is set, while 1 is reserved for success.
        EXPECT_EQ(progress, (std::vector<float>{0.0f}));
        // The bundle and the texture request each log the reason once, which makes two.
        EXPECT_EQ(log.Count(LogType::Error, c.logged), 2);
        EXPECT_FALSE(mgr->CheckHasCache(kBundle));
        EXPECT_FALSE(mgr->CheckHasCache(kBanner));
    }
}

TEST_F(NetResTest, AUrlNeverSteersTheCachePath) {
    const std::string evil = "../../etc/passwd";
    net.answers[evil] = DownloadResult{true, BytesOf("x"), ""};
    ASSERT_NE(mgr->LoadTexture(evil, true).Result(), nullptr);
    EXPECT_TRUE(fs::exists(Root() / "Textures" / "425be980bfb7680d223bc54a998d25a2"));
    std::vector<std::string> files;
    // The walk starts at the base folder, not the cache root, because a path built from this URL
    // would leave the root: joined to Root() it gives etc/passwd under base, and joined to the
    // Textures folder it gives etc/passwd under data.
    for (auto& e : fs::recursive_directory_iterator(base)) files.push_back(e.path().string());
    for (auto& f : files) EXPECT_EQ(f.find("passwd"), std::string::npos) << f;
}

TEST_F(NetResTest, ACorruptCatalogueIsRebuiltFromTheCachedFiles) {
    mgr->LoadTexture(kBanner, true).Result();
    mgr.reset();
    // The old manager is already gone, so nothing it holds in memory can replace the broken text.
    WriteText(Root() / "catlog.json", "{ not json");
    WriteText(Root() / "AssetBundle" / "stray.tmp", "ignored");  // not a cache name

    mgr = MakeManager();
    // The rebuilt entry has no URL yet; the lookup can still succeed because the file name is
    // derived from the URL being asked for.
    EXPECT_TRUE(mgr->CheckHasCache(kBanner));
    EXPECT_TRUE(log.Contains(LogType::Warning, "corrupt"));
    // The repaired catalogue is already on disk before anything is loaded.
    auto catalogue = CatalogueOnDisk();
    ASSERT_EQ(catalogue["files"].size(), 1u);
    EXPECT_EQ(catalogue["files"][0]["name"], kBannerMd5);
    EXPECT_EQ(catalogue["files"][0]["url"], "");  // unknown until asked for by URL

    // This manager has no downloader, so a result other than null can only come from the stored
    // file.
    ASSERT_NE(mgr->LoadTexture(kBanner).Result(), nullptr);
    EXPECT_EQ(net.calls.size(), 1u);  // served from the cache
    EXPECT_EQ(CatalogueOnDisk()["files"][0]["url"], kBanner);
}

TEST_F(NetResTest, CatalogueEntriesThatAreMalformedOrLostAreDropped) {
    mgr->LoadTexture(kBanner, true).Result();
    mgr->DownloadAssetBundle(kBundle).Result();
    mgr.reset();
    // The catalogue still lists the bundle, which makes it an entry whose file is lost.
    fs::remove(Root() / "AssetBundle" / kBundleMd5);
    auto catalogue = CatalogueOnDisk();
    // The three additions break different rules: a name that is not a cache name, a valid name in
    // an unknown folder, and an element that is not an object.
    catalogue["files"].push_back({{"url", "x"}, {"name", "../../evil"}, {"folder", "Textures"}});
    catalogue["files"].push_back({{"url", "y"}, {"name", kBannerMd5}, {"folder", "Elsewhere"}});
    catalogue["files"].push_back(42);
    WriteText(Root() / "catlog.json", catalogue.dump());

    mgr = MakeManager();
    EXPECT_TRUE(mgr->CheckHasCache(kBanner));
    EXPECT_FALSE(mgr->CheckHasCache(kBundle));
    auto entries = mgr->Catalogue();
    // Five elements were written, two real and three malformed. The bundle falls out for its
    // missing file, leaving the banner.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].url, kBanner);
    // The reduced list is also saved, so the dropped entries do not return with the next manager.
    EXPECT_EQ(CatalogueOnDisk()["files"].size(), 1u);
}

TEST_F(NetResTest, ClearNetResCacheEmptiesTheFolderAndTheCatalogue) {
    mgr->LoadTexture(kBanner, true).Result();
    mgr->DownloadAssetBundle(kBundle).Result();
    ResUtility::ClearNetResCache();
    // The folder itself stays while its contents go, including the catalogue file. The live
    // manager's list in memory must be emptied along with them.
    EXPECT_TRUE(fs::is_directory(Root()));
    EXPECT_TRUE(fs::is_empty(Root()));
    EXPECT_FALSE(mgr->CheckHasCache(kBanner));
    EXPECT_TRUE(mgr->Catalogue().empty());
}

TEST_F(NetResTest, TheTextureDecoderGatesWhatIsHandedOutAndCached) {
    // A type local to the test lets the cast below prove that the decoder's own object was handed
    // through.
    struct Image : Engine::Object {};
    mgr->SetTextureDecoder([](const NetTexture& t) -> std::shared_ptr<Engine::Object> {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (Engine::Crypto::ToString(t.bytes()).rfind("PNG", 0) != 0) return nullptr;
        return std::make_shared<Image>();
    });
    auto good = mgr->LoadTexture(kBanner, true).Result();
    ASSERT_NE(good, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Image>(good->decoded()), nullptr);

    const std::string junk = "https://cdn.example.com/junk.png";
    net.answers[junk] = DownloadResult{true, BytesOf("garbage"), ""};
    // The download succeeds but decoding gives null, so the load reports null and must not store
    // the bytes.
    EXPECT_EQ(mgr->LoadTexture(junk, true).Result(), nullptr);
    EXPECT_FALSE(mgr->CheckHasCache(junk));

    // A cached file that no longer decodes is dropped and fetched again.
    WriteText(Root() / "Textures" / kBannerMd5, "corrupted");
    auto refetched = mgr->LoadTexture(kBanner, true).Result();
    ASSERT_NE(refetched, nullptr);
    // Three requests: the banner, the junk, and the banner again after its stored copy failed to
    // decode.
    EXPECT_EQ(net.calls.size(), 3u);
    EXPECT_EQ(ReadText(Root() / "Textures" / kBannerMd5), "PNG-banner");
}

TEST_F(NetResTest, ADownloadInFlightOutlivesItsManager) {
    net.holdAll = true;
    mgr->SetDownloader(net.AsDownloader());
    auto task = mgr->LoadTexture(kBanner, true);
    EXPECT_FALSE(task.IsCompleted());
    mgr.reset();
    // The rest of the load runs inside this call, after the manager is gone, so it must own
    // whatever it needs to store the file and finish the task.
    net.pending[kBanner].TrySetResult(DownloadResult{true, BytesOf("PNG-late"), ""});
    ASSERT_TRUE(task.IsCompleted());
    ASSERT_NE(task.Result(), nullptr);
    // The late text differs from the canned banner, which shows that the held answer was the one
    // stored.
    EXPECT_EQ(ReadText(Root() / "Textures" / kBannerMd5), "PNG-late");
}

TEST_F(NetResTest, TheCacheFolderComesFromTheSettingsAndStaysBelowTheDataFolder) {
    struct Case {
        const char* name;
        const char* configured;
        const char* folder;
        bool warns;
    };
    // A relative folder below the data path is accepted. An empty value, a climb out with "..", an
    // absolute path and "." itself each fall back to the default name with a warning.
    const Case cases[] = {
        {"Custom", "Cache/Net", "Cache/Net", false}, {"Empty", "", "NetResources", true},
        {"Escaping", "../x", "NetResources", true},  {"Absolute", "/tmp/x", "NetResources", true},
        {"Dot", ".", "NetResources", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        fs::path assets = base / (std::string("assets-") + c.name);
        WriteText(assets / "Orrin" / "Settings" / "ResSettings.json",
                  nlohmann::json{{"netResCachePath", c.configured}}.dump());
        Engine::Application::SetAssetsPath(assets);
        // Without this, the settings record loaded for the previous case could be reused.
        Engine::Resources::ClearCache();
        // The new manager is built before the assignment releases the old one, so two exist for a
        // moment and the static path lookup below must follow the newer.
        mgr = MakeManager();
        EXPECT_EQ(mgr->CacheFolderName(), c.folder);
        EXPECT_EQ(ResUtility::GetNetCacheRootPath(), base / "data" / c.folder);
        EXPECT_EQ(log.Contains(LogType::Warning, "netResCachePath"), c.warns);
    }
}

}  // namespace
