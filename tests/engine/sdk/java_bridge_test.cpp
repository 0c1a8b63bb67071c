// The desktop's native-class bridge: a class absent on this platform gives an empty handle and one
// log line naming it; a registered class is constructed and its methods called by name.
#include "engine/core/log.h"
#include "engine/sdk/java_bridge.h"
#include "log_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::sdk::JavaBridge;
using engine::sdk::NativeObject;

size_t LinesWith(const std::string& text) { return static_cast<size_t>(pf_test_support::LogLinesWith(text)); }

class FakeAdsLibrary : public NativeObject {
 public:
  explicit FakeAdsLibrary(std::vector<std::string>& calls) : calls_(calls) {}
  bool Invoke(std::string_view method, bool& result) override {
    calls_.emplace_back(method);
    if (method == "CanPlayAd") {
      result = true;
      return true;
    }
    return method == "Initialize" || method == "PlayAd" || method == "ShowInterstitialAds";
  }

 private:
  std::vector<std::string>& calls_;
};

TEST(JavaBridge, AClassAbsentOnThisPlatformGivesAnEmptyHandleAndOneLogLine) {
  engine::log::ClearRecent();
  const auto object = JavaBridge::NewObject("com.x.Y");
  EXPECT_FALSE(object);
  EXPECT_EQ(LinesWith("no native class 'com.x.Y' on this platform"), 1u);
  // Calls on the empty handle do nothing, answer false and add no further lines.
  object.Call("Initialize");
  EXPECT_FALSE(object.CallBool("CanPlayAd"));
  EXPECT_EQ(engine::log::RecentLines().size(), 1u);
}

TEST(JavaBridge, ARegisteredClassIsConstructedAndCalledByMethodName) {
  std::vector<std::string> calls;
  JavaBridge::RegisterClass("com.example.ads.Manager", [&] { return std::make_unique<FakeAdsLibrary>(calls); });
  engine::log::ClearRecent();
  const auto object = JavaBridge::NewObject("com.example.ads.Manager");
  ASSERT_TRUE(object);
  EXPECT_EQ(object.className(), "com.example.ads.Manager");
  object.Call("Initialize");
  EXPECT_TRUE(object.CallBool("CanPlayAd"));
  EXPECT_FALSE(object.CallBool("PlayAd")) << "a method without a result answers false";
  EXPECT_TRUE(engine::log::RecentLines().empty());
  object.Call("Missing");
  EXPECT_EQ(LinesWith("native class 'com.example.ads.Manager' has no method 'Missing'"), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"Initialize", "CanPlayAd", "PlayAd", "Missing"}));

  JavaBridge::UnregisterClass("com.example.ads.Manager");
  EXPECT_FALSE(JavaBridge::NewObject("com.example.ads.Manager"));
}

}  // namespace
