#pragma once
/// Attaches a snapshot of the user's asset balances to every event: the parameter named by the
/// configuration holds the compact JSON array [{"code": ..., "value": ...}, ...] in the record's
/// order. With an empty parameter name, or no balances, events pass unchanged. An event that
/// already holds a parameter of that name fails (and is dropped by the pipeline).
/// Name "AssetEventIntercept", order 10.

#include <memory>
#include <string>
#include <vector>

#include "analytics/Assets/AssetEventConfigurations.h"
#include "analytics/ILogEventIntercept.h"
#include "common/TessikBase.h"

namespace Tessik::App::Assets::EventIntercepts {

class AssetEventIntercept : public Common::TessikBase, public LogEvents::ILogEventIntercept {
public:
    static constexpr const char* kName = "AssetEventIntercept";
    static constexpr int kOrder = 10;

    AssetEventIntercept(std::shared_ptr<IAssetAccessor> assetAccessor,
                        std::string assetEventParameterName);

    std::string Name() const override { return kName; }
    int Order() const override { return kOrder; }
    Engine::Task<LogEvents::EventMap> Execute(std::string eventName,
                                              LogEvents::ParameterSet parameters) override;

    const std::string& AssetEventParameterName() const { return assetEventParameterName_; }

    /// The parameter value for these balances.
    static std::string AssetsJson(const std::vector<Asset>& assets);

private:
    // The text of the balances last seen, reused while they stay the same.
    struct Snapshot {
        bool valid = false;
        std::vector<Asset> assets;
        std::string text;
    };
    /// Adds the balances' parameter to `parameters` (none for no balances).
    static void AttachTo(Snapshot& snapshot, const std::vector<Asset>& assets,
                         const std::string& parameterName, LogEvents::StringMap& parameters);
    /// Attaches once `reading` completes.
    static Engine::Task<LogEvents::EventMap> Attach(Engine::Task<std::vector<Asset>> reading,
                                                    std::shared_ptr<Snapshot> snapshot,
                                                    std::string parameterName,
                                                    std::string eventName,
                                                    LogEvents::ParameterSet parameters);

    std::shared_ptr<IAssetAccessor> assetAccessor_;
    std::string assetEventParameterName_;
    std::shared_ptr<Snapshot> snapshot_ = std::make_shared<Snapshot>();
};

}  // namespace Tessik::App::Assets::EventIntercepts
