#pragma once
/// LanguageImage: shows the sprite listed for the current language. `languages` and `sprites`
/// are parallel lists; a language that is not listed (or has no sprite at its position) keeps
/// the current sprite. Either way the image is then sized to its sprite.

#include <memory>
#include <vector>

#include "config/Language/LanguageObserver.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/UI/Image.h"

namespace Marrowby::Cfg {

class LanguageImage : public LanguageObserver {
public:
    std::vector<GameLanguage> languages;
    std::vector<std::shared_ptr<const Engine::Sprite>> sprites;

    static void Reflect(Engine::TypeBuilder<LanguageImage>& t);

protected:
    void OnObserverAwake() override;
    void OnLanguageChanged(GameLanguage language) override;

private:
    Engine::Ref<Engine::UI::Image> _img;
};

}  // namespace Marrowby::Cfg
