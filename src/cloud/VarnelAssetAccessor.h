#pragma once
/// The asset intercept's view of the cloud client's user asset record: fresh copies of the
/// balances, in the record's order; none once the client is gone.

#include <memory>
#include <vector>

#include "analytics/Assets/AssetEventConfigurations.h"

namespace Tessik::App::Cloud {

class Varnel;

class VarnelAssetAccessor : public Assets::EventIntercepts::IAssetAccessor {
public:
    explicit VarnelAssetAccessor(std::weak_ptr<Varnel> varnel) : varnel_(std::move(varnel)) {}

    Engine::Task<std::vector<Assets::Asset>> GetAssets() override;

private:
    static Engine::Task<std::vector<Assets::Asset>> Read(std::shared_ptr<Varnel> varnel);

    std::weak_ptr<Varnel> varnel_;
};

}  // namespace Tessik::App::Cloud
