#pragma once
/// NetResManager (full type name "OFramework.Res.NetResManager"): textures and content bundles
/// fetched by URL, with a local cache.
///
/// Cache layout, below ResUtility::GetNetCacheRootPath() (persistent data folder /
/// ResSettings::netResCachePath): textures in "Textures", bundles in "AssetBundle", and the
/// catalogue of cached files in "catlog.json". A cached file is named with the lower-case hex
/// MD5 of the UTF-8 URL; names are never derived from the URL's text, so no URL can steer a path.
///
/// The catalogue lists each cached file: {"files":[{"url","name","folder","size"}]}. It is
/// written atomically after each change. A catalogue that cannot be read is logged and rebuilt
/// from the files found in the cache folders (their URLs unknown, still found by name); entries
/// whose file has gone are dropped.
///
/// Downloads go through the downloader set with SetDownloader (by default WebDownload); without one
/// every download fails, logged as an error. Every failure completes with null (logged), never with
/// an error. Cache writes that fail are logged; the download's result is still returned. Main
/// thread only. Operations in flight keep what they need alive, so the manager may go away
/// meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "framework/Res/NetResources.h"
#include "platform/Task.h"

namespace OFramework::Res {

/// One file of the remote-resource cache.
struct NetCacheEntry {
    /// Empty for a file found while rebuilding the catalogue.
    std::string url;
    /// Lower-case hex MD5 of the URL.
    std::string name;
    /// "Textures" or "AssetBundle".
    std::string folder;
    std::uintmax_t size = 0;
};

class NetResManager : public OFramework::ManagerBase<NetResManager> {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "OFramework.Res.NetResManager";
    static constexpr std::string_view TexturesFolder = "Textures";
    static constexpr std::string_view AssetBundleFolder = "AssetBundle";
    static constexpr std::string_view CatalogueFileName = "catlog.json";

    /// Makes an image of a texture's bytes; null when they are not one.
    using TextureDecoder = std::function<std::shared_ptr<Engine::Object>(const NetTexture&)>;

    ~NetResManager() override;
    NetResManager(const NetResManager&) = delete;
    NetResManager& operator=(const NetResManager&) = delete;

    /// Reads ResSettings again (the constructor has read them once).
    void Initialize() override;

    void SetDownloader(Downloader downloader);
    /// With a decoder, a texture is only handed out once decoded; a cached texture that does not
    /// decode is dropped from the cache and downloaded again.
    void SetTextureDecoder(TextureDecoder decoder);

    /// The texture at `url`: from the cache when it holds one, else downloaded and, with `cache`,
    /// stored in the cache. Null on failure.
    Engine::Task<std::shared_ptr<NetTexture>> LoadTexture(const std::string& url,
                                                          bool cache = false);
    /// The cached bundle of `url`, or null (with a warning) when it is not cached. Never
    /// downloads.
    std::shared_ptr<NetAssetBundle> LoadAssetBundle(const std::string& url);
    /// The cached bundle of `url`, else DownloadAssetBundle(url).
    Engine::Task<std::shared_ptr<NetAssetBundle>> LoadAssetBundleAsync(const std::string& url);
    /// Downloads the bundle at `url` (even when cached) and, with `cache`, stores it. Progress
    /// is reported as 0 when the download starts and 1 when it has succeeded.
    Engine::Task<std::shared_ptr<NetAssetBundle>> DownloadAssetBundle(
        const std::string& url, std::function<void(float)> onProgress = {}, bool cache = true);
    /// True when the catalogue lists a cached file for `url` and the file is there.
    bool CheckHasCache(const std::string& url);

    /// The catalogue as it stands (read from disk first if needed).
    std::vector<NetCacheEntry> Catalogue();
    /// Forgets the catalogue read so far; the next operation reads it from disk again.
    void ForgetCatalogue();

    /// The folder of this manager's cache.
    std::string CacheFolderName() const;
    /// ResSettings::netResCachePath of the shipped record ("NetResources" without one). A value
    /// that is empty, absolute or leads out of the persistent data folder is replaced by
    /// "NetResources" (with a warning): clearing the cache must never wipe saved data.
    static std::string ConfiguredCacheFolder();

    /// The cache file name of `url`: lower-case hex MD5 of its UTF-8 bytes.
    static std::string CacheFileName(std::string_view url);

    struct Core;

private:
    NetResManager();

    std::shared_ptr<Core> _core;
};

}  // namespace OFramework::Res
