// AdsMono: what every ad back-end offers: interstitials and rewarded videos, each asked first
// whether it can be shown. The base answers "no" to everything and never calls a callback back.
#pragma once

#include "engine/core/component.h"
#include "game/core/DelayActoin.h"

#include <functional>
#include <string>

namespace pinflick {

class AdsMono : public engine::Component {
 public:
  using ResultCallback = std::function<void(const std::string&)>;  // "success" or "fail"

  virtual void Initialise() {}
  virtual bool CanShowInterstitial() { return false; }
  virtual void ShowInterstitial() {}
  virtual bool CanPlayAd() { return false; }
  virtual void PlayAd(ResultCallback callback) { (void)callback; }
  virtual void AdsLog() {}

 protected:
  // Hands `result` to `callback` 0.1 s of game time from now, from a routine of this back-end:
  // an answer never comes from inside the network's own event.
  static constexpr float kAnswerDelay = 0.1f;
  void AnswerLater(ResultCallback callback, std::string result) {
    StartRoutine(
        DelayActoin(kAnswerDelay, [callback = std::move(callback), result = std::move(result)] { callback(result); }));
  }
};

}  // namespace pinflick
