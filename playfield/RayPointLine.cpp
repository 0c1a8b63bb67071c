/*
 * Switches a row of dot objects on or off together, hidden from Start on; empty entries in the
 * list are skipped.
 */
#include "playfield/RayPointLine.h"

#include "engine/core/game_object.h"
#include "engine/data/registry.h"

namespace pinflick {

void RayPointLine::Start() { SetRayPointVisible(false); }

void RayPointLine::SetRayPointVisible(bool show) {
  for (auto& dot : pointObjs) {
    if (dot) dot->SetActive(show);
  }
}

void RegisterRayPointLine() {
  engine::TypeRegistry::Get().Register<RayPointLine>("RayPointLine").Field("pointObjs", &RayPointLine::pointObjs);
}

}  // namespace pinflick
