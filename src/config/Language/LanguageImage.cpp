/*
 * Swaps an image's sprite to suit the language. The image component is looked up on waking, before
 * the first language arrives, and without one a change does nothing.
 */
#include "config/Language/LanguageImage.h"

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace Marrowby::Cfg {

void LanguageImage::OnObserverAwake() {
    _img = gameObject().GetComponent<Engine::UI::Image>();
}

void LanguageImage::OnLanguageChanged(GameLanguage language) {
    auto img = _img.Get();
    if (!img) return;
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i] != language) continue;
        // The first matching entry decides, even when it has no sprite; later duplicates are not
        // tried.
        if (i < sprites.size()) img->SetSprite(sprites[i]);
        break;
    }
    img->SetNativeSize();
}

void LanguageImage::Reflect(Engine::TypeBuilder<LanguageImage>& t) {
    t.Field("languages", &LanguageImage::languages).Field("sprites", &LanguageImage::sprites);
}

}  // namespace Marrowby::Cfg
