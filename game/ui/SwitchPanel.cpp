/*
 * Activates the overlay before rewinding its optional tween, and leaves the hiding to a routine
 * started on this component.
 */
#include "game/ui/SwitchPanel.h"

#include "game/core/DelayActoin.h"
#include "engine/core/game_object.h"
#include "engine/data/registry.h"

namespace pinflick {

void SwitchPanel::Show(bool) {
  gameObject().SetActive(true);
  if (tweenAlpha) {
    tweenAlpha->SetEnabled(true);
    tweenAlpha->ResetToBeginning();
  }
  StartRoutine(DelayActoin(kShownSeconds, [this] { Hide(); }));
}

void SwitchPanel::Hide() { gameObject().SetActive(false); }

void RegisterSwitchPanel() {
  // The cast on Show picks the overload without arguments; the bare name would be ambiguous.
  engine::TypeRegistry::Get()
      .Register<SwitchPanel>("SwitchPanel")
      .Field("tweenAlpha", &SwitchPanel::tweenAlpha)
      .Method("Show", static_cast<void (SwitchPanel::*)()>(&SwitchPanel::Show))
      .Method("Hide", &SwitchPanel::Hide);
}

}  // namespace pinflick
