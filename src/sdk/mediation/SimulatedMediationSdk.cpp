/*
 * Plays the part of an ad SDK: load results, clicks and earnings are drawn at random from the
 * settings and reported to listeners after delays. A unit goes from loading to ready in RunLoad
 * and is used up by ShowAd, while showing_ lets one full-screen ad run at a time. InitializeSdk,
 * LoadAd and ShowAd return without waiting and leave the rest to coroutines that hold the SDK
 * through shared_from_this, so a shared pointer has to own the object. With a presenter, RunShow
 * leaves the end of the ad to the presenter's callback.
 */
#include "sdk/mediation/SimulatedMediationSdk.h"

#include <algorithm>

#include "platform/PlayerLoop.h"
#include "sdk/mediation/AdOverlay.h"

namespace Sdk::Mediation {

namespace {

int FormatIndex(AdFormat format) {
    return std::clamp(static_cast<int>(format), 0, 2);
}

}  // namespace

std::string_view ErrorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::Unspecified:
            return "Unspecified";
        case ErrorCode::NoFill:
            return "NoFill";
        case ErrorCode::AdLoadFailed:
            return "AdLoadFailed";
        case ErrorCode::NetworkError:
            return "NetworkError";
        case ErrorCode::NetworkTimeout:
            return "NetworkTimeout";
        case ErrorCode::NoNetwork:
            return "NoNetwork";
        case ErrorCode::AdNotReady:
            return "AdNotReady";
        case ErrorCode::FullscreenAdAlreadyShowing:
            return "FullscreenAdAlreadyShowing";
    }
    return "Unspecified";
}

namespace {

std::shared_ptr<IMediationSdk>& CurrentSlot() {
    static std::shared_ptr<IMediationSdk> sdk;
    return sdk;
}

}  // namespace

std::shared_ptr<IMediationSdk> CurrentSdk() {
    auto& slot = CurrentSlot();
    // This fallback is given no presenter, so its ads run on a timer. Setting a null SDK empties
    // the slot, and the next call here makes a new one.
    if (!slot) slot = std::make_shared<SimulatedMediationSdk>();
    return slot;
}

void SetCurrentSdk(std::shared_ptr<IMediationSdk> sdk) {
    CurrentSlot() = std::move(sdk);
}

std::shared_ptr<SimulatedMediationSdk> UseSimulatedMediation(
    const SimulatedMediationSettings& settings, bool watched) {
    auto sdk = std::make_shared<SimulatedMediationSdk>(settings);
    sdk->SetPresenter(std::make_shared<AdOverlayPresenter>(watched));
    SetCurrentSdk(sdk);
    return sdk;
}

const std::vector<std::string>& SimulatedMediationSdk::NetworkNames() {
    static const std::vector<std::string> names{
        "AppLovin", "Google AdMob", "Meta Audience Network", "Unity Ads", "ironSource", "Mintegral",
        "Pangle",   "Liftoff"};
    return names;
}

SimulatedMediationSdk::SimulatedMediationSdk(SimulatedMediationSettings settings)
    : settings_(settings), random_(settings.seed) {}

// Advances random_, so for a given seed the results depend on the order of the calls; an added
// draw shifts those that follow.
double SimulatedMediationSdk::Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
}

template <class M, class... A>
void SimulatedMediationSdk::Notify(AdFormat format, M method, const A&... args) {
    auto& list = listeners_[FormatIndex(format)];
    // A listener may subscribe another one while it is told; that one hears the next notification.
    const std::size_t count = list.size();
    // Walked by index, since a Subscribe during the call may invalidate iterators. The second
    // bound matters when a listener causes another Notify, whose clean-up below can shorten the
    // list.
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
        if (auto listener = list[i].lock()) ((*listener).*method)(args...);
    }
    std::erase_if(list, [](const std::weak_ptr<IAdListener>& l) { return l.expired(); });
}

void SimulatedMediationSdk::Subscribe(AdFormat format, std::weak_ptr<IAdListener> listener) {
    listeners_[FormatIndex(format)].push_back(std::move(listener));
}

void SimulatedMediationSdk::InitializeSdk() {
    if (started_) return;
    started_ = true;
    RunInit(shared_from_this()).Forget();
}

Engine::Task<void> SimulatedMediationSdk::RunInit(std::shared_ptr<SimulatedMediationSdk> self) {
    co_await Engine::Delay(self->settings_.initDelay, Engine::DelayType::Realtime);
    self->initialized_ = true;
    SdkConfiguration configuration;
    configuration.IsSuccessfullyInitialized = true;
    configuration.CountryCode = "US";
    self->OnSdkInitialized.Invoke(configuration);
}

