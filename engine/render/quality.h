// Rendering quality tiers and the governor that lowers the tier when frames run long.
//
// Every tier draws the same scene with the same shaders; they differ only in what costs the most
// fragment work on a phone (or on a software rasteriser): multisampling, the size and filter taps
// of the shadow map, and on low the 3D view's resolution (the interface stays sharp).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class Quality { Low = 0, Medium = 1, High = 2 };

struct QualitySettings {
  int samples;         // multisampling of the frame; 0: none
  int shadowSize;      // texels on a side of the shadow map
  int shadowTaps;      // filtered lookups per shaded pixel: 1 or 4
  float shadowSpread;  // texels between neighbouring lookups: the wider, the softer the shadow's edge
  float viewScale;     // the 3D view's resolution over the screen's (scaled up with filtering)
};

QualitySettings SettingsFor(Quality q);
std::string_view QualityName(Quality q);
// "low", "medium" or "high"; nothing otherwise.
std::optional<Quality> ParseQuality(std::string_view name);
// The tier to start from on a GL renderer (its GL_RENDERER string): a software rasteriser starts
// at low; a GPU known to be strong at high (Adreno 640 and later, Mali-G71 to G79 and G710 and
// later, Immortalis, Xclipse, Apple, desktop NVIDIA (not Tegra), AMD Radeon, Intel Iris, Xe and
// Arc); any other GPU at medium, whose frames the governor then judges.
Quality QualityForRenderer(std::string_view glRenderer);

// Watches the time drawn frames take (drawing and presenting, not the wait for the next frame)
// and steps the tier down when most frames of a window of them miss the frame budget. It never
// steps up: a tier that once ran long on this device would likely run long again, and a look that
// changes back and forth is worse than a steady one.
class QualityGovernor {
 public:
  static constexpr int kWindow = 40;  // drawn frames judged together

  // `budgetSeconds`: the time a drawn frame may take (a little under the frame interval).
  QualityGovernor(Quality start, double budgetSeconds);

  Quality quality() const { return quality_; }
  // Notes one drawn frame. Returns the lower tier when this frame completes a window whose median
  // frame missed the budget (and the governor now holds that tier); nothing otherwise.
  std::optional<Quality> NoteFrame(double seconds);

 private:
  Quality quality_;
  double budget_;
  std::vector<double> window_;
};

}  // namespace engine
