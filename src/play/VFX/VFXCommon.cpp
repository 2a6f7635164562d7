/*
 * Takes the effects from a template path to a live instance and turns colour texts into colours.
 * LoadPrefabOnce keeps no state of its own: the template slot and loading flag belong to the
 * calling effect, and concurrent calls meet through them. A filled slot then feeds NewInstance,
 * which builds what the pool cannot supply.
 */
#include "play/VFX/VFXCommon.h"

#include <array>
#include <cctype>
#include <utility>

#include "framework/Orrin.h"
#include "platform/PlayerLoop.h"
#include "platform/Transform.h"

namespace Game::VFX::detail {

// Both references are used after the coroutine has suspended, so they must outlive the load;
// statics do. The path is taken by value for the same reason.
Engine::Task<std::shared_ptr<Engine::Prefab>> LoadPrefabOnce(
    std::shared_ptr<Engine::Prefab>& prefab, bool& isLoading, std::string path) {
    if (prefab) co_return prefab;
    if (isLoading) {
        auto loading = Engine::WaitWhile([&isLoading] { return isLoading; });
        co_await loading;
        co_return prefab;
    }
    isLoading = true;
    std::shared_ptr<Engine::Prefab> loaded;
    try {
        auto load = OFramework::Orrin::LoadAsync<Engine::Prefab>(path);
        loaded = co_await load;
    } catch (...) {
        // Waiters must not hang on a load that will never finish.
        isLoading = false;
        // The exception reaches only the caller that did the load; those waiting find the flag
        // cleared and return the slot as it stands, null included.
        throw;
    }
    isLoading = false;
    if (loaded) prefab = loaded;
    co_return prefab;
}

std::shared_ptr<Engine::GameObject> NewInstance(const Engine::Prefab& prefab,
                                                std::string_view name) {
    auto go = prefab.Instantiate(nullptr, false);
    if (!go) return nullptr;
    go->SetName(std::string(name));
    go->SetActive(true);
    return go;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    Engine::Color color;
};

// Names must be lower case, as only the searched text is lowered. Keep the array size equal to the
// number of entries: a spare one would have an empty name and match an empty text.
constexpr std::array<NamedColor, 22> kNamedColors{{
    {"red", Engine::Color::FromBytes(255, 0, 0)},
    {"cyan", Engine::Color::FromBytes(0, 255, 255)},
    {"blue", Engine::Color::FromBytes(0, 0, 255)},
    {"darkblue", Engine::Color::FromBytes(0, 0, 160)},
    {"lightblue", Engine::Color::FromBytes(173, 216, 230)},
    {"purple", Engine::Color::FromBytes(128, 0, 128)},
    {"yellow", Engine::Color::FromBytes(255, 255, 0)},
    {"lime", Engine::Color::FromBytes(0, 255, 0)},
    {"fuchsia", Engine::Color::FromBytes(255, 0, 255)},
    {"white", Engine::Color::FromBytes(255, 255, 255)},
    {"silver", Engine::Color::FromBytes(192, 192, 192)},
    {"grey", Engine::Color::FromBytes(128, 128, 128)},
    {"gray", Engine::Color::FromBytes(128, 128, 128)},
    {"black", Engine::Color::FromBytes(0, 0, 0)},
    {"orange", Engine::Color::FromBytes(255, 165, 0)},
    {"brown", Engine::Color::FromBytes(165, 42, 42)},
    {"maroon", Engine::Color::FromBytes(128, 0, 0)},
    {"green", Engine::Color::FromBytes(0, 128, 0)},
    {"olive", Engine::Color::FromBytes(128, 128, 0)},
    {"navy", Engine::Color::FromBytes(0, 0, 128)},
    {"teal", Engine::Color::FromBytes(0, 128, 128)},
    {"magenta", Engine::Color::FromBytes(255, 0, 255)},
}};

}  // namespace

std::optional<Engine::Color> ParseHtmlColor(std::string_view text) {
    if (auto full = Engine::Color::FromHtml(text)) return full;
    if (!text.empty() && text[0] == '#') {
        if (text.size() != 4 && text.size() != 5) return std::nullopt;
        // A missing alpha stays 15, and 15 * 17 = 255 is opaque. For "#F80" the digits 15, 8, 0
        // give 255, 136, 0.
        int v[4] = {15, 15, 15, 15};
        for (size_t i = 1; i < text.size(); ++i) {
            v[i - 1] = HexDigit(text[i]);
            if (v[i - 1] < 0) return std::nullopt;
        }
        // One digit stands for itself twice: "#F80" is "#FF8800".
        return Engine::Color::FromBytes(v[0] * 17, v[1] * 17, v[2] * 17, v[3] * 17);
    }
    for (const auto& named : kNamedColors) {
        if (named.name.size() != text.size()) continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[i])) == named.name[i];
        if (same) return named.color;
    }
    return std::nullopt;
}

// A null parent and a destroyed one both read as null later, so callers must remember separately
// whether they had a parent.
Engine::Ref<Engine::GameObject> HandleOf(Engine::Transform* parent) {
    if (!parent) return nullptr;
    return Engine::Ref<Engine::GameObject>(parent->gameObject().self());
}

}  // namespace Game::VFX::detail
