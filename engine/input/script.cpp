#include "engine/input/script.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <sstream>
#include <string_view>

namespace engine {
namespace {

bool ReadFraction(std::istringstream& in, float& v) {
  if (!(in >> v)) return false;
  return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

// A duration in seconds: a finite number from 0 to kMaxScriptSeconds.
bool ReadSeconds(std::istringstream& in, double& v) {
  if (!(in >> v)) return false;
  return std::isfinite(v) && v >= 0 && v <= kMaxScriptSeconds;
}

// Frames of `frame` seconds that `seconds` lasts, rounded; 64 bits so that no duration wraps.
int64_t FramesOf(double seconds, double frame) { return std::llround(seconds / frame); }

std::string Trim(const std::string& s) {
  // The carriage return is in the set because getline splits at the line feed only, so lines
  // ending in CR LF keep one.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

ScriptParse ParseScript(const std::string& text, const std::string& shownName) {
  ScriptParse out;
  // A file saved by an editor that marks UTF-8 starts with a byte-order mark; it is not a command.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    std::string line = raw;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    ScriptCommand c;
    c.line = number;
    c.text = line;
    auto fail = [&](const std::string& why) {
      out.error = shownName + ":" + std::to_string(number) + ": " + why + ": '" + line + "'";
    };
    bool ok = true;
    if (verb == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      ok = ReadSeconds(in, c.seconds);
      if (!ok) {
        fail("wait needs a number of seconds, 0 to " + std::to_string(kMaxScriptSeconds));
        break;
      }
    } else if (verb == "press" || verb == "move" || verb == "release") {
      c.kind = verb == "press"  ? ScriptCommand::Kind::Press
               : verb == "move" ? ScriptCommand::Kind::Move
                                : ScriptCommand::Kind::Release;
      ok = ReadFraction(in, c.from.x) && ReadFraction(in, c.from.y);
      if (!ok) {
        fail(verb + " needs X and Y as fractions of the screen (0 to 1)");
        break;
      }
    } else if (verb == "drag") {
      c.kind = ScriptCommand::Kind::Drag;
      ok = ReadFraction(in, c.from.x) && ReadFraction(in, c.from.y) && ReadFraction(in, c.to.x) &&
           ReadFraction(in, c.to.y) && ReadSeconds(in, c.seconds);
      if (!ok) {
        fail("drag needs X1 Y1 X2 Y2 as fractions of the screen and a duration of 0 to " +
             std::to_string(kMaxScriptSeconds) + " seconds");
        break;
      }
    } else if (verb == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      if (!(in >> c.handler)) {
        fail("tap needs the name of a button handler");
        break;
      }
      // The number is read as a word, so that one too large for an int is refused, not taken as 0.
      std::string word;
      if (in >> word) {
        const char* end = word.data() + word.size();
        const auto [at, ec] = std::from_chars(word.data(), end, c.index);
        if (ec != std::errc() || at != end || c.index < 0) {
          fail("tap's widget number must be a whole number from 0 to " + std::to_string(INT_MAX));
          break;
        }
      }
    } else {
      fail("unknown command '" + verb + "'");
      break;
    }
    std::string extra;
    if (in >> extra) {
      fail("unexpected '" + extra + "'");
      break;
    }
    out.commands.push_back(std::move(c));
  }
  if (!out.error.empty()) out.commands.clear();
  return out;
}

// A frame length of zero or less falls back to 1/60 s, because FramesOf divides by it.
ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> commands, Input& input, double frameSeconds)
    : commands_(std::move(commands)), input_(input), frame_(frameSeconds > 0 ? frameSeconds : 1.0 / 60) {}

// Uses the screen size of the moment: (0.5, 0.25) on 540 x 960 gives (270, 240).
glm::vec2 ScriptPlayer::Pixels(glm::vec2 f) const {
  return {f.x * static_cast<float>(input_.screenWidth()), f.y * static_cast<float>(input_.screenHeight())};
}

// One frame's worth of a command; returns true when the command is finished after this frame.
bool ScriptPlayer::StepCommand(const ScriptCommand& c) {
  const int64_t k = frameInCommand_++;
  switch (c.kind) {
    case ScriptCommand::Kind::Wait: {
      return k + 1 >= FramesOf(c.seconds, frame_);
    }
    case ScriptCommand::Kind::Press:
      input_.PointerDown(Pixels(c.from));
      return true;
    case ScriptCommand::Kind::Move:
      input_.PointerMove(Pixels(c.from));
      return true;
    case ScriptCommand::Kind::Release:
      input_.PointerUp(Pixels(c.from));
      return true;
    case ScriptCommand::Kind::Drag: {
      const int64_t n = std::max<int64_t>(1, FramesOf(c.seconds, frame_));
      if (k == 0) {
        input_.PointerDown(Pixels(c.from));
      } else if (k <= n) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        input_.PointerMove(Pixels(c.from + (c.to - c.from) * t));
      } else {
        input_.PointerUp(Pixels(c.to));
        return true;
      }
      return false;
    }
    case ScriptCommand::Kind::Tap: {
      std::optional<glm::vec2> at = locator_ ? locator_(c.handler, c.index) : std::nullopt;
      if (!at) {
        error_ = "script line " + std::to_string(c.line) + ": no active widget number " + std::to_string(c.index) +
                 " bound to '" + c.handler + "': '" + c.text + "'";
        return true;
      }
      if (k == 0) {
        input_.PointerDown(Pixels(*at));
        return false;
      }
      input_.PointerUp(Pixels(*at));
      return true;
    }
  }
  return true;
}

void ScriptPlayer::Append(std::vector<ScriptCommand> more) {
  commands_.insert(commands_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool ScriptPlayer::Step() {
  // Zero-length waits end at once; everything else takes at least this frame.
  while (at_ < commands_.size() && error_.empty()) {
    const ScriptCommand& c = commands_[at_];
    if (c.kind == ScriptCommand::Kind::Wait && frameInCommand_ == 0 && FramesOf(c.seconds, frame_) == 0) {
      ++at_;
      continue;
    }
    if (StepCommand(c)) {
      ++at_;
      frameInCommand_ = 0;
    }
    // True even for the frame that finishes the last command; the next call returns false. An
    // error returns false at once and stops the later calls as well.
    return error_.empty();
  }
  return false;
}

}  // namespace engine
