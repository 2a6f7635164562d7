/*
 * Serves textures and bundles by URL, from files on disk where possible and through a replaceable
 * downloader otherwise. The manager's methods are thin: the state sits in a shared Core, which the
 * coroutines hold by shared_ptr so that it outlives the manager while they are suspended. A load
 * asks Core for cached bytes, downloads on a miss, decodes textures, and may store the result.
 * Core's lookups and changes first call EnsureLoaded, because the in-memory entries mean nothing
 * until the catalogue of the current root has been read. There is no locking, so everything must
 * stay on one thread.
 */
#include "framework/Res/NetResManager.h"

#include "platform/WebRequest.h"

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Res/ResSettings.h"
#include "platform/Application.h"
#include "platform/FileUtil.h"

namespace OFramework::Res {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- blobs

NetTexture::NetTexture(std::string url, Engine::Bytes bytes)
    : _url(std::move(url)), _bytes(std::move(bytes)) {
    // Uses the member, not the parameter: url has already been moved from by the time the body
    // runs.
    SetName(_url);
}

std::string NetTexture::ToString() const {
    return name() + " (OFramework.Res.NetTexture)";
}

NetAssetBundle::NetAssetBundle(std::string url, Engine::Bytes bytes)
    : _url(std::move(url)), _bytes(std::move(bytes)) {
    SetName(_url);
}

std::string NetAssetBundle::ToString() const {
    return name() + " (OFramework.Res.NetAssetBundle)";
}

// ---------------------------------------------------------------- the cache

namespace {

constexpr std::string_view kDefaultFolder = "NetResources";

// Accepts exactly what CacheFileName produces: 32 lower-case hex digits. Upper-case digits,
// extensions and path separators all fail, so a name that passes is a single plain path component.
bool IsCacheName(std::string_view name) {
    if (name.size() != 32) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool IsCacheFolder(std::string_view folder) {
    return folder == NetResManager::TexturesFolder || folder == NetResManager::AssetBundleFolder;
}

// The cache is wiped by ClearNetResCache: it must be a folder of its own below the persistent
// data folder, never that folder itself or one outside it.
std::string SafeFolderName(const std::string& configured) {
    fs::path p(configured);
    // The root name is tested separately because on Windows a path such as "C:cache" counts as
    // relative although it names a drive.
    bool ok = !configured.empty() && p.is_relative() && !p.has_root_name();
    if (ok) {
        // Normalising resolves inner ".." parts and leaves the surviving ones in front, so testing
        // the first component is enough. "a/../b" becomes "b" and passes; "a/.." becomes "." and
        // "a/../../b" becomes "../b", and both are refused.
        fs::path normal = p.lexically_normal();
        ok = !normal.empty() && normal != "." && *normal.begin() != "..";
    }
    if (ok) return configured;
    PDebug::LogWarning(
        "ResSettings.netResCachePath \"{0}\" is not a folder below the persistent "
        "data folder; using \"{1}\"",
        configured, kDefaultFolder);
    return std::string(kDefaultFolder);
}

// A view over the same memory, without a copy: it must not outlive bytes. The length is explicit,
// so zero bytes inside binary data are kept.
std::string_view AsText(const Engine::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// State shared by the manager and its running coroutines: settings, callbacks and the catalogue in
// memory. An entry is only a claim about the disk, so Has and ReadCached still check the file and
// drop the entry when it is gone.
struct NetResManager::Core {
    std::string folderName = std::string(kDefaultFolder);
    Downloader downloader;
    TextureDecoder decoder;

    bool loaded = false;
    // The root that entries was read from. It is compared on each access, so a changed folder or
    // persistent data path causes a reload instead of mixing two caches.
    fs::path loadedRoot;
    // Keyed by folder + "/" + name.
    std::map<std::string, NetCacheEntry> entries;

    fs::path Root() const { return Engine::Application::persistentDataPath() / folderName; }
    fs::path CataloguePath() const { return Root() / CatalogueFileName; }
    static std::string Key(std::string_view folder, std::string_view name) {
        return std::string(folder) + "/" + std::string(name);
    }

    // Must run before entries is used. It reads the catalogue once per root, and falls back to
    // scanning the folders when the catalogue is missing or corrupt.
    void EnsureLoaded() {
        fs::path root = Root();
        if (loaded && root == loadedRoot) return;
        // Set before reading, so a failed read is not repeated on each call; the rebuilt entries
        // stand in for it.
        loaded = true;
        loadedRoot = root;
        entries.clear();
        fs::path file = CataloguePath();
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            // Saves only if the scan found files, so merely querying an empty cache writes no
            // catalogue.
            if (Rebuild()) Save();
            return;
        }
        bool changed = false;
        if (!Read(file, changed)) {
            PDebug::LogWarning(
                "Net resource catalogue {0} is corrupt; rebuilding it from the "
                "cached files",
                file.string());
            entries.clear();
            Rebuild();
            // Set whatever the scan found, so that the corrupt file is replaced even by an empty
            // list and is not reported again at the next start.
            changed = true;
        }
        if (changed) Save();
    }

    // False when the file is not a catalogue. Drops entries that are malformed or whose file
    // has gone (setting `changed`).
    bool Read(const fs::path& file, bool& changed) {
        auto text = Engine::FileUtil::ReadFile(file);
        if (!text) return false;
        // With exceptions turned off, a syntax error yields a discarded value, which the next line
        // turns into false.
        nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) return false;
        auto files = json.find("files");
        if (files == json.end() || !files->is_array()) return false;
        for (const auto& item : *files) {
            NetCacheEntry entry;
            bool ok = item.is_object() && item.contains("name") && item["name"].is_string() &&
                      item.contains("folder") && item["folder"].is_string();
            if (ok) {
                entry.name = item["name"].get<std::string>();
                entry.folder = item["folder"].get<std::string>();
                if (item.contains("url") && item["url"].is_string())
                    entry.url = item["url"].get<std::string>();
                // Checked before the two strings are joined to a path, so an entry with a name
                // like "../save" is dropped without touching the disk.
                ok = IsCacheName(entry.name) && IsCacheFolder(entry.folder);
            }
            std::error_code ec;
            if (ok) {
                // The size comes from the disk, and the call doubles as the existence test. A size
                // recorded in the catalogue is ignored, and a difference alone does not trigger a
                // save.
                auto size = fs::file_size(Root() / entry.folder / entry.name, ec);
                ok = !ec;
                entry.size = ok ? size : 0;
            }
            if (!ok) {
                changed = true;
                continue;
            }
            // std::move is only a cast here: the key is built from entry before the assignment
            // empties it.
            entries[Key(entry.folder, entry.name)] = std::move(entry);
        }
        return true;
    }

    // Lists the cached files found on disk; their URLs are unknown until asked for by URL.
    // True when it found any.
    bool Rebuild() {
        bool any = false;
        for (std::string_view folder : {TexturesFolder, AssetBundleFolder}) {
            std::error_code ec;
            // The error_code forms keep a missing folder from throwing: construction then sets ec,
            // the loop body is skipped and the scan goes on to the next folder.
            for (fs::directory_iterator it(Root() / folder, ec), end; !ec && it != end;
                 it.increment(ec)) {
                std::string name = it->path().filename().string();
                // Skips subfolders and files that do not have a cache name, such as leftovers of
                // other writes.
                if (!it->is_regular_file(ec) || !IsCacheName(name)) continue;
                NetCacheEntry entry;
                entry.name = name;
                entry.folder = std::string(folder);
                entry.size = it->file_size(ec);
                entries[Key(folder, name)] = std::move(entry);
                any = true;
            }
        }
        return any;
    }

    // Rewrites the whole catalogue from entries. A failure is logged and leaves memory as it is,
    // so the next successful save also carries the changes that were missed.
    void Save() {
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (const auto& [key, e] : entries)
            files.push_back(
                {{"url", e.url}, {"name", e.name}, {"folder", e.folder}, {"size", e.size}});
        nlohmann::ordered_json json = {{"files", std::move(files)}};
        try {
            Engine::FileUtil::CreateDirectory(Root());
            // dump stays inside the try because it throws on text that is not valid UTF-8, which a
            // caller's URL might contain.
            Engine::FileUtil::WriteFileAtomic(CataloguePath(), json.dump(2));
        } catch (...) {
            PDebug::LogError("Could not write the net resource catalogue: {0}",
                             Engine::ExceptionText(std::current_exception()));
        }
    }

    // Looks in both folders, since a URL alone does not tell a texture from a bundle. An entry
    // whose file has vanished is removed on the way, so this query can write the catalogue.
    bool Has(const std::string& url) {
        EnsureLoaded();
        std::string name = CacheFileName(url);
        for (std::string_view folder : {TexturesFolder, AssetBundleFolder}) {
            auto it = entries.find(Key(folder, name));
            if (it == entries.end()) continue;
            std::error_code ec;
            if (fs::is_regular_file(Root() / folder / name, ec)) return true;
            entries.erase(it);
            Save();
        }
        return false;
    }

    // Returns nullopt for a miss and for a file that can no longer be read; in the latter case the
    // entry goes too, so callers can treat both as "download it". An empty file is still a hit,
    // with zero bytes.
    std::optional<Engine::Bytes> ReadCached(const std::string& url, std::string_view folder) {
        EnsureLoaded();
        std::string name = CacheFileName(url);
        auto it = entries.find(Key(folder, name));
        if (it == entries.end()) return std::nullopt;
        auto text = Engine::FileUtil::ReadFile(Root() / folder / name);
        if (!text) {
            entries.erase(it);
            Save();
            return std::nullopt;
        }
        // The hash cannot be turned back into a URL, but a lookup that matches the name supplies
        // it, so the gap left by a rebuild is filled at first use.
        if (it->second.url.empty()) {
            it->second.url = url;  // learnt again after a rebuild
            Save();
        }
        return Engine::Bytes(text->begin(), text->end());
    }

    // Writes the file before listing it, so the catalogue does not name a file that was never
    // written. If the write fails, the function returns early and any earlier entry for the URL
    // stays.
    void Store(const std::string& url, std::string_view folder, const Engine::Bytes& bytes) {
        EnsureLoaded();
        std::string name = CacheFileName(url);
        try {
            Engine::FileUtil::CreateDirectory(Root() / folder);
            Engine::FileUtil::WriteFileAtomic(Root() / folder / name, AsText(bytes));
        } catch (...) {
            PDebug::LogError("Could not cache {0}: {1}", url,
                             Engine::ExceptionText(std::current_exception()));
            return;
        }
        NetCacheEntry entry{url, name, std::string(folder), bytes.size()};
        entries[Key(folder, name)] = std::move(entry);
        Save();
    }

    void Remove(const std::string& url, std::string_view folder) {
        EnsureLoaded();
        std::string name = CacheFileName(url);
        std::error_code ec;
        // A failed deletion is ignored. The entry is erased regardless, and since lookups go
        // through entries, the leftover file is not served unless a rebuild finds it again.
        fs::remove(Root() / folder / name, ec);
        entries.erase(Key(folder, name));
        Save();
    }

    // True means the texture may be handed out, which includes the case without a decoder, where
    // it carries raw bytes only. A null image and an exception both count as undecodable, and the
    // texture is then left without a decoded image.
    bool Decode(NetTexture& texture) const {
        if (!decoder) return true;
        try {
            auto image = decoder(texture);
            if (!image) return false;
            texture.SetDecoded(std::move(image));
            return true;
        } catch (...) {
            PDebug::LogError("Texture decoder failed on {0}: {1}", texture.url(),
                             Engine::ExceptionText(std::current_exception()));
            return false;
        }
    }
};

namespace {

using Core = NetResManager::Core;

// Contains exceptions from the caller's callback, so a faulty progress display cannot abort the
// download that reports to it.
void Report(const std::function<void(float)>& onProgress, float value) {
    if (!onProgress) return;
    try {
        onProgress(value);
    } catch (...) {
        PDebug::LogError("Download progress callback failed: {0}",
                         Engine::ExceptionText(std::current_exception()));
    }
}

// Turns each kind of failure into a logged nullopt. Core and url are taken by value so that they
// live in the coroutine frame; references could dangle once the caller has returned.
Engine::Task<std::optional<Engine::Bytes>> Download(std::shared_ptr<Core> core, std::string url) {
    if (url.empty()) {
        PDebug::LogError("NetResManager: cannot download an empty URL");
        co_return std::nullopt;
    }
    if (!core->downloader) {
        PDebug::LogError("NetResManager has no downloader; cannot download {0}", url);
        co_return std::nullopt;
    }
    DownloadResult result;
    try {
        // The downloader may throw at once or return a task that faults when awaited; both end in
        // the catch. The url it receives belongs to this frame and stays valid throughout the
        // await.
        auto download = core->downloader(url);
        result = co_await download;
    } catch (...) {
        result.ok = false;
        result.error = Engine::ExceptionText(std::current_exception());
    }
    if (!result.ok) {
        PDebug::LogError("Download of {0} failed: {1}", url, result.error);
        co_return std::nullopt;
    }
    co_return std::move(result.bytes);
}

// The cache is consulted whatever the cache flag says; the flag only decides whether a fresh
// download is stored. Overlapping loads of one URL are not merged: each that misses downloads for
// itself, and the last Store wins.
Engine::Task<std::shared_ptr<NetTexture>> LoadTextureFor(std::shared_ptr<Core> core,
                                                         std::string url, bool cache) {
    if (auto bytes = core->ReadCached(url, NetResManager::TexturesFolder)) {
        auto texture = std::make_shared<NetTexture>(url, std::move(*bytes));
        if (core->Decode(*texture)) co_return texture;
        PDebug::LogWarning("Cached texture {0} does not decode; downloading it again", url);
        // Removed before downloading so the bad bytes are not met again. With cache false nothing
        // replaces them, and the URL ends up uncached.
        core->Remove(url, NetResManager::TexturesFolder);
    }
    auto download = Download(core, url);
    auto bytes = co_await download;
    if (!bytes) co_return nullptr;
    auto texture = std::make_shared<NetTexture>(url, std::move(*bytes));
    if (!core->Decode(*texture)) {
        PDebug::LogError("Texture {0} could not be decoded", url);
        co_return nullptr;
    }
    // Comes after decoding, so bytes the decoder has refused are not cached.
    if (cache) core->Store(url, NetResManager::TexturesFolder, texture->bytes());
    co_return texture;
}

Engine::Task<std::shared_ptr<NetAssetBundle>> DownloadBundleFor(
    std::shared_ptr<Core> core, std::string url, std::function<void(float)> onProgress,
    bool cache) {
    // Sent before the URL or the downloader is checked, so a caller can see 0 and then a null
    // result without ever seeing 1.
    Report(onProgress, 0.0f);
    auto download = Download(core, url);
    auto bytes = co_await download;
    if (!bytes) co_return nullptr;
    auto bundle = std::make_shared<NetAssetBundle>(url, std::move(*bytes));
    // Stored before 1 is reported, so a callback that reacts to completion can already find the
    // bundle in the cache. A failed write is only logged, and 1 still follows.
    if (cache) core->Store(url, NetResManager::AssetBundleFolder, bundle->bytes());
    Report(onProgress, 1.0f);
    co_return bundle;
}

}  // namespace

// ---------------------------------------------------------------- NetResManager

NetResManager::NetResManager() : _core(std::make_shared<Core>()) {
    _core->folderName = ConfiguredCacheFolder();
    _core->downloader = &WebDownload;
}

// The default downloader. A failed request is returned as ok = false with its error text, which
// Download logs.
Engine::Task<DownloadResult> WebDownload(const std::string& url) {
    auto request = Engine::WebRequest::Get(url);
    request->SetTimeout(60);
    co_await request->SendWebRequest();
    DownloadResult result;
    result.ok = request->result() == Engine::WebRequestResult::Success;
    if (result.ok) {
        result.bytes = Engine::Crypto::ToBytes(request->text());
    } else {
        result.error = request->error();
    }
    co_return result;
}

NetResManager::~NetResManager() = default;

void NetResManager::Initialize() {
    std::string folder = ConfiguredCacheFolder();
    if (folder != _core->folderName) {
        _core->folderName = std::move(folder);
        // Forces a reload from the new folder at the next access. Files in the old folder are
        // neither moved nor deleted.
        _core->loaded = false;
    }
}

void NetResManager::SetDownloader(Downloader downloader) {
    _core->downloader = std::move(downloader);
}

// The decoder is read when a texture is decoded, not when its load starts, so a change also
// affects downloads still in flight. Textures already handed out are untouched.
void NetResManager::SetTextureDecoder(TextureDecoder decoder) {
    _core->decoder = std::move(decoder);
}

std::string NetResManager::CacheFileName(std::string_view url) {
    return Engine::Crypto::ToHex(Engine::Crypto::Md5(url));
}

std::string NetResManager::ConfiguredCacheFolder() {
    auto settings = Orrin::GetSettings<ResSettings>();
    return SafeFolderName(settings ? settings->netResCachePath : std::string(kDefaultFolder));
}

std::string NetResManager::CacheFolderName() const {
    return _core->folderName;
}

// Not a coroutine itself: it copies the URL and the Core pointer into LoadTextureFor, so neither
// the caller's string nor this manager has to survive the load.
Engine::Task<std::shared_ptr<NetTexture>> NetResManager::LoadTexture(const std::string& url,
                                                                     bool cache) {
    return LoadTextureFor(_core, url, cache);
}

std::shared_ptr<NetAssetBundle> NetResManager::LoadAssetBundle(const std::string& url) {
    if (auto bytes = _core->ReadCached(url, AssetBundleFolder))
        return std::make_shared<NetAssetBundle>(url, std::move(*bytes));
    PDebug::LogWarning("Asset bundle {0} is not cached", url);
    return nullptr;
}

Engine::Task<std::shared_ptr<NetAssetBundle>> NetResManager::LoadAssetBundleAsync(
    const std::string& url) {
    // A hit gives an already completed task. A miss downloads with caching on, so later calls,
    // including the synchronous LoadAssetBundle, can find the file.
    if (auto bytes = _core->ReadCached(url, AssetBundleFolder))
        return Engine::Task<std::shared_ptr<NetAssetBundle>>::FromResult(
            std::make_shared<NetAssetBundle>(url, std::move(*bytes)));
    return DownloadAssetBundle(url, {}, true);
}

Engine::Task<std::shared_ptr<NetAssetBundle>> NetResManager::DownloadAssetBundle(
    const std::string& url, std::function<void(float)> onProgress, bool cache) {
    return DownloadBundleFor(_core, url, std::move(onProgress), cache);
}

bool NetResManager::CheckHasCache(const std::string& url) {
    return _core->Has(url);
}

// Returns copies in key order, so bundles come before textures and each group is sorted by hash.
// Later cache changes do not affect the returned list.
std::vector<NetCacheEntry> NetResManager::Catalogue() {
    _core->EnsureLoaded();
    std::vector<NetCacheEntry> out;
    out.reserve(_core->entries.size());
    for (const auto& [key, entry] : _core->entries) out.push_back(entry);
    return out;
}

// Affects memory only; files and the catalogue on disk stay. Clearing loaded is what makes
// EnsureLoaded read again even though the root is unchanged.
void NetResManager::ForgetCatalogue() {
    _core->loaded = false;
    _core->entries.clear();
}

}  // namespace OFramework::Res
