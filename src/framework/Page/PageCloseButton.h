#pragma once
/// PageCloseButton: on a button inside a page, closes that page (with its close clip) when the
/// button is clicked; clicks are throttled like every button's.

#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"

namespace OFramework::Page {

class PageCloseButton : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "OFramework.Page.PageCloseButton";
    static void Reflect(Engine::TypeBuilder<PageCloseButton>&) {}

    PageCloseButton() = default;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::IDisposable> _click;
};

}  // namespace OFramework::Page
