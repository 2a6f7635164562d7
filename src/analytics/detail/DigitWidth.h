#pragma once
// Digit widths of milestone event names: the width of a configuration is the length of the
// decimal text of its largest value; numbers are padded on the left with '0' to that width.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tessik::App::LogEvents::detail {

/// Name → width, in the order names were first met.
using DigitWidths = std::vector<std::pair<std::string, int>>;

/// Records the width of `values` under `name` (the larger one wins); empty names and empty
/// lists are skipped.
template <class T>
void AddDigitWidth(DigitWidths& widths, const std::string& name, const std::vector<T>& values) {
    if (name.empty() || values.empty()) return;
    const auto largest = *std::max_element(values.begin(), values.end());
    const int width = static_cast<int>(std::to_string(largest).size());
    for (auto& [existing, w] : widths) {
        if (existing == name) {
            w = std::max(w, width);
            return;
        }
    }
    widths.emplace_back(name, width);
}

/// The width recorded for `name`, 0 when there is none.
inline int DigitWidthOf(const DigitWidths& widths, std::string_view name) {
    for (const auto& [existing, w] : widths) {
        if (existing == name) return w;
    }
    return 0;
}

/// The decimal text of `value` padded on the left with '0' to `width` characters.
inline std::string PadNumber(std::int64_t value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    }
    return text;
}

}  // namespace Tessik::App::LogEvents::detail
