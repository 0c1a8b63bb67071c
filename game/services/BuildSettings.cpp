/*
 * Reads settings.json and turns it into a checked BuildSettings. Load runs the required texts
 * through a table of rules, which ties a key to its field, its shape test and its length limit,
 * then handles the one optional flag and refuses unknown keys. The first problem found throws a
 * DataError naming the key. A result that passes is both returned and kept in g_current, which
 * Current hands out by reference.
 */
#include "game/services/BuildSettings.h"

#include "engine/data/data_error.h"
#include "engine/data/resources.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

namespace pinflick {
namespace {

// Holds the default values until a Load succeeds; a later Load overwrites it in place, so
// references from Current then see the new values.
BuildSettings g_current;

bool AllOf(std::string_view s, int (*test)(int)) {
  // The cast matters because the <cctype> tests are undefined for negative values, which a plain
  // char above 0x7F can have.
  return std::all_of(s.begin(), s.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// AllOf is true for an empty text, so emptiness is refused separately.
bool Digits(std::string_view s) { return !s.empty() && AllOf(s, isdigit); }

// "ca-app-pub-" + 16 digits + separator + 10 digits.
bool AdId(std::string_view s, char separator) {
  constexpr std::string_view kPrefix = "ca-app-pub-";
  // The length is tested first so that the fixed positions after it exist: 11 prefix characters,
  // digits at 11 to 26, the separator at 27 and digits at 28 to 37, 38 in all.
  return s.size() == 38 && s.substr(0, kPrefix.size()) == kPrefix && Digits(s.substr(11, 16)) && s[27] == separator &&
         Digits(s.substr(28, 10));
}

bool LowerHex(std::string_view s) {
  // An empty text passes here; the rule that uses this test checks the length itself.
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The longest web address taken: what browsers and app stores reliably open.
constexpr size_t kMaxUrlLength = 2048;
// The longest of any other setting (ids, keys, names, a host and port).
constexpr size_t kMaxSettingLength = 255;

bool Https(std::string_view s) {
  return s.rfind("https://", 0) == 0 && s.size() > 8 && s.size() <= kMaxUrlLength &&
         s.find(' ') == std::string_view::npos;
}

// A control character (a NUL, a line feed, an escape) in a setting would be taken into addresses,
// log lines and files as it stands: a line feed in an address forges a log line.
bool HasControlCharacter(std::string_view s) {
  // Without the cast, bytes of 0x80 and above could be negative and count as below 0x20, which
  // would refuse UTF-8 text.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// com.example.Name: dotted identifiers, at least two.
bool JavaClassName(std::string_view s) {
  if (s.empty() || s.find('.') == std::string_view::npos || s.front() == '.' || s.back() == '.') return false;
  // True while the next character would begin an identifier. It makes "com..Name" fail at the
  // second dot and "com.2x" fail at the digit, while "com.x2" passes.
  bool start = true;
  for (char c : s) {
    if (c == '.') {
      if (start) return false;
      start = true;
      continue;
    }
    const bool letter = std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    if (!(letter || (!start && std::isdigit(static_cast<unsigned char>(c))))) return false;
    start = false;
  }
  return true;
}

struct Rule {
  const char* key;
  // A pointer to member, so that one loop can fill a different field for each rule.
  std::string BuildSettings::*field;
  std::function<bool(std::string_view)> valid;
  const char* shape;  // what the value must look like, for the error
  // Rules that leave out the last initialiser get this default of 255; the web addresses give
  // their own limit.
  size_t longest = kMaxSettingLength;
};

}  // namespace

BuildSettings BuildSettings::Load(engine::Resources& resources) {
  const auto file = resources.AssetFile("settings.json");
  const std::string shown = resources.ShownName(file);
  const nlohmann::json j = engine::Resources::ReadJson(file, shown);
  if (!j.is_object()) throw engine::DataError(shown, "", "", "the build settings are one object");

  const Rule rules[] = {
      {"adsAppID", &BuildSettings::adsAppID, [](auto s) { return AdId(s, '~'); },
       "ca-app-pub- then 16 digits, ~ and 10 digits (38 characters)"},
      {"adsBannerID", &BuildSettings::adsBannerID, [](auto s) { return AdId(s, '/'); },
       "ca-app-pub- then 16 digits, / and 10 digits (38 characters)"},
      {"adsInterstitialID", &BuildSettings::adsInterstitialID, [](auto s) { return AdId(s, '/'); },
       "ca-app-pub- then 16 digits, / and 10 digits (38 characters)"},
      {"adsRewardVideoID", &BuildSettings::adsRewardVideoID, [](auto s) { return AdId(s, '/'); },
       "ca-app-pub- then 16 digits, / and 10 digits (38 characters)"},
      {"placementGameId", &BuildSettings::placementGameId, [](auto s) { return s.size() == 7 && Digits(s); },
       "7 decimal digits"},
      {"analyticsAppKey", &BuildSettings::analyticsAppKey, [](auto s) { return s.size() == 24 && LowerHex(s); },
       "24 lowercase hexadecimal characters"},
      {"storeName", &BuildSettings::storeName, [](auto s) { return !s.empty() && s.size() <= 64; }, "a store's name"},
      {"storePage", &BuildSettings::storePage, Https, "an https:// address", kMaxUrlLength},
      {"nativeAdsClass", &BuildSettings::nativeAdsClass, JavaClassName,
       "a fully qualified class name (com.example.Name)"},
      {"termsUrl", &BuildSettings::termsUrl, Https, "an https:// address", kMaxUrlLength},
      {"privacyUrl", &BuildSettings::privacyUrl, Https, "an https:// address", kMaxUrlLength},
      {"timeServer", &BuildSettings::timeServer, [](auto s) { return !s.empty(); }, "HOST[:PORT] or off"},
  };
  BuildSettings out;
  // The checks go from general to specific: present, a text, no control characters, not too long,
  // right shape. An ad id of 300 characters is therefore reported as too long, not as misshapen.
  for (const Rule& r : rules) {
    auto it = j.find(r.key);
    if (it == j.end()) throw engine::DataError(shown, "", r.key, "missing; expected " + std::string(r.shape));
    if (!it->is_string()) throw engine::DataError(shown, "", r.key, "expected a text: " + std::string(r.shape));
    const std::string value = it->get<std::string>();
    // The value is a key or an id: the error says what is wrong, never what it is.
    if (HasControlCharacter(value)) {
      throw engine::DataError(
          shown, "", r.key,
          "holds a control character (such as a NUL or a line break); expected " + std::string(r.shape));
    }
    if (value.size() > r.longest) {
      throw engine::DataError(shown, "", r.key,
                              "is " + std::to_string(value.size()) + " characters long, more than the " +
                                  std::to_string(r.longest) + " it may hold");
    }
    if (!r.valid(value))
      throw engine::DataError(shown, "", r.key, "not of the right shape: expected " + std::string(r.shape));
    out.*r.field = value;
  }
  // The flag may be absent, in which case the field keeps its default; any JSON value but true or
  // false is an error.
  if (auto it = j.find("nativeAdsEnabled"); it != j.end()) {
    if (!it->is_boolean()) throw engine::DataError(shown, "", "nativeAdsEnabled", "expected true or false");
    out.nativeAdsEnabled = it->get<bool>();
  }
  // Catches what the checks above cannot: a misspelt "nativeAdsEnabled" would otherwise look like
  // an absent flag and be ignored. A new optional setting has to be added to this test as well.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const bool known = it.key() == "nativeAdsEnabled" || std::any_of(std::begin(rules), std::end(rules),
                                                                     [&](const Rule& r) { return it.key() == r.key; });
    if (!known) throw engine::DataError(shown, "", it.key(), "unknown build setting");
  }
  // Assigned last, so a Load that throws leaves the earlier settings in force.
  g_current = out;
  return out;
}

const BuildSettings& BuildSettings::Current() { return g_current; }

}  // namespace pinflick
