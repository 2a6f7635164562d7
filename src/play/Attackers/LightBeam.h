#pragma once
/// Light beams: a full-width row (LightHorizontal) or full-height column (LightVertical)
/// through a light trigger, present for 0.3 s; every block it overlaps is attacked once per
/// overlap start. Pooled; each class loads its template once.

#include <memory>
#include <string_view>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Tween.h"
#include "play/Attackers/Attacker.h"

namespace Engine {
class Prefab;
class BoxCollider2D;
namespace UI {
class Image;
}
}  // namespace Engine

namespace Game::BVB::Attackers {

class LightBeam : public Attacker {
public:
    /// The sweeping glow and the beam that fades in and out.
    Engine::Ref<Engine::UI::Image> _light1;
    Engine::Ref<Engine::UI::Image> _light2;

    bool IsPlaying() const { return _isPlaying; }

protected:
    struct Shared {
        std::shared_ptr<Engine::Prefab> prefab;
        bool isLoading = false;
    };

    void Awake() override;
    /// Sizes the beam along its axis to `length`, runs its sweep and fades, and calls `done`
    /// when the sweep completes.
    void StartSweep(bool horizontal, float length);
    virtual void ReturnToPool() = 0;

    static Engine::Task<std::shared_ptr<Engine::Prefab>> LoadShared(Shared& shared,
                                                                    std::string_view path);

    /// Until the sweep completes (or the beam is destroyed).
    Engine::Task<void> WaitForSweep();

    /// Places the beam at `local` in its parent (through its rectangle, which would otherwise
    /// take its old placement back when resized).
    void PlaceLocal(Engine::Vector3 local);

    bool _isPlaying = false;
    Engine::Vector3 _placement{};
    Engine::Tween::Ptr _sequence;
};

class LightHorizontal : public LightBeam {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.LightHorizontal";
    static constexpr std::string_view PrefabPath = "BVB/Prefabs/Attackers/LightHorizontal";

    /// One beam along the row of world point `targetPosition`, in `play`'s field.
    static Engine::Task<void> Burst(PlayHost play, Engine::Vector3 targetPosition);
    static Engine::Task<void> PreCreate(int count);
    /// Loads the template once; concurrent callers wait for that one load.
    static Engine::Task<void> WaitForPrefab();
    /// Runs the beam's sweep; it returns to its pool when the sweep completes.
    Engine::Task<void> Play();

    static void Reflect(Engine::TypeBuilder<LightHorizontal>& t);

protected:
    void ReturnToPool() override;

private:
    static Shared& State();
};

class LightVertical : public LightBeam {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.LightVertical";
    static constexpr std::string_view PrefabPath = "BVB/Prefabs/Attackers/LightVertical";

    /// One beam along the column of world point `targetPosition`, spanning `play`'s field.
    static Engine::Task<void> Burst(PlayHost play, Engine::Vector3 targetPosition);
    static Engine::Task<void> PreCreate(int count);
    static Engine::Task<void> WaitForPrefab();
    Engine::Task<void> Play();

    static void Reflect(Engine::TypeBuilder<LightVertical>& t);

protected:
    void ReturnToPool() override;

private:
    static Shared& State();
};

}  // namespace Game::BVB::Attackers
