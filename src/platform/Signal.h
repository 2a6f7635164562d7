#pragma once
/// A multicast notification (Observer). Handlers run in subscription order on a snapshot, so a
/// handler may subscribe or unsubscribe others; a handler that throws is logged and the rest
/// still run.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Debug.h"

namespace Engine {

template <class... A>
class Signal {
public:
    using Handler = std::function<void(A...)>;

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
};

}  // namespace Engine
