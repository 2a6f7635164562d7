/*
 * Resolves a message key to text, passes it as the page's one open argument, and lets the end of
 * the rise animation close the page. _rise holds the tween while it runs, so reopening or closing
 * early can stop it.
 */
#include "progression/ToastPopup.h"

#include <memory>

#include "config/Tables/LocalCfg.h"
#include "framework/Orrin.h"
#include "platform/Transform.h"

namespace Game {

void ToastPopup::Show(std::string_view localKey, const std::vector<std::any>& args) {
    Register();
    std::string text = Cfg::LocalCfg::GetText(localKey, args);
    OFramework::Orrin::OpenPageAsyncForget(std::string(PagePath), {std::any(std::move(text))});
}

void ToastPopup::Register() {
    if (Engine::ComponentRegistry::Find<ToastPopup>()) return;
    Engine::ComponentRegistry::Register<ToastPopup>(std::string(TypeName));
}

void ToastPopup::Reflect(Engine::TypeBuilder<ToastPopup>& t) {
    t.Base<OFramework::Page::PageBase>().Field("toastText", &ToastPopup::toastText);
}

void ToastPopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    if (auto text = toastText.Get()) text->SetText(args.Get<std::string>(0));
    // A cached toast opened again starts over.
    if (_rise) _rise->Kill();
    transform().SetLocalPosition({0, 0, 0});
    // The page holds the tween and the tween holds this callback, so a strong pointer here would
    // make a cycle that keeps the page alive.
    std::weak_ptr<ToastPopup> weak = self<ToastPopup>();
    _rise = Engine::Tween::LocalMoveY(transform(), RiseHeight, RiseSeconds)->OnComplete([weak] {
        auto page = weak.lock();
        if (!page || page->IsDestroyed()) return;
        page->_rise = nullptr;  // finished: nothing for OnPageClose to stop
        if (!page->IsClosed()) page->Close();
    });
}

void ToastPopup::OnPageClose() {
    // The member is emptied before the kill, so a repeated close finds nothing to stop.
    if (auto rise = std::exchange(_rise, nullptr)) rise->Kill();
}

}  // namespace Game
