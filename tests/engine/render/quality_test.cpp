// The quality tiers: their names, the tier a GL renderer starts at, and the governor that steps
// down when frames run long.
#include "engine/render/quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Quality;

// ParseQuality gives an empty result for a name it doesn't know. The match is exact: "Low" fails
// on its capital and "high " on its trailing space.
TEST(Quality, NamesReadBackAndNothingElseIsATier) {
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
    EXPECT_EQ(engine::ParseQuality(engine::QualityName(q)), q);
  for (const char* wrong : {"", "Low", "ultra", "high "}) EXPECT_FALSE(engine::ParseQuality(wrong)) << wrong;
}

// Low must be strictly cheaper than medium in samples and shadow taps, while medium and high may
// share those counts as long as shadowSpread still sets them apart. Shadow size is compared only
// between low and high.
TEST(Quality, EachTierCostsLessThanTheOneAbove) {
  const auto low = engine::SettingsFor(Quality::Low), medium = engine::SettingsFor(Quality::Medium),
             high = engine::SettingsFor(Quality::High);
  EXPECT_EQ(low.samples, 0) << "no multisampling on low";
  EXPECT_LT(low.samples, medium.samples);
  EXPECT_LE(medium.samples, high.samples);
  EXPECT_LT(low.shadowTaps, medium.shadowTaps);
  EXPECT_LE(medium.shadowTaps, high.shadowTaps);
  EXPECT_LT(medium.shadowSpread, high.shadowSpread) << "high's shadows have the softer edge";
  EXPECT_LT(low.shadowSize, high.shadowSize);
}

// The rows are chosen so that no simple rule passes. "LLVM" appears in both llvmpipe and a Radeon
// string, so it can't mark software drawing. A maker's name isn't enough either: GeForce is high
// and Tegra medium. Nor is a bigger number: Mali-G610 is medium although Mali-G78 is high, and a
// bare "Adreno" has no number to read at all.
TEST(Quality, SoftwareStartsLowStrongGpusHighAndEveryOtherGpuMedium) {
  struct Case {
    const char* renderer;
    Quality start;
  };
  for (const Case& c : std::vector<Case>{
           // Drawn by the CPU.
           {"llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Low},
           {"softpipe", Quality::Low},
           {"Google SwiftShader", Quality::Low},
           {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
            Quality::Low},
           // Phones known to be strong.
           {"Adreno (TM) 650", Quality::High},
           {"Adreno (TM) 640", Quality::High},
           {"Adreno (TM) 740", Quality::High},
           {"Adreno (TM) 830", Quality::High},
           {"Mali-G78 MC14", Quality::High},
           {"Mali-G72 MP12", Quality::High},
           {"Mali-G710 MC10", Quality::High},
           {"Mali-G715-Immortalis MC11", Quality::High},
           {"Immortalis-G720 MC12", Quality::High},
           {"Samsung Xclipse 920", Quality::High},
           {"Apple A15 GPU", Quality::High},
           {"Apple M1", Quality::High},
           // Desktops.
           {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Quality::High},
           {"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0)", Quality::High},
           {"Mesa Intel(R) Iris(R) Xe Graphics (TGL GT2)", Quality::High},
           {"Mesa Intel(R) Arc(tm) A770 Graphics (DG2)", Quality::High},
           // GPUs not known to be strong: older, smaller or unknown ones.
           {"Adreno (TM) 618", Quality::Medium},
           {"Adreno (TM) 540", Quality::Medium},
           {"Adreno", Quality::Medium},
           {"Mali-G57 MC2", Quality::Medium},
           {"Mali-G610 MC6", Quality::Medium},
           {"Mali-G52", Quality::Medium},
           {"Mali-T880", Quality::Medium},
           {"PowerVR Rogue GE8320", Quality::Medium},
           {"NVIDIA Tegra X1 (nvgpu)/integrated", Quality::Medium},
           {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Quality::Medium},
           {"virgl (Mesa)", Quality::Medium},
           {"", Quality::Medium}}) {
    EXPECT_EQ(engine::QualityForRenderer(c.renderer), c.start) << c.renderer;
  }
}

TEST(QualityGovernor, StepsDownOnlyWhenMostFramesOfAWindowRunLong) {
  // Seconds per frame. The helper's fast frames, 0.016, fit within it and its slow ones, 0.05,
  // don't.
  constexpr double kBudget = 0.02;
  struct Case {
    const char* name;
    Quality start;
    std::vector<double> frames;  // seconds, one window after another
    Quality end;
  };
  // Makes exactly one window of frames with the slow ones first. With a window of 10, a share of
  // 0.4 would make frames 0 to 3 slow and the other six fast.
  auto window = [](double slowShare, double slow = 0.05, double fast = 0.016) {
    std::vector<double> w;
    for (int i = 0; i < engine::QualityGovernor::kWindow; ++i)
      w.push_back(i < slowShare * engine::QualityGovernor::kWindow ? slow : fast);
    return w;
  };
  // Keeps the parts in order, back to back. As each part is a whole window and each case starts a
  // new governor, the parts line up with the windows the governor judges.
  auto join = [](std::vector<std::vector<double>> parts) {
    std::vector<double> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // The hitches case tells counting from averaging: 0.4 x 0.05 + 0.6 x 0.016 = 0.0296 is over the
  // budget of 0.02, yet the tier must hold because most frames are fast. The last case stops one
  // frame short of a window, and even frames of 0.1, five times the budget, must not change the
  // tier.
  const std::vector<Case> cases = {
      {"fast frames keep the tier", Quality::High, join({window(0), window(0), window(0)}), Quality::High},
      {"a few hitches keep it", Quality::High, join({window(0.4), window(0.4)}), Quality::High},
      {"a slow window steps down once", Quality::High, window(1), Quality::Medium},
      {"two slow windows step down twice", Quality::High, join({window(0.8), window(1)}), Quality::Low},
      {"low is the floor", Quality::Low, join({window(1), window(1)}), Quality::Low},
      {"half a window decides nothing", Quality::High, std::vector<double>(engine::QualityGovernor::kWindow - 1, 0.1),
       Quality::High},
  };
  for (const Case& c : cases) {
    engine::QualityGovernor g(c.start, kBudget);
    int changes = 0;
    for (double f : c.frames) {
      // NoteFrame returns a tier only on the frame that changes it, and quality() must already
      // give the new tier by then.
      if (const auto lower = g.NoteFrame(f)) {
        ++changes;
        EXPECT_EQ(*lower, g.quality()) << c.name;
      }
    }
    EXPECT_EQ(g.quality(), c.end) << c.name;
    // Each step down must be reported once, and none at the floor: High to Low is two changes, Low
    // to Low none. The subtraction relies on the tiers being consecutive enumerators that rise
    // from Low to High, so reordering them or adding one between breaks this count.
    EXPECT_EQ(changes, static_cast<int>(c.start) - static_cast<int>(c.end)) << c.name;
  }
}

}  // namespace
