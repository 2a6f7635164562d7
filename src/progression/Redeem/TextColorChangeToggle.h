#pragma once
/// TextColorChangeToggle: gives a toggle's label the on or off colour, when it starts and
/// whenever the toggle changes.

#include <string_view>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/Text.h"
#include "platform/UI/Toggle.h"

namespace Game::Redeem {

class TextColorChangeToggle : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.Redeem.TextColorChangeToggle";
    /// Template fields: "_onColor", "_offColor", "_text"; the toggle is on the same object.
    static void Reflect(Engine::TypeBuilder<TextColorChangeToggle>& t);

    Engine::Color _onColor{1, 1, 1, 1};
    Engine::Color _offColor{0.6f, 0.6f, 0.6f, 1};
    Engine::Ref<Engine::UI::Text> _text;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Show(bool on);

    Engine::Ref<Engine::UI::Toggle> _toggle;
    int _listener = -1;
};

}  // namespace Game::Redeem
