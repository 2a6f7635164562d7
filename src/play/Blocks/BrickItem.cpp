/*
 * Shows a brick's state on screen and plays its reaction to hits. A touch passes the attacker's
 * strength to the play, and the number, mask and picture animate if the brick survives. New data
 * or new hit points both end in the same redraw, which picks the damage picture and stores a
 * colour from it. That stored colour is what the shards take when the brick breaks, so the redraw
 * has to run while hit points are left. The three hit animations are built on first use, kept for
 * reuse and killed with the component.
 */
#include "play/Blocks/BrickItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Debug.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/Attackers/Attacker.h"
#include "play/VFX/BrickBursts.h"

namespace Game::BVB::Blocks {

void BrickItem::Reflect(Engine::TypeBuilder<BrickItem>& t) {
    t.Field("_blockImg", &BrickItem::_blockImg)
        .Field("_mask", &BrickItem::_mask)
        .Field("_hpText", &BrickItem::_hpText)
        .Field("_iconAtlas", &BrickItem::_iconAtlas);
}

// Only the alpha is cleared, so the mask keeps its tint and stays invisible until the first hit
// fades it in.
void BrickItem::Awake() {
    if (auto mask = _mask.Get()) {
        auto c = mask->color();
        c.a = 0;
        mask->SetColor(c);
    }
}

// The sequences have auto-kill off and do not end by themselves, so they are killed before the
// objects they animate go away.
void BrickItem::OnDestroy() {
    if (_subHPTextTween) _subHPTextTween->Kill();
    if (_subHPMaskTween) _subHPMaskTween->Kill();
    if (_squashTween) _squashTween->Kill();
}

void BrickItem::UnderAttack(Attackers::Attacker& attacker) {
    if (auto* play = host().get()) play->AttackBlock(*this, attacker.Attack);
    // Read after the attack, since that call may have broken the brick; a dead one must not start
    // new animations.
    if (!isDead) PlaySubHPAnimation();
}

void BrickItem::PlaySubHPAnimation() {
    // Each sequence is built once and restarted: a hit allocates nothing.
    if (auto text = _hpText.Get()) {
        if (!_subHPTextTween) {
            auto seq = Engine::Sequence::Create();
            // A pop that keeps the number inside the brick, so it stays readable.
            seq->Append(Engine::Tween::Scale(text->transform(), 1.25f, 0.06f))
                ->Append(Engine::Tween::Scale(text->transform(), 1.0f, 0.1f));
            // Keeps the finished sequence alive for the Restart below.
            seq->SetAutoKill(false);
            _subHPTextTween = seq;
        } else if (!_subHPTextTween->IsPlaying()) {
            // A hit during the 0.16 s pop is skipped, so rapid hits let it finish instead of
            // holding it at its start.
            _subHPTextTween->Restart();
        }
    }
    if (auto mask = _mask.Get()) {
        if (!_subHPMaskTween) {
            auto seq = Engine::Sequence::Create();
            seq->Append(Engine::UI::DOFade(*mask, 0.45f, 0.05f))
                ->Append(Engine::UI::DOFade(*mask, 0.0f, 0.15f));
            seq->SetAutoKill(false);
            _subHPMaskTween = seq;
        } else if (!_subHPMaskTween->IsPlaying()) {
            _subHPMaskTween->Restart();
        }
    }
    // The picture gives a little under the hit and springs back; the collider stays.
    if (auto img = _blockImg.Get()) {
        if (!_squashTween) {
            auto seq = Engine::Sequence::Create();
            seq->Append(Engine::Tween::Scale(img->transform(), 0.88f, 0.04f))
                ->Append(Engine::Tween::Scale(img->transform(), 1.0f, 0.12f)
                             ->SetEase(Engine::Ease::OutBack));
            seq->SetAutoKill(false);
            _squashTween = seq;
        } else if (!_squashTween->IsPlaying()) {
            _squashTween->Restart();
        }
    }
}

void BrickItem::OnBlockDead() {
    // Jumps to the end of the squash, scale 1, so the pooled brick does not come back with a
    // squeezed picture.
    if (_squashTween) _squashTween->Complete();
    if (auto* bursts = VFX::BrickBursts::Instance())
        bursts->Burst(transform().position(), _shownColour);
}

// With a level maximum of 60, 5 hit points give 0.42 and stage 0, 45 give 3.75 and stage 4, and 60
// give 5, which is lowered to 4. The returned view points into the caller's buffer and is valid
// only as long as that buffer.
std::string_view BrickItem::SpriteName(const BlockData& data, int levelMaxHp, char (&buffer)[32]) {
    int n = 0;
    if (data.brickType == BrickType::NormalBlock) {
        // A maximum of zero or less becomes 1, which keeps the division defined.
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

// Damage is measured against the level's maximum if a level is running, else against the brick's
// own. An untouched brick of 20 in a level of 60 therefore starts at stage 2.
void BrickItem::RefreshSprite() {
    int m = blockData().maxHp;
    if (auto* play = host().get(); play && play->HasCurrentLevel()) m = play->LevelMaxHp();
    char buffer[32];
    const std::string_view name = SpriteName(blockData(), m, buffer);
    auto img = _blockImg.Get();
    // Without an atlas or a matching sprite the name is logged, and the old picture and colour
    // stay.
    std::shared_ptr<Engine::Sprite> sprite = _iconAtlas ? _iconAtlas->GetSprite(name) : nullptr;
    if (!sprite) {
        Engine::Debug::LogError(std::string(name));
        return;
    }
    if (img && img->sprite() != sprite) img->SetSprite(sprite);
    // The burst of a broken brick takes the colour it had before the last hit.
    if (blockData().hp > 0 && sprite->texture()) {
        // Inside the shape: a triangle's middle lies on its long edge, its centroid does not.
        float fx = 0.5f, fy = 0.5f;
        // The fractions are the mean of the three corners, with y growing away from the top:
        // (0,0), (1,0) and (0,1) give 1/3, 1/3 for the left top triangle.
        switch (blockData().brickShape) {
            case BrickShape::TriangleLeftTop:
                fx = fy = 1.0f / 3;
                break;
            case BrickShape::TriangleRightTop:
                fx = 2.0f / 3, fy = 1.0f / 3;
                break;
            case BrickShape::TriangleRightBottom:
                fx = fy = 2.0f / 3;
                break;
            case BrickShape::TriangleLeftBottom:
                fx = 1.0f / 3, fy = 2.0f / 3;
                break;
            default:
                break;
        }
        // The fractions apply inside the sprite's own rectangle of the texture: at x 100 and width
        // 90, a half reads column 145.
        const Engine::Rect r = sprite->rect();
        _shownColour = sprite->texture()->GetPixel(static_cast<int>(r.x + r.width * fx),
                                                   static_cast<int>(r.y + r.height * fy));
        _shownColour.a = 1;
    }
}

void BrickItem::RefreshHP() {
    RefreshSprite();
    if (auto text = _hpText.Get()) text->SetText(std::to_string(blockData().hp));
}

}  // namespace Game::BVB::Blocks
