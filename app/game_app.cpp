#include "app/game_app.h"

#include <iostream>

namespace pinflick {

int RunGame(const GameOptions& options) {
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(options);
  } catch (const SessionError& e) {
    std::cerr << "pinflick: " << e.what() << "\n";
    return e.status();
  }
  return session->Run();
}

}  // namespace pinflick
