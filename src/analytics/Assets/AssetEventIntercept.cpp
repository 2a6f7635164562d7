/*
 * Each event gets one extra parameter, the user's balances as JSON text, written into its own set
 * before the event is handed on. Execute picks the path: balances at hand are attached within the
 * call, while an unfinished read goes to the coroutine Attach, which does the same later. Both end
 * in AttachTo, which keeps the last text in a snapshot shared between calls and has AssetsJson
 * rebuild it when the balances differ.
 */
#include "analytics/Assets/AssetEventIntercept.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "analytics/detail/JsonText.h"
#include "analytics/detail/TaskValue.h"

namespace Tessik::App::Assets::EventIntercepts {

using LogEvents::EventMap;
using LogEvents::ParameterSet;

AssetEventIntercept::AssetEventIntercept(std::shared_ptr<IAssetAccessor> assetAccessor,
                                         std::string assetEventParameterName)
    : assetAccessor_(std::move(assetAccessor)),
      assetEventParameterName_(std::move(assetEventParameterName)) {}

Engine::Task<EventMap> AssetEventIntercept::Execute(std::string eventName,
                                                    ParameterSet parameters) {
    // AttachTo takes the set by reference, so a null set is first replaced by an empty one.
    if (!parameters) parameters = std::make_shared<LogEvents::StringMap>();
    if (assetEventParameterName_.empty()) {
        return Engine::Task<EventMap>::FromResult(
            EventMap(std::move(eventName), std::move(parameters)));
    }
    try {
        if (!assetAccessor_)
            throw std::invalid_argument("AssetEventIntercept has no asset accessor");
        auto reading = assetAccessor_->GetAssets();
        if (!reading.IsCompleted()) {
            // The static coroutine gets its own strings and a share of the snapshot, so a read
            // that finishes after this intercept is gone touches no member of it.
            return Attach(std::move(reading), snapshot_, assetEventParameterName_,
                          std::move(eventName), std::move(parameters));
        }
        // The usual case: the balances are at hand, read in place and attached at once.
        AttachTo(*snapshot_, LogEvents::detail::CompletedValue(reading), assetEventParameterName_,
                 *parameters);
        return Engine::Task<EventMap>::FromResult(
            EventMap(std::move(eventName), std::move(parameters)));
    } catch (...) {
        // A missing accessor, or a throw while reading or attaching, reaches the caller as a
        // failed task rather than as an exception.
        return Engine::Task<EventMap>::FromException(std::current_exception());
    }
}

void AssetEventIntercept::AttachTo(Snapshot& snapshot, const std::vector<Asset>& assets,
                                   const std::string& parameterName,
                                   LogEvents::StringMap& parameters) {
    if (assets.empty()) return;
    // Balances change rarely compared with how often events are logged.
    if (!snapshot.valid || snapshot.assets != assets) {
        // The text is built before anything is stored: if this throws, the old balances and their
        // text still match.
        snapshot.text = AssetsJson(assets);
        snapshot.assets = assets;
        snapshot.valid = true;
    }
    parameters.Add(parameterName, snapshot.text);
}

Engine::Task<EventMap> AssetEventIntercept::Attach(Engine::Task<std::vector<Asset>> reading,
                                                   std::shared_ptr<Snapshot> snapshot,
                                                   std::string parameterName, std::string eventName,
                                                   ParameterSet parameters) {
    std::vector<Asset> assets = co_await reading;
    AttachTo(*snapshot, assets, parameterName, *parameters);
    co_return EventMap(std::move(eventName), std::move(parameters));
}

std::string AssetEventIntercept::AssetsJson(const std::vector<Asset>& assets) {
    std::string text = "[";
    bool plain = true;
    for (std::size_t i = 0; plain && i < assets.size(); ++i) {
        if (i > 0) text += ',';
        plain = LogEvents::detail::AppendTextNumberObject(text, "code", assets[i].Code, "value",
                                                          assets[i].Value);
    }
    // One entry the quick writer refuses ends the loop; its partial text is dropped and the whole
    // list is written again below.
    if (plain) return text + "]";
    nlohmann::ordered_json list = assets;
    // A code that is not valid UTF-8 is written with replacement characters, not refused.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Tessik::App::Assets::EventIntercepts
