// The panel base (showing, hiding, the entry tweens, the once-a-second look of the video
// buttons) and the two transition components: the fade overlay and the slide in and out.
#include "game_world.h"

#include "engine/ui/tween.h"
#include "engine/ui/widget.h"
#include "game/ui/BasePanel.h"
#include "game/ui/MyTweenPostion.h"
#include "game/ui/SwitchPanel.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using game_test::ScratchFolder;

// The tests compare with exact equality, so these components must match, to the last bit, the
// colour that the refresh writes into the sprite.
constexpr engine::Color kGrey{0.35f, 0.35f, 0.35f, 1.0f};
constexpr engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class FrameworkTest : public testing::Test {
 protected:
  FrameworkTest() { world_.emplace(scratch_.Path()); }

  // The active flag is set after creation, so a caller passing false gets an object that is
  // already inactive when it adds components to it.
  engine::GameObject* Object(const std::string& name, engine::GameObject* parent = nullptr, bool active = true) {
    engine::GameObject* o = world_->scene().CreateObject(name, parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }

  // A hidden panel with one video button (a background and an attention animation).
  pinflick::BasePanel* VideoPanel() {
    // The panel starts inactive, so its first activation in a test comes from Show.
    engine::GameObject* o = Object("Panel", nullptr, false);
    auto* panel = o->AddComponent<pinflick::BasePanel>();
    engine::GameObject* button = Object("Video", o);
    bg_ = button->AddComponent<engine::Sprite>();
    anim_ = Object("Shine", button);
    // The refresh reaches the button only through this list, which pairs the background to tint
    // with the animation object to hide.
    panel->buttonAdsUI.push_back({bg_, anim_});
    return panel;
  }

  // Frames of `seconds` in which the refresh repainted the button: the button is painted white
  // before each frame and seen grey after it.
  int RefreshesIn(double seconds) {
    int n = 0;
    // Sixty frames count as one second. Adding 0.5 rounds to the nearest whole frame before the
    // cast truncates, so 2.5 s gives 150 frames and 3.0 s gives 180.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
      // Without this repaint the button would stay grey after the first refresh and every later
      // frame would be counted as another one.
      bg_->color = kWhite;
      world_->Frames(1);
      n += bg_->color == kGrey ? 1 : 0;
    }
    return n;
  }

  // Declared before the world, so the folder exists when the world is built on it and is removed
  // only after the world is destroyed.
  ScratchFolder scratch_;
  std::optional<game_test::GameWorld> world_;
  engine::Sprite* bg_ = nullptr;
  engine::GameObject* anim_ = nullptr;
};

TEST_F(FrameworkTest, WithNoVideoReadyEveryVideoButtonTurnsGreyAtOnceAndItsAnimationHides) {
  pinflick::BasePanel* panel = VideoPanel();
  ASSERT_EQ(bg_->color, kWhite);
  panel->Show(false);
  EXPECT_TRUE(panel->gameObject().activeSelf());
  world_->Frames(1);
  EXPECT_EQ(bg_->color, kGrey);
  EXPECT_FALSE(anim_->activeSelf());
}

TEST_F(FrameworkTest, ShowingTwiceKeepsOneRefreshEverySecond) {
  pinflick::BasePanel* panel = VideoPanel();
  panel->Show(false);
  world_->Frames(5);
  panel->Show(false);
  // Refreshes fall due 0, 1, 2 and 3 seconds after the second Show, which makes 4 in 180 frames. A
  // schedule left over from the first Show would run five frames out of step with the new one and
  // push the count higher.
  EXPECT_EQ(RefreshesIn(3.0), 4) << "once at the second Show, then once a second";
}

TEST_F(FrameworkTest, AHiddenPanelIsNotRefreshedAndShowingItAgainRefreshesAtOnce) {
  pinflick::BasePanel* panel = VideoPanel();
  panel->Show(false);
  world_->Frames(2);
  panel->Hide(false);
  EXPECT_FALSE(panel->gameObject().activeSelf());
  // The schedule is looked up by method name, so renaming the refresh method means changing this
  // string too, or the check passes without testing anything.
  EXPECT_FALSE(panel->IsInvoking("UpdateBtnAdsBgByAds"));
  // The 150 frames span two whole one-second periods, so a schedule that survived Hide would be
  // seen here.
  EXPECT_EQ(RefreshesIn(2.5), 0);

  bg_->color = kWhite;
  panel->Show(false);
  world_->Frames(1);
  EXPECT_EQ(bg_->color, kGrey);
}

