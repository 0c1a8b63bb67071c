/*
 * Builds the full-screen video overlay from widgets under one new scene object and keeps its
 * moving parts current. Open stores the settings and then calls Build, which keeps pointers to the
 * shine, the progress bar and the countdown. Update moves the shine by itself, while the countdown
 * and progress values come from outside through ShowProgress. The overlay ends either by Close,
 * which drops the callback uncalled, or by ButtonClose, which calls it once.
 */
#include "engine/sdk/video_overlay.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/sdk/sdk_types.h"
#include "engine/ui/button.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::sdk {
namespace {

// The palette: the video colour and its lower edge, ink, gold, white.
constexpr Color kVideo{0.557f, 0.357f, 1.0f, 1.0f};        // #8E5BFF
constexpr Color kVideoDeep{0.416f, 0.247f, 0.839f, 1.0f};  // #6A3FD6
constexpr Color kScreen{0.055f, 0.078f, 0.118f, 1.0f};     // ink, darkened: the phone's screen during an ad
constexpr Color kInk{0.118f, 0.165f, 0.227f, 1.0f};        // #1E2A3A
constexpr Color kGold{1.0f, 0.788f, 0.157f, 1.0f};         // #FFC928
constexpr Color kWhite{1, 1, 1, 1};

constexpr glm::vec2 kVideoSize{672.0f, 378.0f};  // 16:9
constexpr float kVideoY = 60.0f;                 // from the canvas centre, up
constexpr float kShineSweepSeconds = 2.6f;       // one pass of the shine across the video
constexpr float kShineWidth = 76.0f;
constexpr float kCornerRadius = 28.0f;
// The glint stays clear of the rounded corners' bands: the video clips its children to its
// rectangle, not to its rounded shape.
constexpr float kShineHeight = 290.0f;

template <class W>
W& AddWidget(Scene& scene, Transform& parent, const char* name, glm::vec2 size, glm::vec2 position) {
  GameObject* o = scene.CreateObject(name, &parent);
  o->transform().SetLocalPosition({position, 0.0f});
  W* w = o->AddComponent<W>();
  w->size = size;
  return *w;
}

// Anchors a widget at a point of its parent (fractions), its pivot there.
void Pin(Widget& w, glm::vec2 anchor) {
  w.anchorMin = anchor;
  w.anchorMax = anchor;
}

void Stretch(Widget& w) {
  w.anchorMin = {0, 0};
  w.anchorMax = {1, 1};
  w.size = {0, 0};
}

}  // namespace

std::string CountdownText(double secondsLeft) {
  // Rounds up, so 4.2 s reads "Reward in 5". The small subtraction absorbs floating-point error:
  // 3.0000001 gives 3, not 4, and 0 gives "Reward earned".
  const int whole = static_cast<int>(std::ceil(secondsLeft - 1e-6));
  return whole > 0 ? "Reward in " + std::to_string(whole) : "Reward earned";
}

VideoOverlay* VideoOverlay::Open(bool rewarded, std::function<void()> onClose) {
  // With no engine or scene the caller gets null and onClose is dropped without being called.
  if (!Engine::Exists() || !Engine::Get().scene()) return nullptr;
  // Covers an app that has not registered the SDK types yet; the lookup keeps later calls from
  // registering them again.
  if (!TypeRegistry::Get().Find(typeid(VideoOverlay))) RegisterSdkTypes();
  GameObject* root = Engine::Get().scene()->CreateObject("AdOverlay");
  root->AddComponent<UiCanvas>();
  auto* overlay = root->AddComponent<VideoOverlay>();
  // Must be set before Build, which reads it for the countdown's text and visibility.
  overlay->rewarded_ = rewarded;
  overlay->onClose_ = std::move(onClose);
  overlay->Build();
  return overlay;
}

