/*
 * Connects a button click to an action, with a throttle and an end tied to an owner component. The
 * click listener and a background task share one subscription object: the listener checks it on
 * each click and records accepted times in it, while the task waits for the owner, the button or
 * the handle to end and then disposes it. The task holds the subscription itself, so a caller may
 * drop the returned handle and clicks still work.
 */
#include "framework/UI/UIExtensions.h"

#include <utility>

#include "platform/Cancellation.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/PlayerLoop.h"
#include "platform/Task.h"
#include "platform/Time.h"
#include "platform/UI/Button.h"

namespace OFramework {
namespace {

struct ClickSubscription final : Engine::IDisposable {
    Engine::Ref<Engine::UI::Button> button;
    int listener = 0;
    bool ended = false;
    bool accepted = false;
    double lastAccepted = 0;

    void Dispose() override {
        // Both the caller's handle and EndWithOwner may get here; only the first call removes the
        // listener.
        if (ended) return;
        ended = true;
        if (auto b = button.Get()) b->onClick().RemoveListener(listener);
    }
};

// Ends the subscription with its owner; also notices a destroyed button or a disposed handle.
Engine::Task<void> EndWithOwner(std::shared_ptr<ClickSubscription> subscription,
                                Engine::CancellationToken ownerDestroyed) {
    std::weak_ptr<ClickSubscription> weak = subscription;
    auto over = [weak] {
        auto s = weak.lock();
        return !s || s->ended || !s->button;
    };
    auto wait = Engine::WaitUntil(over, Engine::PlayerLoopTiming::PostLateUpdate,
                                  std::move(ownerDestroyed));
    // Cancellation is the normal sign that the owner is gone, so it is swallowed and the clean-up
    // below still runs.
    try {
        co_await wait;
    } catch (const Engine::OperationCanceledException&) {
    }
    subscription->Dispose();
}

}  // namespace

std::shared_ptr<Engine::IDisposable> UIExtensions::AddButtonClick(Engine::UI::Button& button,
                                                                  std::function<void()> action,
                                                                  Engine::Component& owner,
                                                                  float seconds) {
    auto subscription = std::make_shared<ClickSubscription>();
    subscription->button = button.self<Engine::UI::Button>();
    std::weak_ptr<ClickSubscription> weak = subscription;
    const Engine::Ref<Engine::Component> ownerRef(owner.self<Engine::Component>());
    subscription->listener =
        button.onClick().AddListener([weak, ownerRef, action = std::move(action), seconds] {
            auto s = weak.lock();
            if (!s || s->ended || !ownerRef) return;
            const double now = Engine::Time::realtimeSinceStartup();
            // With 0.25 seconds, a click accepted at 10.0 drops one at 10.2 and takes one at
            // 10.25. Dropped clicks do not move lastAccepted, so steady clicking still gets
            // through.
            if (s->accepted && now - s->lastAccepted < seconds) return;
            // Stored before the action runs, so an action that throws still starts the throttle.
            s->accepted = true;
            s->lastAccepted = now;
            if (action) action();
        });
    EndWithOwner(subscription, owner.GetCancellationTokenOnDestroy()).Forget();
    return subscription;
}

}  // namespace OFramework
