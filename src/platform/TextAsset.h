#pragma once
/// A text asset: the contents of a ".json" or ".txt" file below an asset root.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Object.h"

namespace Engine {

class TextAsset final : public Object {
public:
    /// `path` is the resource path it was loaded from (used in messages).
    TextAsset(std::string path, std::string text);

    const std::string& text() const { return text_; }
    const std::string& path() const { return path_; }
    /// The text parsed as JSON (member order kept), parsed on the first call and kept. Null when
    /// the text is not JSON; that is logged once, naming the path.
    std::shared_ptr<const nlohmann::ordered_json> Json() const;

    std::string ToString() const override { return text_; }

private:
    std::string path_;
    std::string text_;
    mutable bool parsed_ = false;
    mutable std::shared_ptr<const nlohmann::ordered_json> json_;
};

}  // namespace Engine
