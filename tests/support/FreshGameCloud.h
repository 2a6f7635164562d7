#pragma once
// FreshGame options for tests that link the cloud client: its process-wide state and the
// analytics pipeline's are reset before and after the run.

#include <string>
#include <utility>

#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "support/FreshGame.h"

namespace TestSupport {

inline FreshGame::Options WithCloud(FreshGame::Options options) {
    options.resets.emplace_back([] {
        Tessik::App::Cloud::Varnel::ResetForTests();
        Tessik::App::LogEvents::LogEventReporter::ResetForTesting();
    });
    return options;
}

inline FreshGame::Options WithCloud(std::string name, std::string dataFolder = {}) {
    FreshGame::Options options;
    options.name = std::move(name);
    options.dataFolder = std::move(dataFolder);
    return WithCloud(std::move(options));
}

}  // namespace TestSupport
