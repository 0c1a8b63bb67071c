// PlayHints: what the play field says to a player who is new to it. Looks only: the hints never
// take a press (a press on the hand or a caption is a pull like any other), never draw from the
// random source and never touch the physics.
//
// - The pull, taught on level 1 until a launch there first fells a pin ("PullTaught", stored): a
//   hand presses at the ball (or mid-screen above it when the ball sits too low for the pull),
//   pulls down with the aim dots following, and lets go, in a loop, under the caption. It goes at
//   the player's first press and comes back after 4 s without input while a ball waits.
// - A tip naming a kind of obstacle, on the first level the player starts that has it, once per
//   profile ("KindMet" and the kind, stored then). It fades after a few seconds, or at the level's
//   first launch.
// - "Pull further" by the ball for a second after a release too short to launch ("Pull down to
//   launch" after one that ended above where it began).
#pragma once

#include "engine/core/component.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace pinflick {

class GameManager;
class LevelConfig;

class PlayHints : public engine::Component {
 public:
  static inline engine::Ref<PlayHints> Instance;

  // Stored keys: 1 once the pull is learnt; "KindMet" + a kind's name, 1 once a level with it
  // was started (its tip showed then, or a newer kind's tip on the same level).
  static constexpr std::string_view kPullTaughtKey = "PullTaught";
  static constexpr std::string_view kKindMetKey = "KindMet";

  // Set in the scene file: widgets placed from the canvas's bottom left, inactive while hidden.
  engine::Ref<engine::Sprite> hand;   // the icon's fingertip sits on the widget's pivot
  engine::Ref<engine::Sprite> touch;  // the ring where the hand presses
  engine::Ref<engine::Label> caption;
  engine::Ref<engine::Label> tip;
  engine::Ref<engine::Label> nudge;

  void Awake() override;
  void LateUpdate() override;

  // The text of the hint or tip on screen ("" when none): the nudge, else the tip, else the
  // caption of the hand.
  std::string ShownText() const;

  // The tip for a kind of obstacle (an ObstacleType's name, or "Bomb"); "" for none.
  static std::string_view TipText(std::string_view kind);

 private:
  void StartLevel(LevelConfig& level);
  void UpdateHand(const GameManager& gm, LevelConfig& level, bool ballWaits, float dt);
  void PlayDemo(LevelConfig& level, glm::vec2 ball, float canvasScale);
  void HideHand(LevelConfig* level);
  void UpdateTip(const LevelConfig& level, bool onScreen, float dt);
  void UpdateNudge(bool onScreen, glm::vec2 ball, float canvasScale, float dt);
  void HideAll(LevelConfig* level);

  engine::Ref<LevelConfig> level_;  // the level last started
  bool teaching_ = false;           // the hand teaches the pull on this level
  bool handShown_ = false;
  bool dotsShown_ = false;  // the hand's pull shows on the aim line
  bool pressed_ = false;    // the player pressed since the level started
  float idle_ = 0.0f;       // game seconds since the last input
  float demoClock_ = 0.0f;  // into the hand's loop
  float tipClock_ = -1.0f;  // into the tip's showing; below 0: no tip
  int ballsAtStart_ = 0;
  float nudgeClock_ = -1.0f;  // into the nudge's showing; below 0: none
  int missesSeen_ = 0;
};

void RegisterPlayHints();

}  // namespace pinflick
