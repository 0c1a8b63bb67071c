/*
 * Enters the label, sprite and slider types in the type registry, binding field names to the
 * members that hold their state.
 */
#include "engine/ui/widgets.h"

#include "engine/data/registry.h"

namespace engine {

void RegisterWidgetTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<Label>("Label").Field("text", &Label::text).Field("color", &Label::color).Field("fontSize", &Label::fontSize);
  r.Register<Sprite>("Sprite").Field("spriteName", &Sprite::spriteName).Field("color", &Sprite::color);
  r.Register<Slider>("Slider").Field("value", &Slider::value);
}

}  // namespace engine
