// BuildSettings: the values a build is made with (content/settings.json): the ad networks' ids,
// the analytics key, the store's name and page, the native ads library's class, the terms and
// privacy pages and the time server. Read once at start-up and checked for their shapes, so that a
// wrong value stops the game at once with the file and the field named; the values themselves are
// never written to the log or to an error (they are keys).
#pragma once

#include <string>

namespace engine {
class Resources;
}

namespace pinflick {

struct BuildSettings {
  // Ad-unit network: the application id ("ca-app-pub-" 16 digits "~" 10 digits) and the ad unit
  // ids ("ca-app-pub-" 16 digits "/" 10 digits): 38 characters each.
  std::string adsAppID;
  std::string adsBannerID;
  std::string adsInterstitialID;
  std::string adsRewardVideoID;
  std::string placementGameId;    // 7 decimal digits
  std::string analyticsAppKey;    // 24 lowercase hexadecimal characters
  std::string storeName;          // the store the build is published in, e.g. "GooglePlay"
  std::string storePage;          // https address of the game's page there
  std::string nativeAdsClass;     // fully qualified class name of the native ads library
  bool nativeAdsEnabled = false;  // the native ads back-end's switch
  std::string termsUrl;           // https
  std::string privacyUrl;         // https
  std::string timeServer;         // HOST[:PORT] of the SNTP server, or "off"

  // Reads and checks settings.json of the content folder. Throws engine::DataError naming the file
  // and the field for a missing field or a value of the wrong shape.
  static BuildSettings Load(engine::Resources& resources);
  // The settings read last by Load (the defaults before any).
  static const BuildSettings& Current();
};

}  // namespace pinflick
