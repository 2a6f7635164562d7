#pragma once
/// Event keys of the rewarded-ad button, published on the default dispatcher with one argument,
/// the button's placement (std::string).

namespace Marrowby {

struct EventDefine {
    static constexpr const char* OnWillShowRewardedAd = "OnWillShowRewardedAd";
    static constexpr const char* OnFailedShowRewardedAd = "OnFailedShowRewardedAd";
    static constexpr const char* OnRvClosed = "OnRvClosed";
    static constexpr const char* OnRvRewarded = "OnRvRewarded";
    /// Declared for completeness; nothing publishes them.
    static constexpr const char* OnWillShowInterAd = "OnWillShowInterAd";
    static constexpr const char* OnWillShowBannerAd = "OnWillShowBannerAd";
};

}  // namespace Marrowby
