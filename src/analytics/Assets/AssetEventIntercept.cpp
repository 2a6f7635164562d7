/*
 * Adds the user's balances, as JSON text, to the parameters of an event on its way through the
 * pipeline. Execute settles the cases that need no balances and otherwise hands over to the Attach
 * coroutine, which awaits the accessor. Calls on one intercept share a snapshot, so the text is
 * rebuilt only when the balances differ from the last ones seen.
 */
#include "analytics/Assets/AssetEventIntercept.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "analytics/detail/JsonText.h"

namespace Tessik::App::Assets::EventIntercepts {

using LogEvents::EventMap;
using LogEvents::ParameterSet;

AssetEventIntercept::AssetEventIntercept(std::shared_ptr<IAssetAccessor> assetAccessor,
                                         std::string assetEventParameterName)
    : assetAccessor_(std::move(assetAccessor)),
      assetEventParameterName_(std::move(assetEventParameterName)) {}

Engine::Task<EventMap> AssetEventIntercept::Execute(std::string eventName,
                                                    ParameterSet parameters) {
    // A null set becomes a new empty one, so Attach can add to it without a check.
    if (!parameters) parameters = std::make_shared<LogEvents::StringMap>();
    if (assetEventParameterName_.empty()) {
        return Engine::Task<EventMap>::FromResult(
            EventMap(std::move(eventName), std::move(parameters)));
    }
    // Attach is static and receives shared pointers and strings by value, so it can finish after
    // this intercept is gone.
    return Attach(assetAccessor_, snapshot_, assetEventParameterName_, std::move(eventName),
                  std::move(parameters));
}

Engine::Task<EventMap> AssetEventIntercept::Attach(std::shared_ptr<IAssetAccessor> accessor,
                                                   std::shared_ptr<Snapshot> snapshot,
                                                   std::string parameterName, std::string eventName,
                                                   ParameterSet parameters) {
    if (!accessor) throw std::invalid_argument("AssetEventIntercept has no asset accessor");
    auto reading = accessor->GetAssets();
    std::vector<Asset> assets = co_await reading;
    if (!assets.empty()) {
        // Balances change rarely compared with how often events are logged.
        if (!snapshot->valid || snapshot->assets != assets) {
            // The text is built before the balances are stored. If building throws, the snapshot
            // still pairs the old balances with their own text.
            snapshot->text = AssetsJson(assets);
            snapshot->assets = std::move(assets);
            snapshot->valid = true;
        }
        // Adds to the very set the caller passed in, not to a copy.
        parameters->Add(std::move(parameterName), snapshot->text);
    }
    co_return EventMap(std::move(eventName), std::move(parameters));
}

std::string AssetEventIntercept::AssetsJson(const std::vector<Asset>& assets) {
    std::string text = "[";
    bool plain = true;
    // Writes the array by hand while each entry can be appended directly; a coin balance of 5
    // gives [{"code":"coin","value":5}]. The first refusal ends the loop, and the partial text is
    // dropped in favour of the JSON library's output.
    for (std::size_t i = 0; plain && i < assets.size(); ++i) {
        if (i > 0) text += ',';
        plain = LogEvents::detail::AppendTextNumberObject(text, "code", assets[i].Code, "value",
                                                          assets[i].Value);
    }
    if (plain) return text + "]";
    nlohmann::ordered_json list = assets;
    // A code that is not valid UTF-8 is written with replacement characters, not refused.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Tessik::App::Assets::EventIntercepts
