// What the screens share: the palette colours that code sets (the rest is in the scene), the one
// way a screen plays a sound effect, the answer to a refused tap, showing optional objects, and
// parsing the catalogue's decimal texts.
#pragma once

#include "engine/core/game_object.h"
#include "engine/data/codecs.h"
#include "engine/ui/button.h"
#include "engine/ui/shake.h"
#include "game/playfield/SoundManager.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace pinflick::ui {

constexpr engine::Color Rgb(unsigned hex) {
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f, 1.0f};
}

inline constexpr engine::Color kSuccess = Rgb(0x3CCB6A);
inline constexpr engine::Color kDanger = Rgb(0xFF4D5E);

// Plays one of the SoundManager's clips at full volume (the listener volume still applies);
// nothing when the scene has no SoundManager.
inline void PlaySound(engine::AssetRef SoundManager::*clip) {
  if (SoundManager* sounds = SoundManager::Instance.get()) sounds->PlayOneShotSound(sounds->*clip, 1.0f);
}

// A refused tap (a locked item, too few coins): the wrong buzz, and the tapped widget shakes its
// head, tinted toward the danger colour for a moment, so that the refusal shows with the sound
// off too. Called from a click handler; without a tap (a handler called directly) only the buzz.
inline void Refuse() {
  PlaySound(&SoundManager::buttonWrong);
  engine::Button* tapped = engine::Button::Clicking();
  if (!tapped) return;
  engine::GameObject& widget = tapped->gameObject();
  auto* shake = widget.GetComponent<engine::Shake>();
  if (!shake) {
    shake = widget.AddComponent<engine::Shake>();
    shake->flash = {kDanger.r, kDanger.g, kDanger.b, 0.45f};
  }
  shake->Play();
}

// Activates or deactivates an optional object of the scene.
inline void SetShown(const engine::Ref<engine::GameObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}

// A number in 0..1 that only `n` decides, for the scatter of an effect's pieces: drawn from no
// random source, so that a celebration leaves the game's random run (and so every replay) as it was.
constexpr float Scatter(uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return static_cast<float>(n >> 8) / static_cast<float>(1U << 24);
}

// The integer a decimal text holds ("007" is 7); `fallback` for anything else.
inline int ParseInt(const std::string& text, int fallback = 0) {
  int v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  return (ec == std::errc() && p == end && !text.empty()) ? v : fallback;
}

}  // namespace pinflick::ui
