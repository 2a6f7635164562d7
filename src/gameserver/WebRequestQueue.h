#pragma once
/// A first-in-first-out line of requests sent strictly one at a time: a request is sent only
/// once the one before it has been handled (retries included). Different queues run side by
/// side.
///
/// SendRequest's task resumes its awaiter on the main thread, at the first Update check after
/// the request has been handled (the wait is re-checked once per frame), and completes with the
/// request; its failures are in the request's status and ErrorType. Main thread only.

#include <cstddef>
#include <deque>
#include <memory>

#include "gameserver/WebRequestHandler.h"
#include "gameserver/WebRequestInfo.h"
#include "platform/Task.h"

namespace Marrowby::Server {

class WebRequestQueue : public std::enable_shared_from_this<WebRequestQueue> {
public:
    explicit WebRequestQueue(std::shared_ptr<WebRequestHandler> handler);

    Engine::Task<std::shared_ptr<WebRequestInfo>> SendRequest(
        std::shared_ptr<WebRequestInfo> reqInfo);

    /// Requests waiting behind the one being sent.
    std::size_t Count() const { return _queue.size(); }
    bool IsRequesting() const { return _isRequesting; }
    /// The request being handled; null between requests.
    const std::shared_ptr<WebRequestInfo>& Current() const { return _current; }

private:
    Engine::Task<void> SendAll();

    std::shared_ptr<WebRequestHandler> _handler;
    std::deque<std::shared_ptr<WebRequestInfo>> _queue;
    std::shared_ptr<WebRequestInfo> _current;
    bool _isRequesting = false;
};

}  // namespace Marrowby::Server
