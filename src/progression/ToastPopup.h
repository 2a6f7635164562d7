#pragma once
/// ToastPopup: a short message that rises and disappears. Show(localKey, args) opens the page
/// "Common/Prefabs/UI/ToastPopup" with LocalCfg::GetText(localKey, args) (the key itself when
/// LocalCfg has no such row); the toast starts at the centre of its canvas, moves up to local
/// height 200 over one second, then closes.

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "platform/UI/Text.h"

namespace Game {

class ToastPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.ToastPopup";
    static constexpr std::string_view PagePath = "Common/Prefabs/UI/ToastPopup";
    /// Local height the toast rises to, and how long it takes.
    static constexpr float RiseHeight = 200;
    static constexpr float RiseSeconds = 1;

    /// The text the message goes into.
    Engine::Ref<Engine::UI::Text> toastText;

    /// Opens a toast with the localized text of `localKey` formatted with `args`.
    static void Show(std::string_view localKey, const std::vector<std::any>& args = {});

    /// Registers "Game.ToastPopup" for templates (Show does it when needed). Safe to repeat.
    static void Register();
    static void Reflect(Engine::TypeBuilder<ToastPopup>& t);

protected:
    /// args[0]: the text to show.
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageClose() override;

private:
    Engine::Tween::Ptr _rise;
};

}  // namespace Game
