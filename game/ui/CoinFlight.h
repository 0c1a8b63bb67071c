// CoinFlight: coins that fly to the coin pill when coins are credited. A handful of coin sprites
// leave a widget (the end panel's coin figure) one after another, each along a short arc to the
// pill's coin, which pops as each lands with a soft tick; the pill's counter counts up a share
// at each landing and ends on the stored balance. It runs on real time, as the counter does. Its
// coins are made once; between flights they are hidden and it does nothing.
#pragma once

#include "engine/core/component.h"
#include "engine/data/codecs.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {
class NumberRoll;
}

namespace pinflick {

class CoinFlight : public engine::Component {
 public:
  // Set in the scene. The object carries a Widget over the whole canvas, drawn over the panels.
  engine::Ref<engine::GameObject> target;   // the pill's coin; pops by its TweenScale as coins land
  engine::Ref<engine::NumberRoll> counter;  // the pill's balance
  std::string coinLook = "coin";            // the coin's named sprite
  float coinSize = 52.0f;                   // canvas units
  int maxCoins = 8;
  float stagger = 0.07f;     // s between two coins' departures
  float flightTime = 0.55f;  // s from the figure to the pill
  float lift = 200.0f;       // canvas units the arc bows out (each coin a quarter more or less)
  engine::AssetRef tick;     // as each coin lands; none when unset
  float tickVolume = 0.3f;

  // Coins worth `coins` (one sprite each, at most maxCoins) leave `from` after `delay` seconds.
  // Call it just before the coins are credited: the counter holds on the balance it shows and
  // counts up as they land, to whatever balance it is given meanwhile.
  void Fly(engine::GameObject& from, int coins, float delay);
  // Every coin in the air lands at once.
  void Finish();
  bool flying() const { return active_; }
  // How many coins are in the air now.
  int coinsInFlight() const;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Coin {
    engine::Ref<engine::GameObject> object;
    float departs = 0.0f;  // s after the flight's start
    glm::vec2 bow{0.0f};   // this coin's share of the fan (-1..1) and of the lift (0..1.25)
    glm::vec2 pull{0.0f};  // the arc's bend, from the middle of the way, in this object's units
    bool landed = false;
  };

  bool Place();
  void Move(Coin& coin, float t) const;
  void Land(int index);

  std::vector<Coin> coins_;
  engine::Ref<engine::GameObject> from_;
  glm::vec2 start_{0.0f}, end_{0.0f};  // in this object's own units
  bool active_ = false;
  bool placed_ = false;
  int count_ = 0;
  int landed_ = 0;
  float clock_ = 0.0f;  // s of real time since Fly, less the delay
  unsigned flights_ = 0;
};

void RegisterCoinFlight();

}  // namespace pinflick