TEST_F(FrameworkTest, AnEmptyPanelShowsAndHides) {
  auto* panel = Object("Empty", nullptr, false)->AddComponent<pinflick::BasePanel>();
  // Both Show and Hide have to get past the null entry in this list.
  panel->commonTweens.emplace_back(nullptr);  // an entry whose object is gone
  panel->Show(false);
  world_->Frames(2);
  EXPECT_TRUE(panel->gameObject().activeSelf());
  panel->Hide(false);
  EXPECT_FALSE(panel->gameObject().activeSelf());
}

// Entry tweens ------------------------------------------------------------------------------------

enum class Kind { Position, Scale, Alpha };

struct TweenCase {
  const char* name;
  Kind kind;
};

class EntryTweenTest : public FrameworkTest, public testing::WithParamInterface<TweenCase> {};

TEST_P(EntryTweenTest, ASecondShowReplaysFromTheStartExactlyAsTheFirst) {
  engine::GameObject* o = Object("Panel", nullptr, false);
  auto* panel = o->AddComponent<pinflick::BasePanel>();
  engine::GameObject* window = Object("Window", o);
  // Added for all three kinds, although only the alpha tween changes it, so that the snapshot
  // below can read alpha in each case.
  auto* widget = window->AddComponent<engine::Widget>();
  engine::Tween* tween = nullptr;
  switch (GetParam().kind) {
    case Kind::Position: {
      auto* t = window->AddComponent<engine::TweenPosition>();
      t->from = {0.0f, -200.0f, 0.0f};
      t->to = {0.0f, 0.0f, 0.0f};
      tween = t;
      break;
    }
    case Kind::Scale: {
      auto* t = window->AddComponent<engine::TweenScale>();
      t->from = glm::vec3(0.85f);
      t->to = glm::vec3(1.0f);
      tween = t;
      break;
    }
    case Kind::Alpha: {
      auto* t = window->AddComponent<engine::TweenAlpha>();
      t->from = 0.0f;
      t->to = 1.0f;
      tween = t;
      break;
    }
  }
  tween->duration = 0.25f;
  // Switched off so that the tween cannot run by itself; the check after Show then proves that
  // Show enabled it.
  tween->SetEnabled(false);
  panel->commonTweens.emplace_back(tween);

  // One snapshot covers position, scale and alpha, so the same comparisons serve each kind; the
  // two properties a tween doesn't touch simply stay equal.
  auto look = [&] {
    return std::tuple(window->transform().localPosition(), window->transform().localScale(), widget->alpha);
  };
  panel->Show(false);
  // No frame has run since Show, so this records the pose that Show itself leaves, before the
  // tween advances.
  const auto first = look();
  EXPECT_TRUE(tween->enabled());
  // Thirty frames are 0.5 s, twice the tween's 0.25 s duration, so it is surely finished.
  world_->Frames(30);
  EXPECT_TRUE(tween->isFinished());
  EXPECT_NE(look(), first) << "the tween played";

  panel->Hide(false);
  panel->Show(false);
  // Again no frame runs after Show. The finished tween must be rewound and its start value applied
  // within the call, or the window would appear for a moment at its end pose.
  EXPECT_EQ(look(), first);
  EXPECT_TRUE(tween->enabled());
  EXPECT_FALSE(tween->isFinished());
  EXPECT_FLOAT_EQ(tween->elapsed(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EntryTweenTest,
                         testing::Values(TweenCase{"Position", Kind::Position}, TweenCase{"Scale", Kind::Scale},
                                         TweenCase{"Alpha", Kind::Alpha}),
                         [](const testing::TestParamInfo<TweenCase>& p) { return std::string(p.param.name); });

// The fade overlay -------------------------------------------------------------------------------

TEST_F(FrameworkTest, TheFadeOverlayGoesAwayAfterOnePointTwoSecondsEvenWhenItsTweenIsLonger) {
  engine::GameObject* o = Object("Fade", nullptr, false);
  auto* fade = o->AddComponent<engine::TweenAlpha>();
  // Much longer than 1.2 s, so the overlay cannot be going away because its tween finished.
  fade->duration = 3.0f;
  fade->SetEnabled(false);
  auto* overlay = o->AddComponent<pinflick::SwitchPanel>();
  overlay->tweenAlpha = fade;

  overlay->Show(false);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_TRUE(fade->enabled());
  // At 60 frames a second 1.2 s is 72 frames. The checks sit at 71 frames (1.18 s) and 73 frames
  // (1.22 s), leaving one frame of slack on either side for rounding.
  world_->Frames(71);
  EXPECT_TRUE(o->activeSelf()) << "before 1.2 s";
  world_->Frames(2);
  EXPECT_FALSE(o->activeSelf());
}

// The slide in and out ---------------------------------------------------------------------------

class SlideTest : public FrameworkTest {
 protected:
  // The order matters: the tween gets its places and delay first, the slide component is added
  // next and the object is activated last, because the slide takes its own places and delay from
  // the tween.
  SlideTest() {
    object_ = Object("Banner", nullptr, false);
    tween_ = object_->AddComponent<engine::TweenPosition>();
    tween_->from = kIn;
    tween_->to = kOut;
    tween_->delay = 0.5f;
    tween_->duration = 0.2f;
    tween_->SetEnabled(false);
    slide_ = object_->AddComponent<pinflick::MyTweenPostion>();
    object_->SetActive(true);
  }

  static constexpr glm::vec3 kIn{0.0f, 100.0f, 0.0f};
  static constexpr glm::vec3 kOut{0.0f, 900.0f, 0.0f};
  engine::GameObject* object_ = nullptr;
  engine::TweenPosition* tween_ = nullptr;
  pinflick::MyTweenPostion* slide_ = nullptr;
};

TEST_F(SlideTest, ItKeepsTheAuthoredPlacesAndStartsSlidOut) {
  // The test never assigns this field; the component finds the tween on its own object.
  EXPECT_EQ(slide_->tweens.get(), tween_);
  EXPECT_EQ(slide_->posIn, kIn);
  EXPECT_EQ(slide_->posOut, kOut);
  EXPECT_FLOAT_EQ(slide_->startDelay, 0.5f);
  // The tween's authored target is the slid-out place, and the object is put there before any
  // slide is asked for.
  EXPECT_EQ(object_->transform().localPosition(), kOut);
}

struct SlideCase {
  const char* name;
  bool in;
  // A negative value selects the authored delay (-1 gives 0.5 s), while zero is a real delay and
  // starts at once.
  float delay;  // for a slide in
  float expectedDelay;
};

class SlideCaseTest : public SlideTest, public testing::WithParamInterface<SlideCase> {};

TEST_P(SlideCaseTest, Slide) {
  const SlideCase& c = GetParam();
  if (c.in) {
    slide_->ShowAnimIn(c.delay);
  } else {
    slide_->ShowAnimIn(0.0f);
    // Twenty frames are about 0.33 s, longer than the 0.2 s slide, so the slide out begins from a
    // completed slide in.
    world_->Frames(20);
    slide_->ShowAnimOut();
  }
  EXPECT_FLOAT_EQ(tween_->delay, c.expectedDelay);
  // The same tween serves both directions, with its ends swapped: in runs from kOut to kIn, out
  // from kIn to kOut.
  EXPECT_EQ(tween_->from, c.in ? kOut : kIn);
  EXPECT_EQ(tween_->to, c.in ? kIn : kOut);
  EXPECT_TRUE(tween_->enabled());
  // With the authored delay this is (0.5 + 0.2) * 60 = 42 frames, plus 2. The spare frames cover a
  // product that lands just under a whole number and is truncated.
  const int framesToEnd = static_cast<int>((c.expectedDelay + tween_->duration) * 60.0f) + 2;
  world_->Frames(framesToEnd);
  EXPECT_EQ(object_->transform().localPosition(), c.in ? kIn : kOut);
}

INSTANTIATE_TEST_SUITE_P(Slides, SlideCaseTest,
                         testing::Values(SlideCase{"InWithTheAuthoredDelay", true, -1.0f, 0.5f},
                                         SlideCase{"InAtOnce", true, 0.0f, 0.0f},
                                         SlideCase{"InAfterAGivenDelay", true, 1.0f, 1.0f},
                                         SlideCase{"OutAlwaysAtOnce", false, 0.0f, 0.0f}),
                         [](const testing::TestParamInfo<SlideCase>& p) { return std::string(p.param.name); });

TEST_F(SlideTest, TheFinishCallbackReplacesEveryEarlierHandlerAndStaysForLaterSlides) {
  int earlier = 0, callback = 0;
  // Registered straight on the tween before the callback is set, so a count of zero at the end
  // shows that setting the callback cleared it.
  tween_->AddOnFinished([&] { ++earlier; });
  slide_->SetAnimFinishCallback([&] { ++callback; });
  slide_->ShowAnimIn(0.0f);
  world_->Frames(20);
  slide_->ShowAnimOut();
  world_->Frames(20);
  EXPECT_EQ(earlier, 0);
  // One call for each of the two slides, from a single registration: the callback is not used up
  // by the first finish.
  EXPECT_EQ(callback, 2);
}

}  // namespace
