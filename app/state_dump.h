// The state of a run as one JSON object, for tests and scripted checks.
#pragma once

#include "engine/core/engine.h"

#include <nlohmann/json.hpp>

namespace pinflick {

nlohmann::json DumpState(engine::Engine& engine);

}  // namespace pinflick
