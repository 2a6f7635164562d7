/*
 * Formats the span from SyncTime::Now() to SyncTime::Tomorrow() on each update and writes it to
 * the text component looked up in Awake, doing nothing without one.
 */
#include "progression/Time/TomorrowCountDownText.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/GameObject.h"
#include "platform/UI/Text.h"
#include "progression/Time/SyncTime.h"

namespace Marrowby {

std::string TomorrowCountDownText::FormatTimeLeft(double seconds) {
    // Seconds are cut off, not rounded: 3725.9 becomes 3725 and shows "01h:02m". Zero or negative
    // spans show "00h:00m", as does a full 24 hours.
    const long long total = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const long long hours = (total / 3600) % 24;
    const long long minutes = (total / 60) % 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02lldh:%02lldm", hours, minutes);
    return text;
}

void TomorrowCountDownText::Awake() {
    _treasureTimeText = GetComponent<Engine::UI::Text>();
}

void TomorrowCountDownText::Update() {
    auto text = _treasureTimeText.Get();
    if (!text) return;
    const double left =
        std::chrono::duration<double>(SyncTime::Tomorrow() - SyncTime::Now()).count();
    std::string shown = FormatTimeLeft(left);
    // The text is set only when the minute shown changes.
    if (shown != text->text()) text->SetText(std::move(shown));
}

}  // namespace Marrowby
