/*
 * Runs the same reset at construction and destruction; the folder goes back last, after the
 * analytics worker is joined.
 */
#include "engine/sdk/fresh_sdks.h"

#include "engine/sdk/ads_mode.h"
#include "engine/sdk/analytics.h"

namespace engine::sdk {

FreshSdks::FreshSdks() { Clear(); }
FreshSdks::~FreshSdks() { Clear(); }

void FreshSdks::Clear() {
  ClearAdUnits();
  ClearPlacements();
  ClearAnalytics();
  SetAds({});
  analytics::SetDataFolder(".");
}

}  // namespace engine::sdk