void VideoOverlay::Build() {
  Scene& s = scene();
  Transform& root = transform();

  auto& veil = AddWidget<Sprite>(s, root, "Veil", {0, 0}, {0, 0});
  Stretch(veil);
  veil.shape = SpriteShape::Rect;
  veil.fill = kScreen;
  veil.raycastTarget = true;

  auto& video = AddWidget<Sprite>(s, root, "Video", kVideoSize, {0, kVideoY});
  video.radius = kCornerRadius;
  video.fill = kVideo;
  video.fillBottom = kVideoDeep;
  // Hides the shine while it is beyond the video's left or right edge.
  video.clipChildren = true;
  video.shadow = 24;
  video.shadowColor = {0, 0, 0, 0.35f};

  auto& shine = AddWidget<Sprite>(s, video.transform(), "Shine", {kShineWidth, kShineHeight}, {0, 0});
  shine.shape = SpriteShape::Pill;
  shine.fill = {1, 1, 1, 0.09f};
  shine.transform().SetLocalRotation(glm::angleAxis(glm::radians(-18.0f), glm::vec3(0, 0, 1)));
  shine_ = &shine.gameObject();
  // Placed at once, so the glint does not first appear at the centre, where AddWidget put it.
  PlaceShine();

  auto& play = AddWidget<Sprite>(s, video.transform(), "Play", {132, 132}, {0, 8});
  play.shape = SpriteShape::Circle;
  play.fill = {1, 1, 1, 0.22f};
  play.border = 4;
  play.borderColor = {1, 1, 1, 0.55f};
  play.icon = "play";
  play.iconSize = 56;
  play.iconOffset = {5, 0};  // the triangle's weight sits left of its box

  auto& bar = AddWidget<Slider>(s, video.transform(), "Progress", {-56, 10}, {0, 26});
  bar.anchorMin = {0, 0};
  bar.anchorMax = {1, 0};
  bar.trackColor = {1, 1, 1, 0.28f};
  bar.fillColor = kWhite;
  progress_ = &bar;

  auto& badge = AddWidget<Sprite>(s, root, "Badge", {84, 48}, {74, -74});
  // y counts upwards, so {0, 1} is the top left corner, and the offset {74, -74} moves the badge
  // inwards from it.
  Pin(badge, {0, 1});
  badge.shape = SpriteShape::Pill;
  badge.fill = kGold;
  auto& badgeText = AddWidget<Label>(s, badge.transform(), "Text", {84, 48}, {0, 0});
  badgeText.text = "Ad";
  badgeText.fontSize = 28;
  badgeText.color = kInk;

  // y is 60 - 189 - 76 = -205, which is 76 below the video's lower edge at -129.
  auto& countdown = AddWidget<Label>(s, root, "Countdown", {600, 72}, {0, kVideoY - kVideoSize.y * 0.5f - 76});
  countdown.text = CountdownText(rewarded_ ? 5.0 : 0.0);
  countdown.fontSize = 48;
  countdown.gameObject().SetActive(rewarded_);
  countdown_ = &countdown;

  auto& close = AddWidget<Sprite>(s, root, "Close", {96, 96}, {-80, -80});
  Pin(close, {1, 1});
  close.shape = SpriteShape::Circle;
  close.fill = {1, 1, 1, 0.16f};
  close.border = 3;
  close.borderColor = {1, 1, 1, 0.5f};
  close.icon = "times";
  close.iconSize = 44;
  auto* button = close.gameObject().AddComponent<Button>();
  // The click is bound by name: renaming the ButtonClose method means changing this string as
  // well.
  button->target = &gameObject();
  button->onClick = "ButtonClose";
}

void VideoOverlay::ShowProgress(double secondsLeft, float played) {
  if (countdown_) countdown_->text = CountdownText(secondsLeft);
  if (progress_) progress_->value = std::clamp(played, 0.0f, 1.0f);
}

void VideoOverlay::Close() {
  if (closed_) return;
  closed_ = true;
  onClose_ = nullptr;
  Destroy(&gameObject());
}

void VideoOverlay::ButtonClose() {
  if (closed_) return;
  // Taken out first because Close clears onClose_, and called last, when closed_ is already set: a
  // callback that calls Close again does nothing, and a second press does not report twice.
  auto onClose = std::move(onClose_);
  Close();
  if (onClose) onClose();
}

void VideoOverlay::Update() {
  // fmod keeps the remainder, so the sweep wraps evenly: 2.59 + 0.03 gives 0.02. Unscaled time
  // keeps it moving when game time is slowed or stopped.
  shineTime_ = std::fmod(shineTime_ + Engine::time().unscaledDeltaTime, kShineSweepSeconds);
  PlaceShine();
}

void VideoOverlay::PlaceShine() {
  if (!shine_) return;
  // The span is 672 + 2 * 76 = 824, so x runs from -412 towards 412. The video's edges are at 336
  // either side, so both ends lie 76 beyond them and the jump back is clipped from view; halfway,
  // at 1.3 s, x is 0.
  const float span = kVideoSize.x + kShineWidth * 2.0f;
  const float x = -span * 0.5f + span * (shineTime_ / kShineSweepSeconds);
  shine_->transform().SetLocalPosition({x, 0.0f, 0.0f});
}

}  // namespace engine::sdk
