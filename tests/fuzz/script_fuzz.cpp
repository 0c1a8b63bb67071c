// Fuzz target: input scripts (--script FILE) through ParseScript. Any bytes are a script a player
// or a test could hand the game; a line that cannot be read is an error, and nothing else may
// happen. What a parse promises is checked too: an error names the file and leaves no commands,
// and every command read holds values inside the ranges the player relies on.
#include "engine/input/script.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool IsFraction(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }
bool IsDuration(double s) { return std::isfinite(s) && s >= 0 && s <= engine::kMaxScriptSeconds; }

bool IsSound(const engine::ScriptCommand& c) {
  using Kind = engine::ScriptCommand::Kind;
  if (c.line < 1 || c.text.empty()) return false;
  switch (c.kind) {
    case Kind::Wait:
      return IsDuration(c.seconds);
    case Kind::Press:
    case Kind::Move:
    case Kind::Release:
      return IsFraction(c.from.x) && IsFraction(c.from.y);
    case Kind::Drag:
      return IsFraction(c.from.x) && IsFraction(c.from.y) && IsFraction(c.to.x) && IsFraction(c.to.y) &&
             IsDuration(c.seconds);
    case Kind::Tap:
      return !c.handler.empty() && c.index >= 0;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const engine::ScriptParse parse = engine::ParseScript(text, "fuzz.txt");
  if (!parse.error.empty()) {
    if (parse.error.rfind("fuzz.txt:", 0) != 0 || !parse.commands.empty()) std::abort();
    return 0;
  }
  for (const auto& c : parse.commands) {
    if (!IsSound(c)) std::abort();
  }
  return 0;
}
