// The build's settings: the shipped ones load, and a value of the wrong shape stops the start with
// the file and the field named, never the value (ids and keys are not for the log).
#include "game/services/BuildSettings.h"

#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "game_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using pinflick::BuildSettings;

// Loads the shipped settings as they are, then once per table row with a single field broken, and
// checks the error that comes back. Each row starts from a new parse of the shipped file, changes
// or removes its field and loads the result from a scratch folder, so that field is the only
// difference from settings that load.
json Shipped() { return json::parse(game_test::ReadText(game_test::fs::path(PF_TEST_CONTENT_DIR) / "settings.json")); }

TEST(BuildSettingsTest, TheShippedSettingsHaveTheirShapes) {
  engine::Resources resources(PF_TEST_CONTENT_DIR);
  const BuildSettings s = BuildSettings::Load(resources);
  // Eleven characters of "ca-app-pub-", 16 digits, a separator and 10 digits make 38; one digit
  // fewer gives the 37-character row below.
  EXPECT_EQ(s.adsAppID.size(), 38u);
  EXPECT_EQ(s.placementGameId.size(), 7u);
  EXPECT_EQ(s.analyticsAppKey.size(), 24u);
  EXPECT_FALSE(s.nativeAdsEnabled);
  EXPECT_EQ(BuildSettings::Current().storePage, s.storePage);
}

struct BadValue {
  const char* field;
  // A JSON null here means that the field is erased, not written as null.
  json value;
};

class BadSettingTest : public testing::TestWithParam<BadValue> {
 protected:
  game_test::ScratchFolder scratch_;
};

TEST_P(BadSettingTest, NamesTheFileAndTheFieldButNotTheValue) {
  json settings = Shipped();
  if (GetParam().value.is_null()) {
    settings.erase(GetParam().field);
  } else {
    settings[GetParam().field] = GetParam().value;
  }
  game_test::WriteJson(scratch_.Path() / "settings.json", settings);
  engine::Resources resources(scratch_.Path());
  try {
    BuildSettings::Load(resources);
    // FAIL records the failure and returns, so the handler below sees only what the loader throws.
    FAIL() << "a bad " << GetParam().field << " was taken";
  } catch (const engine::DataError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("settings.json"), std::string::npos) << message;
    EXPECT_EQ(e.field(), GetParam().field) << message;
    // Very short values are left out since they could turn up in a message by chance: "yes" has
    // three characters and is skipped, "123456" is searched for. Numbers and missing fields have
    // no text to look for.
    if (GetParam().value.is_string() && GetParam().value.get<std::string>().size() > 3) {
      EXPECT_EQ(message.find(GetParam().value.get<std::string>()), std::string::npos)
          << "the value is in the message: " << message;
    }
  }
}

// The two placementGameId rows sit on either side of the valid length, 6 and 8 against 7. The last
// row names a field the shipped file does not have, so the assignment adds it, and the loader must
// refuse the extra field by name.
INSTANTIATE_TEST_SUITE_P(
    Values, BadSettingTest,
    testing::Values(BadValue{"adsAppID", "ca-app-pub-0000000000000000/0000000000"},  // a unit id where the app id goes
                    BadValue{"adsAppID", "ca-app-pub-000000000000000~0000000000"},   // 37 characters
                    BadValue{"adsRewardVideoID", "ca-app-pub-00000000000000x0/0000000003"}, BadValue{"adsBannerID", 42},
                    BadValue{"placementGameId", "123456"}, BadValue{"placementGameId", "12345678"},
                    BadValue{"analyticsAppKey", "00000000000000000000000A"},   // upper case
                    BadValue{"analyticsAppKey", "0000000000000000000000000"},  // 25 characters
                    BadValue{"storePage", "http://play.google.com/store"},
                    BadValue{"nativeAdsClass", "AndroidSdkManager"}, BadValue{"nativeAdsClass", "com..pinflick.Ads"},
                    BadValue{"nativeAdsEnabled", "yes"}, BadValue{"privacyUrl", nullptr},  // missing
                    BadValue{"adsSecretKey", "ca-app-pub-0000000000000000~0000000000"}),   // unknown
    [](const testing::TestParamInfo<BadValue>& p) {
      // Test names must be unique and fields repeat, so the index is added: adsAppID_0 and
      // adsAppID_1.
      return std::string(p.param.field) + "_" + std::to_string(p.index);
    });

}  // namespace
