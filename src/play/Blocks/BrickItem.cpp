#include "play/Blocks/BrickItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Debug.h"
#include "platform/Sprite.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/Attackers/Attacker.h"
#include "play/BVB/BlockGameController.h"

namespace Game::BVB::Blocks {

void BrickItem::Reflect(Engine::TypeBuilder<BrickItem>& t) {
    t.Field("_blockImg", &BrickItem::_blockImg)
        .Field("_mask", &BrickItem::_mask)
        .Field("_hpText", &BrickItem::_hpText)
        .Field("_iconAtlas", &BrickItem::_iconAtlas);
}

void BrickItem::Awake() {
    if (auto mask = _mask.Get()) {
        auto c = mask->color();
        c.a = 0;
        mask->SetColor(c);
    }
}

void BrickItem::OnDestroy() {
    if (_subHPTextTween) _subHPTextTween->Kill();
    if (_subHPMaskTween) _subHPMaskTween->Kill();
}

void BrickItem::UnderAttack(Attackers::Attacker& attacker) {
    if (auto* controller = BlockGameController::Instance())
        controller->AttackBlock(*this, attacker.Attack);
    if (!isDead) PlaySubHPAnimation();
}

void BrickItem::PlaySubHPAnimation() {
    // Each sequence is built once and restarted: a hit allocates nothing.
    if (auto text = _hpText.Get()) {
        if (!_subHPTextTween) {
            auto seq = Engine::Sequence::Create();
            seq->Append(Engine::Tween::Scale(text->transform(), 1.5f, 0.08f))
                ->Append(Engine::Tween::Scale(text->transform(), 1.0f, 0.08f));
            seq->SetAutoKill(false);
            _subHPTextTween = seq;
        } else if (!_subHPTextTween->IsPlaying()) {
            _subHPTextTween->Restart();
        }
    }
    if (auto mask = _mask.Get()) {
        if (!_subHPMaskTween) {
            auto seq = Engine::Sequence::Create();
            seq->Append(Engine::UI::DOFade(*mask, 0.3f, 0.15f))
                ->Append(Engine::UI::DOFade(*mask, 0.0f, 0.15f));
            seq->SetAutoKill(false);
            _subHPMaskTween = seq;
        } else if (!_subHPMaskTween->IsPlaying()) {
            _subHPMaskTween->Restart();
        }
    }
}

std::string_view BrickItem::SpriteName(const BlockData& data, int levelMaxHp, char (&buffer)[32]) {
    int n = 0;
    if (data.brickType == BrickType::NormalBlock) {
        const float m = static_cast<float>(levelMaxHp > 0 ? levelMaxHp : 1);
        // Clamped before the conversion: hit points above the level's maximum (a damaged
        // save) would overflow it.
        const float ratio = std::clamp(static_cast<float>(data.hp) / m / 0.2f, 0.0f,
                                       static_cast<float>(SpriteSplit));
        int stage = static_cast<int>(std::nearbyint(ratio));  // halves to even
        if (stage == SpriteSplit) stage = SpriteSplit - 1;
        n = std::snprintf(buffer, sizeof buffer, "%d_%d_%d", static_cast<int>(data.brickType),
                          static_cast<int>(data.brickShape), stage);
    } else {
        n = std::snprintf(buffer, sizeof buffer, "%d_%d", static_cast<int>(data.brickType),
                          static_cast<int>(data.brickShape));
    }
    return {buffer, static_cast<size_t>(n > 0 ? n : 0)};
}

void BrickItem::RefreshSprite() {
    int m = blockData().maxHp;
    if (auto* controller = BlockGameController::Instance();
        controller && controller->HasCurrentLevel())
        m = controller->currentLevel.maxHp;
    char buffer[32];
    const std::string_view name = SpriteName(blockData(), m, buffer);
    auto img = _blockImg.Get();
    std::shared_ptr<Engine::Sprite> sprite = _iconAtlas ? _iconAtlas->GetSprite(name) : nullptr;
    if (!sprite) {
        Engine::Debug::LogError(std::string(name));
        return;
    }
    if (img && img->sprite() != sprite) img->SetSprite(sprite);
}

void BrickItem::RefreshHP() {
    RefreshSprite();
    if (auto text = _hpText.Get()) text->SetText(std::to_string(blockData().hp));
}

}  // namespace Game::BVB::Blocks