SimulatedMediationSdk::Outcome SimulatedMediationSdk::DrawOutcome() {
    const double r = Uniform(0, 1);
    // The fill rate applies to what the error rate leaves: with errors 0.1 and fill 0.9, 10% of
    // loads fail, half of them by timeout, 81% are filled and 9% get no fill.
    if (r < settings_.errors) return Uniform(0, 1) < 0.5 ? Outcome::NetworkError : Outcome::Timeout;
    return Uniform(0, 1) < settings_.fill ? Outcome::Filled : Outcome::NoFill;
}

ErrorInfo SimulatedMediationSdk::LoadError(Outcome outcome, const std::string& network) {
    ErrorInfo error;
    switch (outcome) {
        case Outcome::NoFill:
            error.Code = ErrorCode::NoFill;
            error.Message = "No Fill";
            error.AdLoadFailureInfo.clear();
            for (const auto& name : NetworkNames())
                error.AdLoadFailureInfo +=
                    (error.AdLoadFailureInfo.empty() ? "" : "; ") + name + ": no fill";
            break;
        case Outcome::NetworkError:
            error.Code = ErrorCode::NetworkError;
            error.Message = "Network error";
            error.AdLoadFailureInfo = network + ": connection reset";
            break;
        case Outcome::Timeout:
            error.Code = ErrorCode::NetworkTimeout;
            error.Message = "Network timeout";
            error.AdLoadFailureInfo = network + ": request timed out";
            break;
        case Outcome::Filled:
            break;
    }
    return error;
}

void SimulatedMediationSdk::LoadAd(AdFormat format, const std::string& adUnitId) {
    // Creates the unit on first use. A call dropped below starts nothing and gets no notification
    // of its own.
    Unit& unit = units_[{format, adUnitId}];
    // As with a real SDK, a unit loads one ad at a time and keeps a ready one.
    if (unit.loading || unit.ready) return;
    unit.loading = true;
    RunLoad(shared_from_this(), format, adUnitId).Forget();
}

Engine::Task<void> SimulatedMediationSdk::RunLoad(std::shared_ptr<SimulatedMediationSdk> self,
                                                  AdFormat format, std::string adUnitId) {
    // The draws are made before the wait. With latency 1 a load takes 0.5 to 1.5 seconds, a
    // timeout 1.5 to 4.5.
    const double latency = self->settings_.latency * self->Uniform(0.5, 1.5);
    const Outcome outcome = self->DrawOutcome();
    const auto& names = NetworkNames();
    const std::string network =
        names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(self->random_)];
    // A timeout takes the whole time the SDK waits for its networks.
    co_await Engine::Delay(outcome == Outcome::Timeout ? latency * 3 : latency,
                           Engine::DelayType::Realtime);
    Unit& unit = self->units_[{format, adUnitId}];
    // Cleared before the listeners hear, so one that calls LoadAd again from OnAdLoadFailed is not
    // turned away.
    unit.loading = false;
    if (outcome != Outcome::Filled) {
        self->Notify(format, &IAdListener::OnAdLoadFailed, adUnitId,
                     self->LoadError(outcome, network));
        co_return;
    }
    unit.ready = true;
    unit.ad = AdInfo{};
    unit.ad.AdUnitIdentifier = adUnitId;
    unit.ad.Format = format;
    unit.ad.NetworkName = network;
    const AdInfo ad = unit.ad;
    self->Notify(format, &IAdListener::OnAdLoaded, ad);
}

bool SimulatedMediationSdk::IsAdReady(AdFormat format, const std::string& adUnitId) const {
    auto it = units_.find({format, adUnitId});
    return it != units_.end() && it->second.ready;
}

void SimulatedMediationSdk::ShowAd(AdFormat format, const std::string& adUnitId,
                                   const std::string& placement) {
    Unit& unit = units_[{format, adUnitId}];
    AdInfo ad = unit.ready ? unit.ad : AdInfo{};
    ad.AdUnitIdentifier = adUnitId;
    ad.Format = format;
    ad.Placement = placement;
    if (!unit.ready || showing_) {
        ErrorInfo error;
        // A unit without an ad reports AdNotReady even while another ad shows. A ready ad that is
        // refused stays ready for a later call.
        error.Code = unit.ready ? ErrorCode::FullscreenAdAlreadyShowing : ErrorCode::AdNotReady;
        error.Message = unit.ready ? "Another full-screen ad is showing" : "Ad not ready";
        RunDisplayFailed(shared_from_this(), std::move(ad), std::move(error)).Forget();
        return;
    }
    // Both flags change now although the display starts a frame later, so a second ShowAd in the
    // same frame is refused.
    unit.ready = false;
    showing_ = true;
    // The eCPM is the price of a thousand impressions: at 10, one brings 0.01 dollars times 0.6 to
    // 1.4, so 0.006 to 0.014.
    ad.Revenue = settings_.ecpm / 1000.0 * Uniform(0.6, 1.4);
    RunShow(shared_from_this(), std::move(ad)).Forget();
}

