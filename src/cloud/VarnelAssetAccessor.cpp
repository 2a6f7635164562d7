/*
 * Turns a weak client reference into a balance list: the lock is taken once, then a coroutine
 * awaits the record and copies its assets out.
 */
#include "cloud/VarnelAssetAccessor.h"

#include "cloud/Varnel.h"

namespace Tessik::App::Cloud {

Engine::Task<std::vector<Assets::Asset>> VarnelAssetAccessor::GetAssets() {
    auto varnel = varnel_.lock();
    if (!varnel) return Engine::Task<std::vector<Assets::Asset>>::FromResult({});
    return Read(std::move(varnel));
}

// The by-value shared_ptr lives in the coroutine frame, keeping the client alive across the await.
Engine::Task<std::vector<Assets::Asset>> VarnelAssetAccessor::Read(std::shared_ptr<Varnel> varnel) {
    auto load = varnel->GetUserAsset();
    auto record = co_await load;
    co_return record ? record->Assets : std::vector<Assets::Asset>{};
}

}  // namespace Tessik::App::Cloud
