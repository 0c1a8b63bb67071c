/*
 * Simulates a game-services account whose answers come late: sign-in and reports queue closures
 * with a countdown, and BeginFrame runs the ones that are due and so calls the callbacks. Best
 * scores and achievement progress are kept as text in PlayerPrefs, one key per id under a prefix.
 * The two Show methods read them back as rows and build an overlay from widgets in the current
 * scene. No answer arrives unless BeginFrame keeps being called, and both reports and overlays
 * need a sign-in that has already been answered.
 */
#include "engine/sdk/game_services.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace engine {
namespace {

GameServices* g_instance = nullptr;

constexpr Color kInk{0.118f, 0.165f, 0.227f, 1.0f};
constexpr Color kPaper{1.0f, 1.0f, 1.0f, 0.94f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color kSecondary{0.239f, 0.545f, 1.0f, 1.0f};
constexpr Color kSecondaryEdge{0.165f, 0.4f, 0.78f, 1.0f};
constexpr size_t kMaxRows = 12;

template <class T>
T* AddWidget(Scene& scene, GameObject& parent, const char* name, glm::vec2 at = {0, 0}) {
  GameObject* o = scene.CreateObject(name, &parent.transform());
  o->transform().SetLocalPosition({at, 0.0f});
  return o->AddComponent<T>();
}

// Every stored key with `prefix`, its value parsed by `parse`; unreadable values are skipped.
template <class V, class Parse>
std::vector<std::pair<std::string, V>> Stored(const std::string& prefix, Parse parse) {
  std::vector<std::pair<std::string, V>> out;
  if (!PlayerPrefs::Installed()) return out;
  for (const auto& e : PlayerPrefs::Store().Entries()) {
    // Values are stored as text, so integer entries are not ours. The compare is a starts-with
    // test that also copes with keys shorter than the prefix.
    if (e.isInt || e.key.compare(0, prefix.size(), prefix) != 0) continue;
    try {
      // The parser throws before anything is inserted, so an unreadable value leaves no half-made
      // entry.
      out.emplace_back(e.key.substr(prefix.size()), parse(e.text));
    } catch (const std::exception&) {}
  }
  return out;
}

// The number a key holds as decimal text; nothing when absent or unreadable.
template <class V, class Parse>
std::optional<V> StoredNumber(const std::string& key, Parse parse) {
  // Absent and unreadable look the same to the callers, so the next report simply replaces a
  // damaged value.
  if (!PlayerPrefs::HasKey(key)) return std::nullopt;
  try {
    return parse(PlayerPrefs::GetString(key));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Decimal(double value) {
  char text[32];
  // Fifteen significant digits keep short decimals short: 33.3 is stored as "33.3", not with a
  // tail of binary rounding.
  std::snprintf(text, sizeof(text), "%.15g", value);
  return text;
}

std::string Percent(double progress) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f%%", progress);
  return text;
}

// One line of the panel's list, `index` from the top; the id on the left, its value on the right.
void AddRow(Scene& scene, Sprite& panel, size_t index, const std::string& text, TextAlign align) {
  // Row 0 sits at 200 and row 11, the last that kMaxRows allows, at 200 - 572 = -372, still within
  // a panel that reaches 440 below its middle. Changing the spacing or kMaxRows means checking
  // this sum again.
  Label* row = AddWidget<Label>(scene, panel.gameObject(), "Row", {0, 200.0f - 52.0f * static_cast<float>(index)});
  row->size = {520, 48};
  row->text = text;
  row->fontSize = 36;
  row->align = align;
  row->color = kInk;
}

void RegisterOverlayType() {
  // The method name given here must match the text that ShowOverlay puts in the close button's
  // onClick.
  TypeRegistry::Get()
      .Register<GameServicesOverlay>("GameServicesOverlay")
      .Method("ButtonCloseOverlay", &GameServicesOverlay::ButtonCloseOverlay);
}

}  // namespace

// The component sits on the overlay's root, so its own object is the one that the veil and panel
// hang from.
void GameServicesOverlay::ButtonCloseOverlay() { Destroy(&gameObject()); }

GameServices::GameServices() {
  // Thrown before the assignment, so the first instance stays registered; the destructor does not
  // run for an object whose constructor threw.
  if (g_instance) throw std::logic_error("a GameServices already exists");
  g_instance = this;
}

GameServices::~GameServices() { g_instance = nullptr; }

GameServices& GameServices::Get() {
  if (!g_instance) throw std::logic_error("no GameServices exists");
  return *g_instance;
}

bool GameServices::Exists() { return g_instance != nullptr; }

void GameServices::Authenticate(Answer callback) {
  log::Debug("Game services: signing in");
  Later([this, callback = std::move(callback)] {
    // The state changes when the answer falls due, not at the call. A report queued right after
    // Authenticate with the same delay still succeeds, because due work runs in the order it was
    // queued.
    signedIn_ = signInSucceeds_;
    log::Info("Game services: sign-in {}", signedIn_ ? "succeeded" : "failed");
    if (callback) callback(signedIn_);
  });
}

void GameServices::ReportScore(int64_t score, const std::string& leaderboardId, Answer callback) {
  Later([this, score, leaderboardId, callback = std::move(callback)] {
    const bool ok = signedIn_ && !leaderboardId.empty() && PlayerPrefs::Installed();
    if (ok) {
      const std::string key = kScorePrefix + leaderboardId;
      const std::optional<int64_t> kept =
          StoredNumber<int64_t>(key, [](const std::string& t) { return std::stoll(t); });
      // Keeps the highest score: with 500 stored, a report of 450 or 500 writes nothing, yet the
      // callback still gets true.
      if (!kept || score > *kept) {
        PlayerPrefs::SetString(key, std::to_string(score));
        PlayerPrefs::Save();
      }
    }
    if (callback) callback(ok);
  });
}

void GameServices::ReportProgress(const std::string& achievementId, double progress, Answer callback) {
  Later([this, achievementId, progress, callback = std::move(callback)] {
    // NaN has to be turned away here, because std::clamp would pass it through and it would be
    // stored as text.
    const bool ok = signedIn_ && !achievementId.empty() && std::isfinite(progress) && PlayerPrefs::Installed();
    if (ok) {
      const std::string key = kAchievementPrefix + achievementId;
      const std::optional<double> kept = StoredNumber<double>(key, [](const std::string& t) { return std::stod(t); });
      // A report of 130 counts as 100 and one of -5 as 0. Progress does not go back: with 40
      // stored, a 25 is accepted but not written.
      const double now = std::clamp(progress, 0.0, 100.0);
      if (!kept || now > *kept) {
        PlayerPrefs::SetString(key, Decimal(now));
        PlayerPrefs::Save();
      }
    }
    if (callback) callback(ok);
  });
}

std::vector<std::pair<std::string, int64_t>> GameServices::Scores() {
  return Stored<int64_t>(kScorePrefix, [](const std::string& t) { return std::stoll(t); });
}

std::vector<std::pair<std::string, double>> GameServices::Achievements() {
  return Stored<double>(kAchievementPrefix, [](const std::string& t) { return std::stod(t); });
}

bool GameServices::ShowLeaderboardUI() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [id, score] : Scores()) rows.emplace_back(id, std::to_string(score));
  return ShowOverlay("Leaderboards", rows);
}

