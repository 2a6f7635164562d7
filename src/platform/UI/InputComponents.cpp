/*
 * Makes the UI input classes known to ComponentRegistry, first the enums and then the components,
 * each under a text name. Templates refer to these names, so renaming a string breaks the
 * templates that use it even though the C++ still builds.
 */
#include "platform/UI/InputComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/UI/Button.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/EventTrigger.h"
#include "platform/UI/InputModule.h"
#include "platform/UI/LoopGridView.h"
#include "platform/UI/ScrollRect.h"
#include "platform/UI/Selectable.h"
#include "platform/UI/Toggle.h"

namespace Engine {

void RegisterUIInputComponents() {
    using namespace EventSystems;
    using namespace UI;

    // The number beside each name stands for the enumerator's value, so a change to the enum has
    // to be repeated here.
    ComponentRegistry::RegisterEnum<Selectable::Transition>({{"None", 0}, {"ColorTint", 1}});
    ComponentRegistry::RegisterEnum<ScrollRect::MovementType>(
        {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
    ComponentRegistry::RegisterEnum<GridFixedType>({{"ColumnCountFixed", 0}, {"RowCountFixed", 1}});

    ComponentRegistry::Register<EventSystem>("Engine.EventSystems.EventSystem");
    // The concrete module is registered; BaseInputModule is left out because its pure virtual
    // methods make it impossible to create.
    ComponentRegistry::Register<StandaloneInputModule>("Engine.EventSystems.StandaloneInputModule");
    ComponentRegistry::Register<BaseInput>("Engine.EventSystems.BaseInput");
    ComponentRegistry::Register<EventTrigger>("Engine.EventSystems.EventTrigger");
    ComponentRegistry::Register<Selectable>("Engine.UI.Selectable");
    ComponentRegistry::Register<Button>("Engine.UI.Button");
    ComponentRegistry::Register<Toggle>("Engine.UI.Toggle");
    ComponentRegistry::Register<ToggleGroup>("Engine.UI.ToggleGroup");
    ComponentRegistry::Register<ScrollRect>("Engine.UI.ScrollRect");
    ComponentRegistry::Register<LoopGridView>("Engine.UI.LoopGridView");
    ComponentRegistry::Register<LoopGridViewItem>("Engine.UI.LoopGridViewItem");
}

}  // namespace Engine
