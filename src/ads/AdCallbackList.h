#pragma once
/// A multicast callback (Observer) for ad notifications: subscribers run in subscription order.
/// Raising allocates nothing, so a notification costs only what its subscribers do.
///
/// A subscriber may add or remove subscribers while it runs: one removed is not called any
/// more, one added is first called at the next notification. Invoke lets a failure escape to
/// the caller (the remaining subscribers are not called); InvokeEach calls every subscriber and
/// hands each failure to `onError`. Main thread only.

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tessik::App::Ads {

template <class... A>
class AdCallbackList {
public:
    using Handler = std::function<void(A...)>;

    /// Returns an id for Remove; an empty handler is not added (id 0).
    int Add(Handler handler) {
        if (!handler) return 0;
        entries_.push_back({++nextId_, std::make_shared<Handler>(std::move(handler))});
        return nextId_;
    }
    void Remove(int id) {
        if (id == 0) return;
        for (auto& e : entries_)
            if (e.id == id) e.id = 0;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.id = 0;
        if (depth_ == 0) Compact();
    }
    /// True when nobody is subscribed.
    bool empty() const {
        for (const auto& e : entries_)
            if (e.id != 0) return false;
        return true;
    }
    int size() const {
        int n = 0;
        for (const auto& e : entries_) n += e.id != 0;
        return n;
    }

    void Invoke(const A&... args) const { Run(args..., nullptr); }
    void InvokeEach(const std::function<void(std::exception_ptr)>& onError,
                    const A&... args) const {
        Run(args..., &onError);
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> fn;
    };
    struct Depth {
        const AdCallbackList& list;
        explicit Depth(const AdCallbackList& l) : list(l) { ++list.depth_; }
        ~Depth() {
            if (--list.depth_ == 0) list.Compact();
        }
    };

    void Run(const A&... args, const std::function<void(std::exception_ptr)>* onError) const {
        Depth depth(*this);
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (entries_[i].id == 0) continue;
            // Held while it runs: the handler may remove itself.
            std::shared_ptr<Handler> fn = entries_[i].fn;
            if (!onError) {
                (*fn)(args...);
                continue;
            }
            try {
                (*fn)(args...);
            } catch (...) {
                (*onError)(std::current_exception());
            }
        }
    }
    void Compact() const {
        std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    }

    mutable std::vector<Entry> entries_;
    mutable int depth_ = 0;
    int nextId_ = 0;
};

}  // namespace Tessik::App::Ads
