#pragma once
// Internal to the UI toolkit: the live components it must find without walking every scene,
// and the per-frame hook. Entries are weak, so a component that is freed without OnDisable
// (Runtime tear-down) leaves nothing dangling.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Component.h"

namespace Engine::UI::detail {

/// The list of a pass that runs every frame, keeping its memory between frames; a pass started
/// from inside another (a callback that forces the same update) gets a list of its own. Use
/// one FrameScratch per pass, as a function's static.
template <class T>
class FrameScratch {
public:
    class Use {
    public:
        explicit Use(FrameScratch& s) : scratch_(s), outer_(!s.inUse_) { scratch_.inUse_ = true; }
        ~Use() {
            if (outer_) scratch_.inUse_ = false;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        std::vector<T>& list() { return outer_ ? scratch_.list_ : nested_; }

    private:
        FrameScratch& scratch_;
        bool outer_;
        std::vector<T> nested_;
    };

private:
    std::vector<T> list_;
    bool inUse_ = false;
};

template <class T>
class LiveList {
public:
    void Add(T& c) {
        Prune();
        auto p = std::static_pointer_cast<T>(c.shared_from_this());
        for (auto& w : items_)
            if (w.lock() == p) return;
        items_.push_back(p);
    }
    void Remove(T& c) {
        std::erase_if(items_, [&](const std::weak_ptr<T>& w) {
            auto p = w.lock();
            return !p || p.get() == &c;
        });
    }
    /// Live (enabled, on an active object) entries, in registration order.
    std::vector<T*> Live() {
        std::vector<T*> out;
        LiveInto(out);
        return out;
    }
    /// As Live(), into a caller's list (replacing its content) that keeps its memory.
    void LiveInto(std::vector<T*>& out) {
        Prune();
        out.clear();
        out.reserve(items_.size());
        for (auto& w : items_)
            if (auto p = w.lock(); p && !p->IsDestroyed() && p->isActiveAndEnabled())
                out.push_back(p.get());
    }

private:
    void Prune() {
        std::erase_if(items_, [](const std::weak_ptr<T>& w) {
            auto p = w.lock();
            return !p || p->IsDestroyed();
        });
    }
    std::vector<std::weak_ptr<T>> items_;
};

/// Makes sure the running Runtime (if any) calls Canvas::ForceUpdateCanvases at the end of
/// every frame.
void EnsureFrameHook();
/// Marks dirty every enabled layout group whose children or size changed since last time.
void CheckLayoutGroups();

}  // namespace Engine::UI::detail
