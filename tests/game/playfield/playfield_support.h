// Small things the play field's tests share.
//
// LateCall: a call made from its own object's LateUpdate: after every Update, physics callback and routine of
// the frame and before the frame's removals, so that it sees what the frame did while the objects
// it removed are still there.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

#include <functional>

namespace playfield_test {

class LateCall : public engine::Component {
 public:
  std::function<void()> call;
  void LateUpdate() override {
    if (call) call();
  }
};

inline engine::Rigidbody& BodyOf(engine::Component& c) { return *c.gameObject().GetComponent<engine::Rigidbody>(); }

}  // namespace playfield_test
