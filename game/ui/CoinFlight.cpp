#include "game/ui/CoinFlight.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/ui/number_roll.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/playfield/SoundManager.h"
#include "game/ui/UiSupport.h"

#include <algorithm>
#include <string>

namespace pinflick {

namespace {

constexpr float kSpread = 60.0f;      // canvas units the arcs' bends fan out along the way
constexpr float kStartScale = 1.15f;  // a coin leaves a little large and lands at the pill's size
constexpr float kTickRise = 0.035f;   // each tick a little higher than the last

}  // namespace

void CoinFlight::Awake() {
  coins_.resize(static_cast<size_t>(std::max(maxCoins, 1)));
  for (size_t i = 0; i < coins_.size(); ++i) {
    engine::GameObject* o = scene().CreateObject("Coin" + std::to_string(i), &transform());
    auto* sprite = o->AddComponent<engine::Sprite>();
    sprite->spriteName = coinLook;
    sprite->size = glm::vec2(coinSize);
    o->SetActive(false);
    coins_[i].object = o;
  }
  SetEnabled(false);
  // Made now, while the scene comes up, so that the first landing does not wait for its synthesis.
  if (engine::AudioSystem::Exists() && !tick.empty()) engine::AudioSystem::Get().Preload(tick);
}

void CoinFlight::Fly(engine::GameObject& from, int coins, float delay) {
  if (coins <= 0) return;
  Finish();
  ++flights_;
  from_ = &from;
  count_ = std::min(coins, static_cast<int>(coins_.size()));
  landed_ = 0;
  clock_ = -std::max(delay, 0.0f);
  placed_ = false;
  active_ = true;
  for (int i = 0; i < count_; ++i) {
    Coin& c = coins_[static_cast<size_t>(i)];
    const uint32_t seed = flights_ * 131u + static_cast<uint32_t>(i) * 7u;
    c.departs = stagger * static_cast<float>(i);
    c.bow = {ui::Scatter(seed) * 2.0f - 1.0f, 0.75f + 0.5f * ui::Scatter(seed + 1u)};
    c.landed = false;
  }
  if (counter) counter->Hold();
  SetEnabled(true);
}

int CoinFlight::coinsInFlight() const {
  int n = 0;
  for (const Coin& c : coins_) n += c.object && c.object->activeSelf() ? 1 : 0;
  return n;
}

void CoinFlight::Update() {
  if (!active_) {
    SetEnabled(false);
    return;
  }
  // The pill went out of sight (play started): the coins have nowhere to go.
  if (!target || !target->activeInHierarchy()) {
    Finish();
    return;
  }
  clock_ += engine::Engine::time().unscaledDeltaTime;
  if (clock_ < 0.0f) return;
  if (!placed_ && !(placed_ = Place())) {
    Finish();
    return;
  }
  for (int i = 0; i < count_; ++i) {
    Coin& c = coins_[static_cast<size_t>(i)];
    if (c.landed || clock_ < c.departs) continue;
    const float t = (clock_ - c.departs) / std::max(flightTime, 1e-3f);
    if (t >= 1.0f) {
      Land(i);
      if (!active_) return;
      continue;
    }
    c.object->SetActive(true);
    Move(c, t);
  }
}

bool CoinFlight::Place() {
  if (!engine::UiSystem::Exists() || !from_ || !target) return false;
  const engine::UiSystem& ui = engine::UiSystem::Get();
  const auto a = ui.ScreenCentreOf(*from_);
  const auto b = ui.ScreenCentreOf(*target);
  if (!a || !b) return false;
  const auto start = ui.ScreenToWidget(gameObject(), *a);
  const auto end = ui.ScreenToWidget(gameObject(), *b);
  if (!start || !end) return false;
  start_ = *start;
  end_ = *end;
  // The arcs bow out to the right of the way (away from the panel's middle, for a pill at the top
  // right), `lift` at most, and fan a little along it.
  const glm::vec2 way = end_ - start_;
  const float length = glm::length(way);
  const glm::vec2 along = length > 1e-3f ? way / length : glm::vec2(0.0f, 1.0f);
  const glm::vec2 out(along.y, -along.x);
  for (Coin& c : coins_) c.pull = out * (lift * c.bow.y) + along * (kSpread * c.bow.x);
  return true;
}

void CoinFlight::Move(Coin& coin, float t) const {
  // A quadratic arc from the figure to the pill, bowed by the coin's pull; slow to leave, quick
  // to arrive, as if the pill drew it in.
  const float k = engine::Ease(engine::TweenCurve::EaseInOut, t);
  const glm::vec2 mid = (start_ + end_) * 0.5f + coin.pull;
  const float u = 1.0f - k;
  const glm::vec2 p = u * u * start_ + 2.0f * u * k * mid + k * k * end_;
  engine::Transform& tr = coin.object->transform();
  tr.SetLocalPosition(glm::vec3(p, 0.0f));
  const float s = kStartScale + (1.0f - kStartScale) * k;
  tr.SetLocalScale(glm::vec3(s, s, 1.0f));
}

void CoinFlight::Land(int index) {
  Coin& c = coins_[static_cast<size_t>(index)];
  c.landed = true;
  c.object->SetActive(false);
  ++landed_;
  if (auto* pop = target ? target->GetComponent<engine::TweenScale>() : nullptr) {
    pop->SetEnabled(true);
    pop->ResetToBeginning();
  }
  if (SoundManager* sounds = SoundManager::Instance.get(); sounds && !tick.empty()) {
    sounds->PlayOneShotSound(tick, tickVolume, std::nullopt, 1.0f + kTickRise * static_cast<float>(landed_ - 1));
  }
  if (counter) counter->RollShare(static_cast<float>(landed_) / static_cast<float>(count_));
  if (landed_ >= count_) Finish();
}

void CoinFlight::Finish() {
  if (!active_) return;
  active_ = false;
  for (Coin& c : coins_) {
    if (c.object) c.object->SetActive(false);
  }
  if (counter) {
    // Out of sight it cannot count: it shows the balance when it comes back.
    if (counter->gameObject().activeInHierarchy()) {
      counter->Release();
    } else {
      counter->Set(counter->target());
    }
  }
  from_.reset();
  SetEnabled(false);
}

void CoinFlight::OnDisable() { Finish(); }

void RegisterCoinFlight() {
  engine::TypeRegistry::Get()
      .Register<CoinFlight>("CoinFlight")
      .Field("target", &CoinFlight::target)
      .Field("counter", &CoinFlight::counter)
      .Field("coinLook", &CoinFlight::coinLook)
      .Field("coinSize", &CoinFlight::coinSize)
      .Field("maxCoins", &CoinFlight::maxCoins)
      .Field("stagger", &CoinFlight::stagger)
      .Field("flightTime", &CoinFlight::flightTime)
      .Field("lift", &CoinFlight::lift)
      .Field("tick", &CoinFlight::tick)
      .Field("tickVolume", &CoinFlight::tickVolume);
}

}  // namespace pinflick
