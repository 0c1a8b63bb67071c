// The screens of the shipped game scene as a player finds them: which way on the end of a level
// offers first after a win and after a loss, and the level map's locked levels, each with its
// number.
#include "game_scene.h"

#include "engine/ui/button.h"
#include "engine/ui/widget.h"
#include "game/ui/Panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using game_test::ScratchFolder;
using playfield_test::GameScene;

struct ShownButton {
  std::string handler;
  float area;  // canvas units
  const engine::GameObject* object;
};

// The buttons shown under `root`, the largest first.
std::vector<ShownButton> ShownButtons(const engine::GameObject& root) {
  std::vector<ShownButton> out;
  for (const engine::Button* b : root.GetComponentsInChildren<engine::Button>(false)) {
    const auto* w = b->gameObject().GetComponent<engine::Widget>();
    out.push_back({b->onClick, w ? w->size.x * w->size.y : 0.0f, &b->gameObject()});
  }
  std::stable_sort(out.begin(), out.end(), [](const ShownButton& a, const ShownButton& b) { return a.area > b.area; });
  return out;
}

bool Below(const engine::GameObject* o, const engine::GameObject& ancestor) {
  for (const engine::Transform* t = &o->transform(); t; t = t->parent()) {
    if (&t->gameObject() == &ancestor) return true;
  }
  return false;
}

const ShownButton* Find(const std::vector<ShownButton>& buttons, const std::string& handler) {
  for (const auto& b : buttons) {
    if (b.handler == handler) return &b;
  }
  return nullptr;
}

struct OutcomeCase {
  const char* name;
  bool won;
  const char* main;   // the handler of the largest way on (the double-coins video aside)
  const char* small;  // the way on that is a small round button
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class EndButtonsTest : public testing::TestWithParam<OutcomeCase> {
 protected:
  ScratchFolder scratch_;
};

TEST_P(EndButtonsTest, TheWayOnWantedMostIsTheMainButton) {
  const OutcomeCase& c = GetParam();
  GameScene g(scratch_.Path(), 1);
  g.Start();
  if (c.won) {
    g.gm().EndLevelWon();
  } else {
    g.gm().EndLevelLost();
  }
  g.Frames(30);
  pinflick::EndPanel& end = *g.gm().endPanel;
  std::vector<ShownButton> buttons = ShownButtons(end.gameObject());
  std::erase_if(buttons, [](const ShownButton& b) { return b.handler == "ButtonAds"; });
  ASSERT_GE(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].handler, c.main);
  EXPECT_GT(buttons[0].area, 2.0f * buttons[1].area) << "one main button, the others small";
  for (const char* handler : {"ButtonRepeatGame", "ButtonNextGame", "ButtonHome"}) {
    EXPECT_NE(Find(buttons, handler), nullptr) << handler << " is not shown";
  }
  const ShownButton* small = Find(buttons, c.small);
  ASSERT_NE(small, nullptr);
  EXPECT_LT(small->area, buttons[0].area);
  if (!c.won) {
    // Level 2 is still locked: the small next button shows its locked look.
    ASSERT_TRUE(end.smallNextLock);
    EXPECT_TRUE(Below(Find(buttons, "ButtonNextGame")->object, *end.smallNextLock));
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EndButtonsTest,
                         testing::Values(OutcomeCase{"Won", true, "ButtonNextGame", "ButtonRepeatGame"},
                                         OutcomeCase{"Lost", false, "ButtonRepeatGame", "ButtonNextGame"}),
                         [](const testing::TestParamInfo<OutcomeCase>& p) { return std::string(p.param.name); });

// The texts of the labels shown under `root`.
std::vector<std::string> ShownTexts(const engine::GameObject& root) {
  std::vector<std::string> out;
  for (const engine::Label* l : root.GetComponentsInChildren<engine::Label>(false)) out.push_back(l->text);
  return out;
}

TEST(LevelMapTest, EveryLevelShowsItsNumberLockedOrNot) {
  ScratchFolder scratch;
  GameScene g(scratch.Path(), 1);
  g.gm().levelPanel->Show(false);
  g.Frames(2);
  const auto& items = g.gm().levelPanel->levelItems;
  ASSERT_EQ(items.size(), 91u);
  for (size_t i = 0; i < items.size(); ++i) {
    ASSERT_TRUE(items[i]);
    const std::vector<std::string> texts = ShownTexts(items[i]->gameObject());
    const std::string number = std::to_string(i + 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), number), texts.end()) << "level " << number << " shows no number";
    EXPECT_EQ(items[i]->lockAnchor->activeSelf(), i > 0) << "level " << number;
  }
}

}  // namespace
