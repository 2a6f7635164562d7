#pragma once
/// A decoded image: 8-bit RGBA pixels kept in memory (no renderer needed).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Object.h"

namespace Engine {

class Texture2D final : public Object {
public:
    /// Largest width or height accepted from a file.
    static constexpr int kMaxSize = 16384;

    /// `rgba` holds width × height × 4 bytes, rows from the top, each pixel R, G, B, A.
    /// Throws std::invalid_argument for a negative size or a size that does not match.
    Texture2D(int width, int height, std::vector<std::uint8_t> rgba);

    /// Decodes a PNG file (SDL2_image). Null with `error` set when it cannot be read or decoded,
    /// or is larger than kMaxSize.
    static std::shared_ptr<Texture2D> LoadPng(const std::filesystem::path& file,
                                              std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    /// The pixel at column x (from the left), row y (from the top); coordinates are clamped to
    /// the image. Transparent black for an empty image.
    Color GetPixel(int x, int y) const;

    /// Replaces the whole image (the size may change); same rules as the constructor.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    /// Changes whenever the pixels change; never the same for two textures alive at once, so
    /// (texture, version) identifies the pixels a renderer uploaded.
    std::uint64_t version() const { return version_; }

private:
    static std::uint64_t NextVersion();

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t version_;
};

}  // namespace Engine
