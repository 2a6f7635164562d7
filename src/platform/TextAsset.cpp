/*
 * Holds a text together with its path, names the asset after the last path segment, and parses the
 * text as JSON on first request.
 */
#include "platform/TextAsset.h"

#include "platform/Debug.h"

namespace Engine {

TextAsset::TextAsset(std::string path, std::string text)
    : path_(std::move(path)), text_(std::move(text)) {
    auto slash = path_.rfind('/');
    SetName(slash == std::string::npos ? path_ : path_.substr(slash + 1));
}

std::shared_ptr<const nlohmann::ordered_json> TextAsset::Json() const {
    if (parsed_) return json_;
    // Set before parsing, so a text that fails is not parsed again.
    parsed_ = true;
    try {
        json_ =
            std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(text_));
    } catch (const std::exception& e) {
        Debug::LogError("Text asset \"" + path_ + "\" is not valid JSON: " + e.what());
    }
    return json_;
}

}  // namespace Engine
