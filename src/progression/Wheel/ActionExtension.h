#pragma once
/// ActionExtension::TryInvoke: calls an optional callback. An empty callback is skipped; a
/// callback that throws is written to the error log and the caller carries on, so a faulty
/// listener never stops the component that reports to it.

#include <exception>
#include <functional>
#include <utility>

#include "platform/Debug.h"

namespace Marrowby::Play {

class ActionExtension {
public:
    ActionExtension() = delete;

    template <class... Args, class... Given>
    static void TryInvoke(const std::function<void(Args...)>& action, Given&&... args) {
        if (!action) return;
        try {
            action(std::forward<Given>(args)...);
        } catch (...) {
            Engine::Debug::LogException(std::current_exception());
        }
    }
};

}  // namespace Marrowby::Play
