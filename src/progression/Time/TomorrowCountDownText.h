#pragma once
/// Shows the time left until the next UTC midnight on the text of its object, as two-digit hours
/// and minutes ("05h:07m"), refreshed every frame.

#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Object.h"

namespace Engine::UI {
class Text;
}

namespace Marrowby {

class TomorrowCountDownText : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.TomorrowCountDownText";

    /// "hh" "h:" "mm" "m" of the span until tomorrow (hours of the day part, 00–23).
    static std::string FormatTimeLeft(double seconds);

protected:
    void Awake() override;
    void Update() override;

private:
    Engine::Ref<Engine::UI::Text> _treasureTimeText;
};

}  // namespace Marrowby
