/*
 * Holds the one listener of the process in a function-local static and hands each emitted entry to
 * it; an entry carries only views, so a listener that keeps the text must copy it.
 */
#include "ads/AdTrace.h"

#include <utility>

namespace Tessik::App::Ads {

namespace {
AdTrace::Listener& Slot() {
    static AdTrace::Listener listener;
    return listener;
}
}  // namespace

void AdTrace::SetListener(Listener listener) {
    Slot() = std::move(listener);
}

bool AdTrace::Enabled() {
    return static_cast<bool>(Slot());
}

void AdTrace::Emit(std::string_view kind, std::string_view what, std::string_view placement,
                   std::string_view unit, std::string_view detail) {
    auto& listener = Slot();
    if (!listener) return;
    // Held while it runs, in case it replaces itself.
    auto call = listener;
    call(AdTraceEntry{kind, what, placement, unit, detail});
}

}  // namespace Tessik::App::Ads
