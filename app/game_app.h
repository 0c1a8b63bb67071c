// RunGame: the pinflick command's run of the game, one Session from start to end.
#pragma once

#include "app/session.h"

namespace pinflick {

// Runs the game; returns the process exit status. Errors are written to standard error.
int RunGame(const GameOptions& options);

}  // namespace pinflick
