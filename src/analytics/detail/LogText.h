#pragma once
// Logging helpers of the pipeline: a line is composed only when the logger would write it, so
// events pass quickly when information lines are filtered out.

#include <exception>
#include <string>
#include <utility>

#include "common/Logging.h"
#include "common/TessikBase.h"
#include "platform/Debug.h"

namespace Tessik::App::LogEvents::detail {

template <class Compose>
void LogInformation(Common::ILogger& logger, Compose&& compose) {
    if (logger.EnableLogLevel() > Common::LogLevel::Information) return;
    logger.LogInformation(std::string_view(compose()), Common::LogArguments{});
}

template <class Compose>
void LogInformation(Common::TessikBase& owner, Compose&& compose) {
    LogInformation(*owner.Logger(), std::forward<Compose>(compose));
}

/// Logs the failure's message at error level.
inline void LogFailure(Common::ILogger& logger, const std::exception_ptr& error) {
    logger.LogError(std::string_view(Engine::ExceptionText(error)), Common::LogArguments{});
}

}  // namespace Tessik::App::LogEvents::detail
