// Local notifications: messages the game schedules for later, as a phone shows them in its
// notification shade. They are kept in the preferences store with their due time (UTC), so they
// outlive the run. One that falls due while the game runs shows as a toast over the game (a card
// at the top of the screen that fades after a few seconds) and leaves the store; those that fell due
// while the game was closed are dropped when the store is first read, as the phone would already
// have shown them.
//
// Add the one LocalNotifications to the engine's systems once the store is installed; it checks
// the clock (DeviceClock) at the start of every frame. Main thread only.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/device/date_time.h"

#include <deque>
#include <string>
#include <vector>

namespace engine {

class GameObject;

struct LocalNotification {
  int id = 0;
  std::string title;
  std::string subtitle;
  UtcTime due;
};

class LocalNotifications : public EngineSystem {
 public:
  // Store keys: the pending notifications as a JSON array of {id, title, subtitle, due} (due in
  // file-time ticks, UTC), and the next id to hand out.
  static constexpr const char* kPendingKey = "notifications.pending";
  static constexpr const char* kNextIdKey = "notifications.nextId";

  float toastSeconds = 3.0f;  // real time a toast shows at full strength
  float fadeSeconds = 0.5f;   // then fades out over this

  LocalNotifications();
  ~LocalNotifications() override;
  static LocalNotifications& Get();
  static bool Exists();

  // Reads the store and drops what already fell due. Runs by itself on first use; call it at
  // start-up to drop stale ones at once.
  void Open();

  // Schedules a notification `delaySeconds` from now; returns its id (from 1). Saved at once.
  int Schedule(const std::string& title, const std::string& subtitle, double delaySeconds);
  // Cancels every scheduled notification. Saved at once.
  void ClearAll();
  const std::vector<LocalNotification>& pending();

  // True while a toast is on screen.
  bool toastShowing() const;

  void BeginFrame() override;
  void SceneChanged(Scene*) override;

 private:
  void Save();
  void FireDue(UtcTime now);
  void ShowNextToast();

  std::vector<LocalNotification> pending_;  // by due time
  std::deque<LocalNotification> toasts_;    // fell due, not yet shown
  Ref<GameObject> toast_;
  bool opened_ = false;
};

}  // namespace engine
