/*
 * Describes the UI's component types to the type registry: the name each goes by, the members that
 * can be set by name, and the base whose fields it shares. Range checks on plain numbers go
 * through CheckValues and need only the component's values. Handler names go through Check, since
 * finding a handler also takes the object and its target. Members left out of the lists are
 * run-time state that the toolkit or the component itself looks after.
 */
#include "engine/ui/widget.h"

#include "engine/data/handlers.h"
#include "engine/data/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/number_roll.h"
#include "engine/ui/shake.h"
#include "engine/ui/tween.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <utility>

namespace engine {
namespace {

// The widest a look's measure may reach, in canvas units: ten design canvases tall. Beyond it a
// value is a slip (a shadow of 1e9), and drawing it would cover the screen or overflow.
constexpr float kMaxCanvasMeasure = 12800.0f;

// Written as a negated range so that NaN fails too: each comparison with NaN is false, so the
// negation is true. Both ends are allowed: 0 and 12800 pass, -1 and 12801 do not.
void RequireMeasure(float value, const char* field, const ValueContext& ctx) {
  if (!(value >= 0.0f && value <= kMaxCanvasMeasure)) {
    ctx.Fail(field, "must be from 0 to " + std::to_string(static_cast<int>(kMaxCanvasMeasure)) +
                        " canvas units, found " + nlohmann::json(value).dump());
  }
}

// Offsets may point either way, so each axis is held to the limit by its absolute value: (0, -8)
// passes, while (0, -20000) fails on y. NaN fails here as well.
void RequireOffset(const glm::vec2& value, const char* field, const ValueContext& ctx) {
  for (const float v : {value.x, value.y}) {
    if (!(std::abs(v) <= kMaxCanvasMeasure)) {
      ctx.Fail(field, "must lie within " + std::to_string(static_cast<int>(kMaxCanvasMeasure)) +
                          " canvas units, found " + nlohmann::json(v).dump());
    }
  }
}

}  // namespace

// The strings are the names data uses, apart from the C++ members they are tied to: renaming a
// member is harmless, but changing a string breaks data that uses the old one. Widget and Tween
// are registered ahead of the types that name them as a base.
void RegisterWidgetTypes() {
  auto& r = TypeRegistry::Get();
  // pressScale, pressDarken, nudge and flash are left out on purpose: the toolkit sets them while
  // the game runs, and they are no part of a widget's authored look. Button's fields of the first
  // two names, further down, are separate settings.
  r.Register<Widget>("Widget")
      .Field("size", &Widget::size)
      .Field("pivot", &Widget::pivot)
      .Field("anchorMin", &Widget::anchorMin)
      .Field("anchorMax", &Widget::anchorMax)
      .Field("depth", &Widget::depth)
      .Field("color", &Widget::color)
      .Field("alpha", &Widget::alpha)
      .Field("raycastTarget", &Widget::raycastTarget)
      .Field("clipChildren", &Widget::clipChildren);
  r.Register<UiCanvas>("UiCanvas").Base<Widget>().Field("designSize", &UiCanvas::designSize);
  r.Register<Label>("Label")
      .Base<Widget>()
      .Field("text", &Label::text)
      .Field("fontSize", &Label::fontSize)
      .Field("align", &Label::align)
      .Field("outline", &Label::outline)
      .Field("outlineColor", &Label::outlineColor)
      .Field("shadow", &Label::shadow)
      .CheckValues([](const Label& l, const ValueContext& ctx) {
        // Zero has to pass for outline and shadow, where it means none.
        RequireMeasure(l.fontSize, "fontSize", ctx);
        RequireMeasure(l.outline, "outline", ctx);
        RequireMeasure(l.shadow, "shadow", ctx);
      });
  r.Register<Sprite>("Sprite")
      .Base<Widget>()
      .Field("spriteName", &Sprite::spriteName)
      .Field("shape", &Sprite::shape)
      .Field("radius", &Sprite::radius)
      .Field("fill", &Sprite::fill)
      .Field("fillBottom", &Sprite::fillBottom)
      .Field("edge", &Sprite::edge)
      .Field("edgeColor", &Sprite::edgeColor)
      .Field("border", &Sprite::border)
      .Field("borderColor", &Sprite::borderColor)
      .Field("shadow", &Sprite::shadow)
      .Field("shadowOffset", &Sprite::shadowOffset)
      .Field("shadowColor", &Sprite::shadowColor)
      .Field("icon", &Sprite::icon)
      .Field("iconSize", &Sprite::iconSize)
      .Field("iconColor", &Sprite::iconColor)
      .Field("iconOffset", &Sprite::iconOffset)
      .Field("iconOutline", &Sprite::iconOutline)
      .Field("iconOutlineColor", &Sprite::iconOutlineColor)
      .CheckValues([](const Sprite& sp, const ValueContext& ctx) {
        // Zero is a meaningful value for several of these: no edge, border, shadow or icon
        // outline, and for iconSize the default share of the smaller side. That is why the lower
        // limit is inclusive.
        RequireMeasure(sp.radius, "radius", ctx);
        RequireMeasure(sp.edge, "edge", ctx);
        RequireMeasure(sp.border, "border", ctx);
        RequireMeasure(sp.shadow, "shadow", ctx);
        RequireMeasure(sp.iconSize, "iconSize", ctx);
        RequireMeasure(sp.iconOutline, "iconOutline", ctx);
        // Offsets get the signed check, as the default shadow offset is itself negative: -8 in y,
        // downwards.
        RequireOffset(sp.shadowOffset, "shadowOffset", ctx);
        RequireOffset(sp.iconOffset, "iconOffset", ctx);
      });
  r.Register<Slider>("Slider")
      .Base<Widget>()
      .Field("value", &Slider::value)
      .Field("trackColor", &Slider::trackColor)
      .Field("fillColor", &Slider::fillColor);
  // spinAngle is not a field: it starts at 0 and UiSystem::BeginFrame advances it from spinSpeed.
  r.Register<UiMesh>("UiMesh")
      .Base<Widget>()
      .Field("mesh", &UiMesh::mesh)
      .Field("rotation", &UiMesh::rotation)
      .Field("spinSpeed", &UiMesh::spinSpeed)
      .Field("fill", &UiMesh::fill);

  r.Register<Button>("Button")
      .Field("target", &Button::target)
      .Field("onClick", &Button::onClick)
      .Field("onPress", &Button::onPress)
      .Field("onRelease", &Button::onRelease)
      .Field("pressScale", &Button::pressScale)
      .Field("pressDarken", &Button::pressDarken)
      .Field("interactable", &Button::interactable)
      .Check([](const Button& b, const CheckContext& ctx) {
        // Pairs each name with a pointer to its string, so nothing is copied. The leading dot
        // joins onto the type name, so a type name of "Button" gives "Button.onClick" in a report.
        const std::pair<const char*, const std::string*> handlers[] = {
            {".onClick", &b.onClick}, {".onPress", &b.onPress}, {".onRelease", &b.onRelease}};
        for (const auto& [field, name] : handlers)
          RequireHandler(b.gameObject(), b.target.get(), *name, b.typeName() + field, ctx);
      });
  r.Register<PressArea>("PressArea");
  r.Register<ScrollDot>("ScrollDot").Field("dotTag", &ScrollDot::dotTag);
  r.Register<ClickSound>("ClickSound")
      .Field("clip", &ClickSound::clip)
      .Field("trigger", &ClickSound::trigger)
      .Field("volume", &ClickSound::volume);

  r.Register<NumberRoll>("NumberRoll").Field("duration", &NumberRoll::duration);
  r.Register<Shake>("Shake")
      .Field("duration", &Shake::duration)
      .Field("swings", &Shake::swings)
      .Field("reach", &Shake::reach)
      .Field("flash", &Shake::flash)
      .Field("ignoreTimeScale", &Shake::ignoreTimeScale);
  // Tween has a pure virtual Apply and cannot be created by itself; this entry holds the fields
  // and the handler check for the four tweens below. The time played and the other private state
  // are not fields, so a new tween begins at zero.
  r.Register<Tween>("Tween")
      .Field("duration", &Tween::duration)
      .Field("delay", &Tween::delay)
      .Field("curve", &Tween::curve)
      .Field("style", &Tween::style)
      .Field("rest", &Tween::rest)
      .Field("idleRounds", &Tween::idleRounds)
      .Field("ignoreTimeScale", &Tween::ignoreTimeScale)
      .Field("finishTarget", &Tween::finishTarget)
      .Field("onFinished", &Tween::onFinished)
      .Check([](const Tween& t, const CheckContext& ctx) {
        RequireHandler(t.gameObject(), t.finishTarget.get(), t.onFinished, t.typeName() + ".onFinished", ctx);
      });
  // `from` and `to` are registered per tween, not on Tween, because they belong to ValueTween and
  // their type differs: a vec3 here, a float for TweenAlpha.
  r.Register<TweenPosition>("TweenPosition")
      .Base<Tween>()
      .Field("from", &TweenPosition::from)
      .Field("to", &TweenPosition::to);
  // Both ends default to 1 on each axis, so a scale tween with neither set holds its object at
  // normal size.
  r.Register<TweenScale>("TweenScale").Base<Tween>().Field("from", &TweenScale::from).Field("to", &TweenScale::to);
  // Has the same value type and defaults as TweenPosition, yet is a type of its own, because the
  // kShow function is part of the template's arguments. Each can therefore have its own entry.
  r.Register<TweenRotation>("TweenRotation")
      .Base<Tween>()
      .Field("from", &TweenRotation::from)
      .Field("to", &TweenRotation::to);
  // Left at its defaults this fades in from 0 to 1; a fade-out needs both ends set, from 1 and to
  // 0.
  r.Register<TweenAlpha>("TweenAlpha").Base<Tween>().Field("from", &TweenAlpha::from).Field("to", &TweenAlpha::to);
}

}  // namespace engine
