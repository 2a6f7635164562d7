#pragma once
/// Toggle: an on/off selectable. A click (primary button, active, interactable) flips it;
/// onValueChanged tells the new value. In a ToggleGroup, switching one on switches the others
/// off, and the last one on cannot be switched off unless the group allows it. Its `graphic`
/// (the check mark) is enabled only while on.

#include <memory>
#include <vector>

#include "platform/UI/EventInterfaces.h"
#include "platform/UI/Selectable.h"
#include "platform/UI/UIEvent.h"

namespace Engine::UI {

class ToggleGroup;

class Toggle : public Selectable, public EventSystems::IPointerClickHandler {
public:
    using ToggleEvent = UIEvent<bool>;

    Toggle() = default;
    static void Reflect(TypeBuilder<Toggle>& t);

    bool isOn() const { return isOn_; }
    /// Changes the value and notifies onValueChanged (nothing when it does not change).
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleEvent& onValueChanged() { return onValueChanged_; }

    ToggleGroup* group() const;
    /// Leaves the old group and joins the new one (switching its others off when this is on).
    void SetGroup(ToggleGroup* group);

    Graphic* graphic() const { return graphic_.Get().get(); }
    void SetGraphic(Graphic* g);

    void OnPointerClick(EventSystems::PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowGraphic();
    void JoinGroup();
    void LeaveGroup();

    bool isOn_ = false;
    ToggleEvent onValueChanged_;
    Ref<ToggleGroup> group_;
    Ref<ToggleGroup> joined_;
    Ref<Graphic> graphic_;
};

class ToggleGroup : public Component {
public:
    ToggleGroup() = default;
    static void Reflect(TypeBuilder<ToggleGroup>& t);

    /// Whether the last toggle on may be switched off.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

    /// Switches every other member off (notifying them when `sendCallback`).
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    /// The enabled members, in the order they joined.
    std::vector<Toggle*> toggles() const;

    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);

protected:
    void Start() override;
    void OnEnable() override;

private:
    friend class Toggle;
    /// Without allowSwitchOff one member is on; never more than one.
    void EnsureValidState();
    bool AnyOtherOn(const Toggle& toggle) const;
    std::vector<std::shared_ptr<Toggle>> Members() const;

    bool allowSwitchOff_ = false;
    std::vector<std::weak_ptr<Toggle>> toggles_;
};

}  // namespace Engine::UI
