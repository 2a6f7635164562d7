#pragma once
/// PageOpenButton: on a button, opens the page at `pagePath` when the button is clicked; clicks
/// are throttled like every button's.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"

namespace OFramework::Page {

class PageOpenButton : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "OFramework.Page.PageOpenButton";
    static void Reflect(Engine::TypeBuilder<PageOpenButton>& t) {
        t.Field("pagePath", &PageOpenButton::pagePath);
    }

    PageOpenButton() = default;

    /// The page opened by a click.
    std::string pagePath;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::IDisposable> _click;
};

}  // namespace OFramework::Page
