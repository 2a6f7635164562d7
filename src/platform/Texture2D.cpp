/*
 * Keeps images in memory as tightly packed RGBA bytes and loads them from files through SDL_image.
 * The constructor and SetPixels both check the buffer against the size, so GetPixel can index
 * without further checks once its coordinates are clamped. Both also draw a fresh version from one
 * process-wide counter, which is how a change of pixels shows. LoadPng converts and copies the
 * decoded surface, then builds the texture through the same constructor.
 */
#include "platform/Texture2D.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace Engine {

namespace {

void CheckPixels(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width < 0 || height < 0) throw std::invalid_argument("texture size is negative");
    // Widening before multiplying keeps large sizes from overflowing int.
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        throw std::invalid_argument("texture pixel data does not match its size");
}

}  // namespace

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)), version_(NextVersion()) {
    // The check reads the members because the parameter has already been moved from. A throw here
    // means no texture comes into being.
    CheckPixels(width_, height_, pixels_);
}

std::uint64_t Texture2D::NextVersion() {
    // One counter for all textures, starting at 1. Being atomic, it gives distinct values even
    // when textures are created on several threads.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

void Texture2D::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // Checked before anything is assigned, so a rejected image leaves the old pixels and version
    // in place.
    CheckPixels(width, height, rgba);
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    version_ = NextVersion();
}

std::shared_ptr<Texture2D> Texture2D::LoadPng(const std::filesystem::path& file,
                                              std::string& error) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) {
        error = std::string("cannot decode the image: ") + IMG_GetError();
        return nullptr;
    }
    // Whatever the file's layout, hand out R, G, B, A bytes.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion produced its own surface, so the source is released before the result is
    // tested and the failure path has nothing left to free.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = std::string("cannot convert the image: ") + SDL_GetError();
        return nullptr;
    }
    const int w = rgba->w, h = rgba->h;
    if (w > kMaxSize || h > kMaxSize) {
        SDL_FreeSurface(rgba);
        error = "the image is larger than " + std::to_string(kMaxSize) + " pixels";
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Some surfaces, such as RLE-encoded ones, expose valid pixels only while locked, so the
    // pointer is read after locking.
    const bool mustLock = SDL_MUSTLOCK(rgba);
    if (mustLock) SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    // Source rows may end in padding, so reading steps by pitch while writing steps by this packed
    // length.
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * row,
                    src + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch), row);
    if (mustLock) SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    auto texture = std::make_shared<Texture2D>(w, h, std::move(pixels));
    texture->SetName(file.stem().string());
    return texture;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Must come before the clamps: with a zero size the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (width_ == 0 || height_ == 0) return Color::clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const std::uint8_t* p =
        pixels_.data() +
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

}  // namespace Engine
