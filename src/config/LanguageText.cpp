/*
 * Refreshes a localized text on each language change, using the text component that LanguageFont
 * found on waking; without one, no text is set.
 */
#include "config/LanguageText.h"

#include "config/Tables/LocalCfg.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"

namespace Game::Cfg {

void LanguageText::OnLanguageChanged(OFramework::Cfg::GameLanguage language) {
    LanguageFont::OnLanguageChanged(language);
    // The text must change before the rebuild, or the layout would be computed from the old
    // string.
    UpdateText();
    if (auto rect = gameObject().GetComponent<Engine::RectTransform>())
        Engine::UI::LayoutUtility::Rebuild(*rect, false);
}

void LanguageText::UpdateText() {
    if (auto text = tmpText.Get()) text->SetText(LocalCfg::GetText(localKey));
}

void LanguageText::Reflect(Engine::TypeBuilder<LanguageText>& t) {
    t.Base<Marrowby::Cfg::LanguageFont>().Field("localKey", &LanguageText::localKey);
}

}  // namespace Game::Cfg
