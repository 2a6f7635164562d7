#pragma once
/// Something that releases a resource or ends a subscription when disposed.

#include <functional>
#include <memory>
#include <utility>

namespace Engine {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

/// Runs an action on the first Dispose().
class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}
    void Dispose() override {
        if (auto a = std::exchange(action_, nullptr)) a();
    }

private:
    std::function<void()> action_;
};

inline std::shared_ptr<IDisposable> MakeDisposable(std::function<void()> action) {
    return std::make_shared<ActionDisposable>(std::move(action));
}

}  // namespace Engine
