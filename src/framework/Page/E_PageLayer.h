#pragma once
/// The page canvases, in drawing order. Each layer has one canvas whose sorting order is
/// PageSettings::orderSpace × the layer's value.

#include <array>
#include <string_view>

namespace OFramework::Page {

enum class E_PageLayer {
    /// Full-screen pages.
    Default = 0,
    /// Windows.
    Window = 1,
    /// Popups; every page with _isPopup set lives here.
    Popup = 2,
    /// Always-on-top pages.
    Top = 3,
    /// Parking place of cached (closed) pages; its canvas is hidden.
    Hidden = 4,
};

inline constexpr std::array<E_PageLayer, 5> kPageLayers = {E_PageLayer::Default,
                                                           E_PageLayer::Window, E_PageLayer::Popup,
                                                           E_PageLayer::Top, E_PageLayer::Hidden};

/// "Default", "Window", "Popup", "Top", "Hidden"; "" for a value outside the enumeration.
constexpr std::string_view PageLayerName(E_PageLayer layer) {
    switch (layer) {
        case E_PageLayer::Default:
            return "Default";
        case E_PageLayer::Window:
            return "Window";
        case E_PageLayer::Popup:
            return "Popup";
        case E_PageLayer::Top:
            return "Top";
        case E_PageLayer::Hidden:
            return "Hidden";
    }
    return "";
}

}  // namespace OFramework::Page
