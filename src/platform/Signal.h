#pragma once
/// A multicast notification (Observer). Handlers run in subscription order on a snapshot, so a
/// handler may subscribe or unsubscribe others; a handler that throws is logged and the rest
/// still run.
///
/// Connect() gives the handler a Subscription that removes it when destroyed: safe also after
/// the signal itself is gone. A copy of a signal copies its handlers, not its connections.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Debug.h"
#include "platform/Disposable.h"

namespace Engine {

template <class... A>
class Signal {
public:
    using Handler = std::function<void(A...)>;

    Signal() = default;
    Signal(const Signal& o) : handlers_(o.handlers_), nextId_(o.nextId_) {}
    Signal& operator=(const Signal& o) {
        handlers_ = o.handlers_;
        nextId_ = o.nextId_;
        return *this;
    }
    ~Signal() {
        if (anchor_) *anchor_ = nullptr;
    }

    /// Adds `h` until the returned subscription ends.
    [[nodiscard]] Subscription Connect(Handler h) {
        const int id = Add(std::move(h));
        if (!anchor_) anchor_ = std::make_shared<Signal*>(this);
        std::weak_ptr<Signal*> weak = anchor_;
        return Subscription(MakeDisposable([weak, id] {
            if (auto anchor = weak.lock(); anchor && *anchor) (*anchor)->Remove(id);
        }));
    }

    int Add(Handler h) {
        int id = nextId_++;
        handlers_.push_back({id, std::make_shared<Handler>(std::move(h))});
        return id;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }
    int size() const { return static_cast<int>(handlers_.size()); }

    void Invoke(A... args) const {
        auto snapshot = handlers_;
        for (auto& e : snapshot) {
            try {
                (*e.fn)(args...);
            } catch (...) {
                Debug::LogException(std::current_exception());
            }
        }
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
    };
    std::vector<Entry> handlers_;
    int nextId_ = 1;
    std::shared_ptr<Signal*> anchor_;
};

}  // namespace Engine
