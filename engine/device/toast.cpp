/*
 * Builds a notification card from ordinary scene objects and lets it take itself away. ShowToast
 * makes a root that carries the canvas and the fader, hangs the card under it and one or two
 * labels under the card. From then on the caller has nothing left to do: ToastFade counts unscaled
 * time each frame, lowers the root's alpha and destroys the root at the end.
 */
#include "engine/device/toast.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/widget.h"

#include <algorithm>

namespace engine {
namespace {

constexpr Color kInk{0.118f, 0.165f, 0.227f, 1.0f};
constexpr Color kPaper{1.0f, 1.0f, 1.0f, 0.94f};

Label* AddLabel(Scene& scene, GameObject& card, const char* name, const std::string& text, float fontSize, float y) {
  GameObject* o = scene.CreateObject(name, &card.transform());
  o->transform().SetLocalPosition({0.0f, y, 0.0f});
  Label* label = o->AddComponent<Label>();
  label->size = {580.0f, fontSize * 1.3f};
  label->text = text;
  label->fontSize = fontSize;
  label->color = kInk;
  return label;
}

}  // namespace

void ToastFade::Update() {
  elapsed_ += Engine::time().unscaledDeltaTime;
  if (Widget* w = gameObject().GetComponent<Widget>()) {
    // With a hold of 3 s and a fade of 0.5 s, 3.25 s gives 0.5 and so half alpha; during the hold
    // the value is negative and clamps to 0.
    const float fading = fadeSeconds > 0.0f ? (elapsed_ - holdSeconds) / fadeSeconds : 1.0f;
    w->alpha = 1.0f - std::clamp(fading, 0.0f, 1.0f);
  }
  if (elapsed_ >= holdSeconds + fadeSeconds) Destroy(&gameObject());
}

GameObject* ShowToast(Scene& scene, const std::string& title, const std::string& text, float holdSeconds,
                      float fadeSeconds) {
  GameObject* root = scene.CreateObject("Toast");
  root->AddComponent<UiCanvas>();
  ToastFade* fade = root->AddComponent<ToastFade>();
  fade->holdSeconds = holdSeconds;
  fade->fadeSeconds = fadeSeconds;

  GameObject* card = scene.CreateObject("Card", &root->transform());
  card->transform().SetLocalPosition({0.0f, -40.0f, 0.0f});
  Sprite* sprite = card->AddComponent<Sprite>();
  sprite->anchorMin = sprite->anchorMax = {0.5f, 1.0f};
  sprite->pivot = {0.5f, 1.0f};
  sprite->size = {640.0f, text.empty() ? 110.0f : 160.0f};
  sprite->radius = 36.0f;
  sprite->fill = kPaper;
  sprite->shadow = 24.0f;

  // Without a text the title stays at offset 0; with one it moves up to 28, and the text goes to
  // -32 on the taller card.
  AddLabel(scene, *card, "Title", title, 36.0f, text.empty() ? 0.0f : 28.0f);
  if (!text.empty()) AddLabel(scene, *card, "Text", text, 28.0f, -32.0f);
  return root;
}

}  // namespace engine
