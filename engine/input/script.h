// Input scripts: a played-back sequence of pointer actions, for tests, demos and support.
//
// One command a line, '#' starts a comment; X and Y are fractions of the screen, origin bottom left:
//   wait SECONDS            let that much time pass
//   press X Y  /  move X Y  /  release X Y
//   drag X1 Y1 X2 Y2 SECONDS  press, move in a straight line frame by frame, release
//   tap HANDLER [N]         press and release on the N-th active widget bound to HANDLER
// ParseScript reports the first line it cannot read, by number. A UTF-8 byte-order mark before the
// first line is skipped. Durations run from 0 to kMaxScriptSeconds (a day).
#pragma once

#include "engine/input/input.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The longest `wait` or `drag` a script may ask for, in seconds.
constexpr int kMaxScriptSeconds = 86400;

struct ScriptCommand {
  enum class Kind { Wait, Press, Move, Release, Drag, Tap };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string text;  // the line as written, for messages
  double seconds = 0;
  glm::vec2 from{0.0f};
  glm::vec2 to{0.0f};
  std::string handler;
  int index = 0;
};

struct ScriptParse {
  std::vector<ScriptCommand> commands;
  std::string error;  // "script.txt:3: ..." when a line cannot be read
};

ScriptParse ParseScript(const std::string& text, const std::string& shownName);

// Plays commands into an Input, one step per frame. Call Step() before each frame; it returns
// false once the script has finished.
class ScriptPlayer {
 public:
  // Finds the screen point (fractions) of the N-th active widget bound to a handler, or nothing.
  using TapLocator = std::function<std::optional<glm::vec2>(const std::string& handler, int index)>;

  ScriptPlayer(std::vector<ScriptCommand> commands, Input& input, double frameSeconds);
  void SetTapLocator(TapLocator locator) { locator_ = std::move(locator); }

  bool Step();
  // Adds commands after the last one; a driver that decides its input as the run goes (the level
  // solver) feeds the player this way.
  void Append(std::vector<ScriptCommand> more);
  bool finished() const { return at_ >= commands_.size(); }
  // Set when a command could not be carried out ("script.txt:4: tap: no active widget ...").
  const std::string& error() const { return error_; }

 private:
  glm::vec2 Pixels(glm::vec2 fraction) const;
  bool StepCommand(const ScriptCommand& c);

  std::vector<ScriptCommand> commands_;
  Input& input_;
  double frame_;
  size_t at_ = 0;
  int64_t frameInCommand_ = 0;
  TapLocator locator_;
  std::string shownName_;
  std::string error_;
};

}  // namespace engine