Engine::Task<void> SimulatedMediationSdk::RunDisplayFailed(
    std::shared_ptr<SimulatedMediationSdk> self, AdInfo ad, ErrorInfo error) {
    co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update);
    self->Notify(ad.Format, &IAdListener::OnAdDisplayFailed, ad, error);
}

Engine::Task<void> SimulatedMediationSdk::RunRevenue(std::shared_ptr<SimulatedMediationSdk> self,
                                                     AdInfo ad, double delay) {
    co_await Engine::Delay(delay, Engine::DelayType::Realtime);
    self->Notify(ad.Format, &IAdListener::OnAdRevenuePaid, ad);
}

Engine::Task<void> SimulatedMediationSdk::RunShow(std::shared_ptr<SimulatedMediationSdk> self,
                                                  AdInfo ad) {
    co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update);
    const auto& s = self->settings_;
    self->Notify(ad.Format, &IAdListener::OnAdDisplayed, ad);
    if (s.revenueDelay <= 0) {
        self->Notify(ad.Format, &IAdListener::OnAdRevenuePaid, ad);
    } else {
        // A task of its own, so the delay does not hold up the show; a long one can pay after the
        // ad is hidden.
        RunRevenue(self, ad, s.revenueDelay).Forget();
    }

    auto presenter = self->presenter_;
    // A watched show draws no click. Otherwise a click falls between 20% and 80% of the ad, 3 to
    // 12 seconds of 15; -1 stands for no click.
    const bool watched = presenter && presenter->IsWatched();
    // Nobody watches a headless run: a viewer's click is drawn by chance.
    const double clickAt =
        !watched && self->Uniform(0, 1) < s.clicks ? self->Uniform(0.2, 0.8) * s.duration : -1;
    if (!presenter) {
        if (clickAt >= 0) {
            co_await Engine::Delay(clickAt, Engine::DelayType::Realtime);
            self->Notify(ad.Format, &IAdListener::OnAdClicked, ad);
        }
        // Waits out the rest: after a click at 6 of 15 seconds 9 remain; with no click the -1
        // counts as 0 and the full 15 are waited.
        co_await Engine::Delay(s.duration - std::max(0.0, clickAt), Engine::DelayType::Realtime);
        // Cleared first, so a listener may show the next ad from OnAdHidden.
        self->showing_ = false;
        self->Notify(ad.Format, &IAdListener::OnAdHidden, ad);
        co_return;
    }

    AdPresentation presentation;
    presentation.format = ad.Format;
    presentation.networkName = ad.NetworkName;
    presentation.placement = ad.Placement;
    presentation.duration = s.duration;
    // A rewarded ad can be closed at its end, others after closeAfter but no later than the end:
    // 20 with a duration of 15 becomes 15.
    presentation.closableAfter =
        ad.Format == AdFormat::Rewarded ? s.duration : std::min(s.closeAfter, s.duration);
    // Weak, since the SDK holds the presenter and the presenter may keep these callbacks; strong
    // pointers could then form a ring.
    std::weak_ptr<SimulatedMediationSdk> weak = self;
    // Shared by the callback and this coroutine, as either can outlast the other. It makes a
    // second close do nothing and stops a drawn click from being reported after the ad is gone.
    auto closed = std::make_shared<bool>(false);
    presenter->Present(
        presentation,
        [weak, ad] {
            if (auto sdk = weak.lock()) sdk->Notify(ad.Format, &IAdListener::OnAdClicked, ad);
        },
        [weak, ad, closed] {
            if (*closed) return;
            *closed = true;
            if (auto sdk = weak.lock()) {
                sdk->showing_ = false;
                sdk->Notify(ad.Format, &IAdListener::OnAdHidden, ad);
            }
        });
    if (clickAt >= 0) {
        co_await Engine::Delay(clickAt, Engine::DelayType::Realtime);
        if (!*closed) self->Notify(ad.Format, &IAdListener::OnAdClicked, ad);
    }
}

void SimulatedMediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    // A second call overwrites the stored position, but loads again only if the unit has neither
    // an ad nor a load under way.
    bannerPositions_[adUnitId] = static_cast<int>(position);
    LoadAd(AdFormat::Banner, adUnitId);
}

int SimulatedMediationSdk::BannerPositionOf(const std::string& adUnitId) const {
    auto it = bannerPositions_.find(adUnitId);
    // -1 marks a unit with no banner, as the positions themselves run from 0 to 8.
    return it == bannerPositions_.end() ? -1 : it->second;
}

}  // namespace Sdk::Mediation
