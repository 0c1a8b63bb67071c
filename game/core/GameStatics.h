// GameStatics: the game's static members (the Instance handles of its one-per-scene objects, the
// player's flags held between scenes, the current level, the level template kept loaded) belong to
// one run. A run holds a GameStatics for its length: they are at their first values when it is
// made and are put back when it goes, so that a run in a process that played another starts as a
// fresh process does.
#pragma once

namespace pinflick {

class GameStatics {
 public:
  GameStatics();
  ~GameStatics();
  GameStatics(const GameStatics&) = delete;
  GameStatics& operator=(const GameStatics&) = delete;

 private:
  static void Clear();
};

}  // namespace pinflick
