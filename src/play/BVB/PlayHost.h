#pragma once
/// IPlayHost: what blocks, attackers, the recycle frame and the play area may ask of the play
/// they belong to. The controller hands each of them a PlayHost when it takes them from their
/// pool (or, for its own scene parts, when it awakes), so a hit reads top to bottom:
/// ball contact -> block -> host.AttackBlock -> field -> level state.

#include <functional>
#include <memory>

#include "platform/Math.h"

namespace Engine {
class Transform;
namespace EventSystems {
class PointerEventData;
}
}  // namespace Engine

namespace Game::BVB {

namespace Blocks {
class BlockItem;
}
namespace Attackers {
class Ball;
}

class IPlayHost {
public:
    using BallPtr = std::shared_ptr<Attackers::Ball>;

    /// Damages a block; kills it at zero.
    virtual void AttackBlock(Blocks::BlockItem& blockItem, int attack) = 0;
    /// Takes a ball from the pool and puts it in play.
    virtual BallPtr CreateBall(const std::function<void(const BallPtr&)>& onGet) = 0;
    /// Takes a ball out of play; may end the round.
    virtual void RemoveBall(const BallPtr& ball) = 0;
    /// The speed of balls in play (raised by the speed-up).
    virtual float BallSpeed() const = 0;
    virtual bool HasCurrentLevel() const = 0;
    /// The hit points that the level's bricks are measured against.
    virtual int LevelMaxHp() const = 0;
    virtual bool IsSpecialLevel() const = 0;

    virtual Engine::Transform* TriggerAttackersContainer() const = 0;
    virtual Engine::Transform* MainGameContainer() const = 0;
    /// The play content's own transform (the frame the field's extent is measured in).
    virtual Engine::Transform& PlayTransform() const = 0;
    virtual Engine::Vector3 GameTop() const = 0;
    virtual Engine::Vector3 GameBottom() const = 0;

    virtual void OnPointerDown(const Engine::EventSystems::PointerEventData& data) = 0;
    virtual void OnPointerDrag(const Engine::EventSystems::PointerEventData& data) = 0;
    virtual void OnPointerUp(const Engine::EventSystems::PointerEventData& data) = 0;

protected:
    ~IPlayHost() = default;
};

/// The play whose content holds `from` (the nearest one up its parents), or null.
IPlayHost* FindPlayHost(const Engine::Transform* from);

/// A collaborator's handle on its host: cheap to copy and to read (no reference count is
/// touched per hit), and empty once the host has gone, so a pooled block or ball that outlives
/// its play content asks nothing of freed memory.
class PlayHost {
public:
    PlayHost() = default;
    /// The handle the host gives out; Release() empties every copy.
    static PlayHost Bind(IPlayHost& host) {
        PlayHost h;
        h.slot_ = std::make_shared<IPlayHost*>(&host);
        return h;
    }
    void Release() {
        if (slot_) *slot_ = nullptr;
    }

    IPlayHost* get() const { return slot_ ? *slot_ : nullptr; }
    IPlayHost* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::shared_ptr<IPlayHost*> slot_;
};

}  // namespace Game::BVB
