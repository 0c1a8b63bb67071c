/*
 * Keeps a list of scheduled messages sorted by due time and writes it to the preferences store
 * after each change. BeginFrame drives it: messages that have come due move from the pending list
 * to a queue, and the queue feeds one toast at a time to the current scene. Open loads the stored
 * list before the first use, which is why the public calls that touch the list begin with it. The
 * constructor registers the object as the single instance that Get returns.
 */
#include "engine/device/notifications.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/device/toast.h"
#include "engine/store/player_prefs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

LocalNotifications* g_instance = nullptr;

nlohmann::json ToJson(const std::vector<LocalNotification>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& n : list) {
    // FromJson reads these same four keys, and one that is missing makes it drop the whole list.
    out.push_back({{"id", n.id}, {"title", n.title}, {"subtitle", n.subtitle}, {"due", ToFileTimeUtc(n.due)}});
  }
  return out;
}

// A damaged record reads as nothing scheduled: notifications are a courtesy, never worth a failure.
std::vector<LocalNotification> FromJson(const std::string& text) {
  std::vector<LocalNotification> out;
  if (text.empty()) return out;
  try {
    for (const auto& j : nlohmann::json::parse(text)) {
      out.push_back({j.at("id").get<int>(), j.at("title").get<std::string>(), j.at("subtitle").get<std::string>(),
                     FromFileTimeUtc(j.at("due").get<int64_t>())});
    }
  } catch (const nlohmann::json::exception& e) {
    log::Warn("Notifications: the stored list is unreadable and is dropped ({})", e.what());
    // Entries read before the fault go too, so a damaged list is never half restored.
    out.clear();
  }
  return out;
}

bool EarlierDue(const LocalNotification& a, const LocalNotification& b) { return a.due < b.due; }

}  // namespace

LocalNotifications::LocalNotifications() {
  if (g_instance) throw std::logic_error("a LocalNotifications already exists");
  g_instance = this;
}

LocalNotifications::~LocalNotifications() { g_instance = nullptr; }

LocalNotifications& LocalNotifications::Get() {
  if (!g_instance) throw std::logic_error("no LocalNotifications exists");
  return *g_instance;
}

bool LocalNotifications::Exists() { return g_instance != nullptr; }

void LocalNotifications::Open() {
  // Without a store opened_ stays false, so a later call tries again once one is installed.
  if (opened_ || !PlayerPrefs::Installed()) return;
  opened_ = true;
  pending_ = FromJson(PlayerPrefs::GetString(kPendingKey));
  std::sort(pending_.begin(), pending_.end(), EarlierDue);
  const UtcTime now = DeviceClock::UtcNow();
  // partition_point needs the sort above. With due times 10, 20 and 30 and the clock at 20, it
  // points at 30 and the first two are dropped.
  const auto stale =
      std::partition_point(pending_.begin(), pending_.end(), [&](const auto& n) { return n.due <= now; });
  if (stale == pending_.begin()) return;
  log::Info("Notifications: {} fell due while the game was closed", stale - pending_.begin());
  pending_.erase(pending_.begin(), stale);
  Save();
}

int LocalNotifications::Schedule(const std::string& title, const std::string& subtitle, double delaySeconds) {
  Open();
  const bool stored = PlayerPrefs::Installed();
  const int id = std::max(stored ? PlayerPrefs::GetInt(kNextIdKey, 1) : 1, 1);
  LocalNotification n{id, title, subtitle, DeviceClock::UtcNow()};
  // A zero, negative, infinite or NaN delay leaves the due time at now, so the message comes due
  // at the next BeginFrame.
  if (std::isfinite(delaySeconds) && delaySeconds > 0) {
    n.due += std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<double>(delaySeconds));
  }
  // upper_bound inserts after entries with an equal due time, so these keep the order in which
  // they were scheduled.
  pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), n, EarlierDue), n);
  // Set before Save, whose PlayerPrefs::Save then covers both the list and the next id.
  if (stored) PlayerPrefs::SetInt(kNextIdKey, id + 1);
  Save();
  log::Info("Notifications: #{} \"{}\" scheduled in {:.0f} s", id, title, delaySeconds);
  return id;
}

void LocalNotifications::ClearAll() {
  Open();
  pending_.clear();
  toasts_.clear();
  Save();
  log::Info("Notifications: all cleared");
}

const std::vector<LocalNotification>& LocalNotifications::pending() {
  Open();
  return pending_;
}

bool LocalNotifications::toastShowing() const { return static_cast<bool>(toast_); }

void LocalNotifications::BeginFrame() {
  Open();
  FireDue(DeviceClock::UtcNow());
  if (!toast_) ShowNextToast();
}

// With the reference gone, the next BeginFrame can show the next queued toast in the new scene.
void LocalNotifications::SceneChanged(Scene*) { toast_.reset(); }

void LocalNotifications::Save() {
  if (!PlayerPrefs::Installed()) return;
  if (pending_.empty()) {
    PlayerPrefs::DeleteKey(kPendingKey);
  } else {
    PlayerPrefs::SetString(kPendingKey, ToJson(pending_).dump());
  }
  PlayerPrefs::Save();
}

void LocalNotifications::FireDue(UtcTime now) {
  // The list is sorted, so the front entry alone tells whether anything is due. Most frames end
  // here, without writing to the store.
  if (pending_.empty() || pending_.front().due > now) return;
  const auto due = std::partition_point(pending_.begin(), pending_.end(), [&](const auto& n) { return n.due <= now; });
  // Copied to the queue before the erase, which invalidates these iterators.
  toasts_.insert(toasts_.end(), pending_.begin(), due);
  pending_.erase(pending_.begin(), due);
  Save();
}

void LocalNotifications::ShowNextToast() {
  if (toasts_.empty()) return;
  // A copy, because pop_front destroys the element that the lines below still read.
  const LocalNotification n = toasts_.front();
  toasts_.pop_front();
  log::Info("Notifications: #{} \"{}\" shown", n.id, n.title);
  if (!Engine::Exists() || !Engine::Get().scene()) return;
  toast_ = ShowToast(*Engine::Get().scene(), n.title, n.subtitle, toastSeconds, fadeSeconds);
}

}  // namespace engine
