/*
 * Keeps a toggle's value, its graphic and the other members of its group in step. Value changes go
 * through Toggle::Set, which asks the joined group for permission, lets it switch the others off,
 * then updates the graphic and notifies. group_ is the group asked for, while joined_ is the one
 * the toggle is registered with, which it has only between joining and leaving. The group holds
 * weak pointers, so it does not keep its toggles alive.
 */
#include "platform/UI/Toggle.h"

#include <algorithm>

#include "platform/UI/PointerEventData.h"

namespace Engine::UI {

namespace {
// Gets a shared owner from a plain reference; null when no shared_ptr owns the object. The cast is
// needed because weak_from_this may point to a base type.
template <class T>
std::shared_ptr<T> Keep(T& object) {
    return std::dynamic_pointer_cast<T>(object.weak_from_this().lock());
}
}  // namespace

// ---------------------------------------------------------------- Toggle

ToggleGroup* Toggle::group() const {
    return group_.Get().get();
}

void Toggle::SetGroup(ToggleGroup* group) {
    group_ = group ? Keep(*group) : nullptr;
    // An inactive toggle just records the group and joins it in OnEnable. With a null group,
    // JoinGroup only leaves the old one.
    if (IsActive()) JoinGroup();
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g ? Keep(*g) : nullptr;
    ShowGraphic();
}

void Toggle::OnPointerClick(EventSystems::PointerEventData& eventData) {
    if (eventData.button() != EventSystems::InputButton::Left) return;
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    JoinGroup();
    ShowGraphic();
}

void Toggle::OnDisable() {
    // isOn_ is kept while out of the group, so a toggle that is still on when enabled again
    // switches the others off as it joins.
    LeaveGroup();
    Selectable::OnDisable();
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    auto keep = Keep(*this);  // a listener may unload our scene
    auto g = joined_.Get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        // Refuses to switch off the last one on; neither the graphic nor the listeners hear of the
        // attempt.
        if (!value && !g->allowSwitchOff() && !g->AnyOtherOn(*this)) return;
        // Must be set before NotifyToggleOn. With A on and B clicked, A's own Set(false) looks for
        // another member that is on and finds B; otherwise A would refuse. A's listeners run
        // before B's.
        isOn_ = value;
        if (value) g->NotifyToggleOn(*this, notify);
    } else {
        isOn_ = value;
    }
    ShowGraphic();
    // Passes the current value, which a listener run from NotifyToggleOn may have changed in the
    // meantime.
    if (notify) onValueChanged_.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
    if (auto g = graphic_.Get()) g->SetEnabled(isOn_);
}

void Toggle::JoinGroup() {
    auto target = group_.Get();
    if (joined_.Get() == target) return;
    LeaveGroup();
    if (!target) return;
    target->RegisterToggle(*this);
    joined_ = target;
    // Uses the default sendCallback, so the listeners of members switched off by this join are
    // told.
    if (isOn_ && target->isActiveAndEnabled()) target->NotifyToggleOn(*this);
}

void Toggle::LeaveGroup() {
    if (auto old = joined_.Get()) old->UnregisterToggle(*this);
    joined_.Reset();
}

// ---------------------------------------------------------------- ToggleGroup

std::vector<std::shared_ptr<Toggle>> ToggleGroup::Members() const {
    // The copy holds shared pointers, so callers can run listeners that destroy or unregister
    // toggles without upsetting their loop.
    std::vector<std::shared_ptr<Toggle>> out;
    for (const auto& w : toggles_)
        if (auto t = w.lock(); t && !t->IsDestroyed()) out.push_back(std::move(t));
    return out;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    auto t = Keep(toggle);
    if (!t) return;
    for (const auto& w : toggles_)
        if (w.lock() == t) return;
    toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    // Also drops entries whose toggle no longer exists.
    std::erase_if(toggles_, [&toggle](const std::weak_ptr<Toggle>& w) {
        auto t = w.lock();
        return !t || t.get() == &toggle;
    });
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    for (const auto& t : Members()) {
        if (t.get() == &toggle) continue;
        t->Set(false, sendCallback);
    }
}

bool ToggleGroup::AnyOtherOn(const Toggle& toggle) const {
    for (const auto& t : Members())
        if (t.get() != &toggle && t->isOn()) return true;
    return false;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const auto& t : Members())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : Members())
        if (t->isOn()) out.push_back(t.get());
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    // The list follows joining order, so this is the earliest joined toggle that is on. The
    // pointer does not own it.
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : Members()) out.push_back(t.get());
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff_;
    // Set would otherwise refuse to switch off the last member. The old value is put back
    // afterwards, and nothing here switches a member on again.
    allowSwitchOff_ = true;
    for (const auto& t : Members()) t->Set(false, sendCallback);
    allowSwitchOff_ = old;
}

void ToggleGroup::Start() {
    // Repeated from OnEnable because toggles join in their own OnEnable, which may come after the
    // group's.
    EnsureValidState();
}

void ToggleGroup::OnEnable() {
    EnsureValidState();
}

void ToggleGroup::EnsureValidState() {
    auto members = Members();
    if (!allowSwitchOff_ && !AnyTogglesOn() && !members.empty()) members.front()->SetIsOn(true);
    bool seenOn = false;
    // Members are fetched again since listeners called above may have changed them. The first one
    // on in joining order wins: with A off and B and C on, C is switched off.
    for (const auto& t : Members()) {
        if (!t->isOn()) continue;
        if (seenOn) t->SetIsOn(false);
        seenOn = true;
    }
}

}  // namespace Engine::UI

namespace Engine::UI {

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    // Loading isOn from a template calls no listeners, neither this toggle's nor those of group
    // members it switches off.
    t.Base<Selectable>()
        .Property<bool>("isOn", [](Toggle& s, bool v) { s.SetIsOnWithoutNotify(v); })
        .Property<Ref<ToggleGroup>>(
            "group", [](Toggle& s, Ref<ToggleGroup> g) { s.SetGroup(g.Get().get()); })
        .Property<Ref<Graphic>>("graphic",
                                [](Toggle& s, Ref<Graphic> g) { s.SetGraphic(g.Get().get()); });
}

void ToggleGroup::Reflect(TypeBuilder<ToggleGroup>& t) {
    t.Property<bool>("allowSwitchOff", [](ToggleGroup& g, bool v) { g.SetAllowSwitchOff(v); });
}

}  // namespace Engine::UI