bool GameServices::ShowAchievementsUI() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [id, progress] : Achievements()) {
    rows.emplace_back(id, progress >= 100.0 ? std::string("Unlocked") : Percent(progress));
  }
  return ShowOverlay("Achievements", rows);
}

void GameServices::BeginFrame() {
  // Unscaled time lets answers arrive while the game's time scale is zero, as in a pause.
  const double dt = Engine::time().unscaledDeltaTime;
  std::vector<std::function<void()>> due;
  for (auto& p : pending_) {
    p.secondsLeft -= dt;
    if (p.secondsLeft <= 0) due.push_back(std::move(p.fn));
  }
  // Due work is moved out and its entries erased before any of it runs, because a callback may
  // call Later and grow pending_ in the middle of a loop over it. What it queues waits for a later
  // BeginFrame, even with a delay of zero.
  std::erase_if(pending_, [](const Pending& p) { return p.secondsLeft <= 0; });
  for (auto& fn : due) fn();
}

void GameServices::Later(std::function<void()> fn) { pending_.push_back({answerSeconds, std::move(fn)}); }

bool GameServices::ShowOverlay(const std::string& heading,
                               const std::vector<std::pair<std::string, std::string>>& rows) {
  if (!signedIn_) {
    log::Info("Game services: \"{}\" needs a signed-in player", heading);
    return false;
  }
  if (!Engine::Exists() || !Engine::Get().scene()) return false;
  // One overlay at a time: opening the achievements over the leaderboards replaces them.
  if (overlay_) Destroy(overlay_.get());
  RegisterOverlayType();
  Scene& scene = *Engine::Get().scene();

  GameObject* root = scene.CreateObject("GameServicesOverlay");
  root->AddComponent<UiCanvas>();
  root->AddComponent<GameServicesOverlay>();
  overlay_ = root;

  Sprite* veil = AddWidget<Sprite>(scene, *root, "Veil");
  veil->anchorMin = {0, 0};
  veil->anchorMax = {1, 1};
  veil->size = {0, 0};
  veil->shape = SpriteShape::Rect;
  veil->fill = kDim;
  // Lets the veil take the taps that miss the panel, so they do not go to the scene's own buttons.
  veil->raycastTarget = true;

  Sprite* panel = AddWidget<Sprite>(scene, *root, "Panel");
  panel->size = {600, 880};
  panel->radius = 36;
  panel->fill = kPaper;
  panel->shadow = 24;

  Label* title = AddWidget<Label>(scene, panel->gameObject(), "Heading", {0, 330});
  title->size = {390, 90};
  title->text = heading;
  title->fontSize = 56;
  title->color = kInk;

  Label* player = AddWidget<Label>(scene, panel->gameObject(), "Player", {0, 264});
  player->size = {520, 40};
  player->text = kPlayerName;
  player->fontSize = 28;
  player->color = kInk;

  if (rows.empty()) AddRow(scene, *panel, 0, "Nothing yet", TextAlign::Center);
  // Entries past the twelfth stay stored but are not listed. Each entry makes two labels on the
  // same line, told apart by their alignment.
  for (size_t i = 0; i < std::min(rows.size(), kMaxRows); ++i) {
    AddRow(scene, *panel, i, rows[i].first, TextAlign::Left);
    AddRow(scene, *panel, i, rows[i].second, TextAlign::Right);
  }

  Sprite* close = AddWidget<Sprite>(scene, panel->gameObject(), "Close", {-16, -16});
  // Anchor and pivot are both the top right corner, so the offset of -16, -16 sets the button 16
  // units in from the panel's corner.
  close->anchorMin = close->anchorMax = {1, 1};
  close->pivot = {1, 1};
  close->size = {88, 88};
  close->shape = SpriteShape::Circle;
  close->fill = kSecondary;
  close->edge = 8;
  close->edgeColor = kSecondaryEdge;
  close->icon = "close";
  close->iconSize = 44;
  Button* button = close->gameObject().AddComponent<Button>();
  // The target is the root because the GameServicesOverlay component with the named method lives
  // there, not on the button.
  button->target = root;
  button->onClick = "ButtonCloseOverlay";
  log::Info("Game services: \"{}\" open", heading);
  return true;
}

}  // namespace engine
