#include "engine/render/quality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace engine {

QualitySettings SettingsFor(Quality q) {
  switch (q) {
    case Quality::Low: return {0, 512, 1, 2.0f / 3.0f};
    case Quality::Medium: return {2, 1024, 4, 1.0f};
    case Quality::High: break;
  }
  return {4, 1024, 9, 1.0f};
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

Quality QualityForRenderer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view software : {"llvmpipe", "softpipe", "swiftshader", "software"}) {
    if (lower.find(software) != std::string::npos) return Quality::Low;
  }
  return Quality::High;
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
