#pragma once
/// An A/B test and the user's group in it.

#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Users {

/// JSON: {"name", "value"}. Derived records write these members first, then their own.
struct AbGroup {
    /// The test.
    std::string Name;
    /// The user's group in it.
    std::string Value;

    friend bool operator==(const AbGroup&, const AbGroup&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const AbGroup& value);
template <Json::BasicJson J>
void from_json(const J& j, AbGroup& value);

}  // namespace Tessik::App::Users
