#pragma once
/// ReactiveProperty<T>: an observable value. A subscriber receives the current value at once,
/// then every change to a different value. Main thread only.
///
/// An observer that throws is logged; the others still run.
/// A subscription lasts until its disposable is disposed (or the property is gone); disposing
/// after the property was destroyed is safe.

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/Debug.h"
#include "platform/Disposable.h"
#include "platform/Signal.h"

namespace OFramework::Cfg {

template <class T>
class ReactiveProperty {
public:
    using Observer = std::function<void(const T&)>;

    explicit ReactiveProperty(T initial = T{}) : _state(std::make_shared<State>()) {
        _state->value = std::move(initial);
    }
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    const T& Value() const { return _state->value; }
    /// Notifies the subscribers when `value` differs from the current value.
    void SetValue(T value) {
        if (value == _state->value) return;
        _state->value = std::move(value);
        // A copy: an observer may set the value again.
        T current = _state->value;
        _state->changed.Invoke(current);
    }

    /// Calls `observer` with the current value now and with every later change.
    std::shared_ptr<Engine::IDisposable> Subscribe(Observer observer) {
        auto shared = std::make_shared<Observer>(std::move(observer));
        int id = _state->changed.Add([shared](const T& v) { (*shared)(v); });
        std::weak_ptr<State> weak = _state;
        auto subscription = Engine::MakeDisposable([weak, id] {
            if (auto state = weak.lock()) state->changed.Remove(id);
        });
        T current = _state->value;
        try {
            (*shared)(current);
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
        return subscription;
    }

    int ObserverCount() const { return _state->changed.size(); }

private:
    struct State {
        T value{};
        Engine::Signal<const T&> changed;
    };
    std::shared_ptr<State> _state;
};

}  // namespace OFramework::Cfg
