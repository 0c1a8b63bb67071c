// Local notifications: kept in the store with their due time, shown as a toast when they fall due
// while the game runs, cleared all at once, and dropped at start-up when they fell due while the
// game was closed.
#include "services_world.h"

#include "engine/device/notifications.h"
#include "engine/ui/widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace services_test {
namespace {

using engine::LocalNotifications;
using std::chrono::seconds;

class NotificationsTest : public testing::Test {
 protected:
  NotificationsTest() { StartRun(); }
  ~NotificationsTest() override { world.engine.RemoveSystem(notifications.get()); }

  // A new run of the game: a fresh store connection and a fresh notification system.
  void StartRun() {
    if (notifications) world.engine.RemoveSystem(notifications.get());
    notifications.reset();
    world.OpenStore();
    notifications = std::make_unique<LocalNotifications>();
    world.engine.AddSystem(notifications.get());
  }

  nlohmann::json Stored() const {
    const std::string text = engine::PlayerPrefs::GetString(LocalNotifications::kPendingKey);
    return text.empty() ? nlohmann::json::array() : nlohmann::json::parse(text);
  }

  // The texts of the toast on screen; empty when there is none.
  std::vector<std::string> ToastTexts() {
    std::vector<std::string> texts;
    if (auto* toast = world.scene().Find("Toast")) {
      for (auto* label : toast->GetComponentsInChildren<engine::Label>()) texts.push_back(label->text);
    }
    return texts;
  }

  ServicesWorld world;
  std::unique_ptr<LocalNotifications> notifications;
};

TEST_F(NotificationsTest, ScheduledOnesAreSavedWithTheirUtcDueTime) {
  const int first = notifications->Schedule("Free spin", "Your wheel is ready", 61);
  const int second = notifications->Schedule("Gift", "", 3600);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  StartRun();  // only what was saved is there
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["title"], "Free spin");
  EXPECT_EQ(stored[0]["subtitle"], "Your wheel is ready");
  EXPECT_EQ(stored[0]["due"].get<int64_t>(), engine::ToFileTimeUtc(world.now + seconds(61)));
  EXPECT_EQ(stored[1]["due"].get<int64_t>(), engine::ToFileTimeUtc(world.now + seconds(3600)));
  EXPECT_EQ(notifications->Schedule("Third", "", 100), 3) << "ids are not reused across runs";
}

TEST_F(NotificationsTest, OneThatFallsDueShowsAsAToastThatFadesAndLeavesTheStore) {
  notifications->Schedule("Free spin", "Your wheel is ready", 61);
  world.now += seconds(60);
  world.Run(1);
  EXPECT_TRUE(ToastTexts().empty()) << "not yet due";
  world.now += seconds(1);
  world.Run(1);
  EXPECT_THAT(ToastTexts(), testing::ElementsAre("Free spin", "Your wheel is ready"));
  EXPECT_TRUE(notifications->pending().empty());
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(LocalNotifications::kPendingKey));

  world.engine.time().timeScale = 0;  // a pause does not keep it up
  world.RunSeconds(notifications->toastSeconds + notifications->fadeSeconds + 0.1);
  EXPECT_TRUE(ToastTexts().empty());
  EXPECT_FALSE(notifications->toastShowing());
}

TEST_F(NotificationsTest, ToastsFallingDueTogetherShowOneAfterAnother) {
  notifications->Schedule("First", "", 70);
  notifications->Schedule("Second", "", 65);
  world.now += seconds(80);
  world.Run(1);
  EXPECT_THAT(ToastTexts(), testing::ElementsAre("Second"));
  world.RunSeconds(notifications->toastSeconds + notifications->fadeSeconds + 0.1);
  EXPECT_THAT(ToastTexts(), testing::ElementsAre("First"));
}

TEST_F(NotificationsTest, ClearAllCancelsEveryOne) {
  notifications->Schedule("One", "", 61);
  notifications->Schedule("Two", "", 120);
  notifications->ClearAll();
  EXPECT_TRUE(notifications->pending().empty());
  StartRun();
  EXPECT_TRUE(notifications->pending().empty());
  world.now += seconds(200);
  world.Run(2);
  EXPECT_TRUE(ToastTexts().empty());
}

TEST_F(NotificationsTest, OnesThatFellDueWhileClosedAreDroppedAtStartUp) {
  notifications->Schedule("Stale", "", 61);
  notifications->Schedule("Later", "", 3600);
  world.now += seconds(600);  // the game was closed meanwhile
  StartRun();
  notifications->Open();
  ASSERT_EQ(notifications->pending().size(), 1u);
  EXPECT_EQ(notifications->pending()[0].title, "Later");
  EXPECT_EQ(Stored().size(), 1u) << "saved at once";
  world.Run(2);
  EXPECT_TRUE(ToastTexts().empty());
}

TEST_F(NotificationsTest, AnUnreadableStoredListIsDropped) {
  engine::PlayerPrefs::SetString(LocalNotifications::kPendingKey, "[{\"id\":");
  engine::PlayerPrefs::Save();
  StartRun();
  EXPECT_TRUE(notifications->pending().empty());
  EXPECT_EQ(notifications->Schedule("Fresh", "", 61), 1);
}

}  // namespace
}  // namespace services_test
