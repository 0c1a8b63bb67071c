#include "engine/render/quality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace engine {

QualitySettings SettingsFor(Quality q) {
  switch (q) {
    case Quality::Low:
      return {0, 512, 1, 0.0f, 2.0f / 3.0f};
    case Quality::Medium:
      return {2, 1024, 4, 1.25f, 1.0f};
    case Quality::High:
      break;
  }
  // Four lookups two texels apart: each blends a square of four texels, so together they filter
  // a square of sixteen without gaps, as soft an edge as nine lookups 1.25 texels apart gave
  // for half of their cost.
  return {4, 1024, 4, 2.0f, 1.0f};
}

std::string_view QualityName(Quality q) {
  static constexpr std::array<std::string_view, 3> kNames = {"low", "medium", "high"};
  return kNames[static_cast<size_t>(q)];
}

std::optional<Quality> ParseQuality(std::string_view name) {
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High}) {
    if (QualityName(q) == name) return q;
  }
  return std::nullopt;
}

namespace {

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The first number after `family` in `name` ("adreno (tm) 650": 650); nothing without one.
std::optional<int> ModelNumber(std::string_view name, std::string_view family) {
  const size_t at = name.find(family);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + family.size();
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i]))) {
    if (name[i] == ',' || name[i] == '/') return std::nullopt;  // another part of the string
    ++i;
  }
  int n = 0;
  bool any = false;
  for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && n < 100000; ++i, any = true)
    n = n * 10 + (name[i] - '0');
  if (!any) return std::nullopt;
  return n;
}

// GPU families that draw the high tier at a phone's frame rate.
bool KnownStrong(std::string_view gpu) {
  if (const auto adreno = ModelNumber(gpu, "adreno")) return *adreno >= 640;
  if (Has(gpu, "mali-g")) {
    const auto mali = ModelNumber(gpu, "mali-g");
    return mali && ((*mali >= 71 && *mali <= 79) || *mali >= 710);
  }
  if (Has(gpu, "immortalis") || Has(gpu, "xclipse") || Has(gpu, "apple")) return true;
  if (Has(gpu, "nvidia")) return !Has(gpu, "tegra");
  if (Has(gpu, "radeon")) return true;
  if (Has(gpu, "intel")) return Has(gpu, "iris") || Has(gpu, " xe") || Has(gpu, " arc");
  return false;
}

}  // namespace

Quality QualityForRenderer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view software : {"llvmpipe", "softpipe", "swiftshader", "software"}) {
    if (lower.find(software) != std::string::npos) return Quality::Low;
  }
  return KnownStrong(lower) ? Quality::High : Quality::Medium;
}

QualityGovernor::QualityGovernor(Quality start, double budgetSeconds) : quality_(start), budget_(budgetSeconds) {
  window_.reserve(kWindow);
}

std::optional<Quality> QualityGovernor::NoteFrame(double seconds) {
  window_.push_back(seconds);
  if (window_.size() < kWindow) return std::nullopt;
  auto mid = window_.begin() + kWindow / 2;
  std::nth_element(window_.begin(), mid, window_.end());
  const bool slow = *mid > budget_;
  window_.clear();
  if (!slow || quality_ == Quality::Low) return std::nullopt;
  quality_ = static_cast<Quality>(static_cast<int>(quality_) - 1);
  return quality_;
}

}  // namespace engine
