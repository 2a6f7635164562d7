#pragma once
/// What NetResManager downloads and hands out. On this platform a texture and a content bundle
/// are byte blobs; the asset layer may turn a texture's bytes into an image through the
/// manager's texture decoder (NetResManager::SetTextureDecoder).

#include <functional>
#include <memory>
#include <string>

#include "platform/Crypto.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace OFramework::Res {

/// The outcome of one download.
struct DownloadResult {
    bool ok = false;
    Engine::Bytes bytes;
    /// Why it failed; empty on success.
    std::string error;
};

/// Fetches a URL; completes with the outcome (a fault counts as a failed download).
using Downloader = std::function<Engine::Task<DownloadResult>(const std::string& url)>;

/// The default downloader: a GET through the engine's web requests (http and https only, 60 s
/// time-out).
Engine::Task<DownloadResult> WebDownload(const std::string& url);

/// A remote texture: the downloaded (or cached) bytes, and what the decoder made of them.
class NetTexture : public Engine::Object {
public:
    NetTexture(std::string url, Engine::Bytes bytes);
    const std::string& url() const { return _url; }
    const Engine::Bytes& bytes() const { return _bytes; }
    /// The decoded image, or null when no decoder is set.
    const std::shared_ptr<Engine::Object>& decoded() const { return _decoded; }
    void SetDecoded(std::shared_ptr<Engine::Object> image) { _decoded = std::move(image); }
    std::string ToString() const override;

private:
    std::string _url;
    Engine::Bytes _bytes;
    std::shared_ptr<Engine::Object> _decoded;
};

/// A remote content bundle: the downloaded (or cached) bytes. Never executed.
class NetAssetBundle : public Engine::Object {
public:
    NetAssetBundle(std::string url, Engine::Bytes bytes);
    const std::string& url() const { return _url; }
    const Engine::Bytes& bytes() const { return _bytes; }
    std::string ToString() const override;

private:
    std::string _url;
    Engine::Bytes _bytes;
};

}  // namespace OFramework::Res
