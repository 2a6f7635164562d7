/*
 * Each SendRequest call appends to a deque and, when no drain is running, starts the forgotten
 * SendAll coroutine that works through it from the front. Callers never await SendAll: each polls
 * isFinished on its own request, which SendAll sets after the handler returns or throws.
 */
#include "gameserver/WebRequestQueue.h"

#include <exception>

#include "framework/PDebug.h"
#include "platform/PlayerLoop.h"

namespace Marrowby::Server {

WebRequestQueue::WebRequestQueue(std::shared_ptr<WebRequestHandler> handler)
    : _handler(std::move(handler)) {}

Engine::Task<std::shared_ptr<WebRequestInfo>> WebRequestQueue::SendRequest(
    std::shared_ptr<WebRequestInfo> reqInfo) {
    _queue.push_back(reqInfo);
    if (!_isRequesting) {
        // Raised before SendAll starts, so calls made while a request is in flight only append and
        // no second drain begins.
        _isRequesting = true;
        SendAll().Forget();
    }
    auto handled = Engine::WaitUntil([reqInfo] { return reqInfo->isFinished; });
    co_await handled;
    co_return reqInfo;
}

Engine::Task<void> WebRequestQueue::SendAll() {
    // Holds the queue alive across the awaits, so the queue must be owned by a shared_ptr.
    auto self = shared_from_this();
    while (!_queue.empty()) {
        _current = _queue.front();
        _queue.pop_front();
        try {
            auto send = _handler->SendRequestAsync(_current);
            co_await send;
        } catch (const std::exception& e) {
            // A throwing hook must not strand the requests behind this one.
            OFramework::PDebug::LogError("[WebRequestQueue] The request \"{0}\" failed: {1}",
                                         _current->ApiPath, e.what());
            // A status other than -1 is kept, as the handler had already recorded an outcome
            // before throwing.
            if (_current->status == -1) {
                _current->status = 0;
                _current->ErrorType = WebRequestErrorType::NetworkError;
            }
        }
        _current->isFinished = true;
        _current = nullptr;
    }
    _isRequesting = false;
}

}  // namespace Marrowby::Server
