// What the screens share: the palette colours that code sets (the rest is in the scene), the one
// way a screen plays a sound effect, showing optional objects, and parsing the catalogue's
// decimal texts.
#pragma once

#include "engine/core/game_object.h"
#include "engine/data/codecs.h"
#include "game/playfield/SoundManager.h"

#include <charconv>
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

// Activates or deactivates an optional object of the scene.
inline void SetShown(const engine::Ref<engine::GameObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}

// The integer a decimal text holds ("007" is 7); `fallback` for anything else.
inline int ParseInt(const std::string& text, int fallback = 0) {
  int v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  return (ec == std::errc() && p == end && !text.empty()) ? v : fallback;
}

}  // namespace pinflick::ui
