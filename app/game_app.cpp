#include "app/game_app.h"

#include "engine/core/platform.h"

#include <iostream>
#include <memory>

namespace pinflick {

int RunGame(const GameOptions& options) {
  std::shared_ptr<Session> session;
  try {
    session = std::make_shared<Session>(options);
  } catch (const SessionError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return e.status();
  }
  if (!engine::platform::kCalledEachFrame) return session->Run();
  // A browser's page calls the game once an animation frame and paces the calls itself; the
  // session lives on in the callback until its run is over.
  engine::platform::RunEachFrame([session] {
    if (session->Step()) return true;
    session->Finish();
    return false;
  });
  return 0;
}

}  // namespace pinflick
