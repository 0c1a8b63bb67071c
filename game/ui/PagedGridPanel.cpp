/*
 * Builds the pages of a grid and turns them by swipe. InitUI fills listItems, points and
 * scrollDots in step, one entry a page. The swipe routines share getMousePos, indexSelect and
 * waitInput: the first records where a press began, the second chooses the page, the third moves
 * scrollAnchor there. Each carries the number of its cycle and ends once StartSwipeCycle has begun
 * another, so an old cycle cannot pull the anchor against a new one.
 */
#include "game/ui/PagedGridPanel.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/input/input.h"

#include <algorithm>
#include <string>

namespace pinflick {

namespace {

engine::Input* Pointer() { return engine::Input::Exists() ? &engine::Input::Get() : nullptr; }

}  // namespace

void PagedGridPanel::InitUI() {
  listItems.clear();
  points.clear();
  scrollDots.clear();
  ClearItems();
  if (!scrollAnchor) return;
  const int items = ItemCount();
  const int pages = PageCountFor(items);
  // The dots are centred on 0: 3 pages start at -40 (-40, 0, 40), 4 pages at -80 + 20 = -60 (-60,
  // -20, 20, 60).
  const float firstDotX = -kDotGap * static_cast<float>(pages / 2) + (pages % 2 == 0 ? kDotGap / 2.0f : 0.0f);
  for (int c = 0; c < pages; ++c) BuildPage(c, items, firstDotX);
  scrollAnchor->transform().SetLocalPosition(glm::vec3(0.0f));
}

void PagedGridPanel::BuildPage(int c, int items, float firstDotX) {
  engine::GameObject* page = scene().CreateObject("Panel_" + std::to_string(c), &scrollAnchor->transform());
  page->transform().SetLocalPosition(glm::vec3(static_cast<float>(c) * charGap, 0.0f, 0.0f));
  const int first = c * pageItemCount;
  // The last page may be short: with 20 items and 16 a page, page 1 runs from 16 up to, not
  // including, 20.
  const int end = std::min(first + pageItemCount, items);
  for (int i = first; i < end; ++i) {
    engine::GameObject* item = CreateItem(i, page->transform());
    // The cell of a missing item stays empty, since k comes from the index and not from the items
    // placed.
    if (!item) continue;
    const int k = i - first;
    item->transform().SetLocalScale(glm::vec3(1.0f));
    // With the default layout k = 5 is column 1, row 1: x = -270 + 180 = -90, y = 300 - 200 = 100.
    item->transform().SetLocalPosition(glm::vec3(initItemPos.x + itemGapPos.x * static_cast<float>(k % rowItemCount),
                                                 initItemPos.y - itemGapPos.y * static_cast<float>(k / rowItemCount),
                                                 0.0f));
  }
  listItems.emplace_back(page);
  points.emplace_back(-static_cast<float>(c) * charGap, 0.0f, 0.0f);
  engine::ScrollDot* dot = nullptr;
  if (dotItem && dotAnchor) {
    if (engine::GameObject* o = dotItem->Instantiate(&dotAnchor->transform())) {
      o->transform().SetLocalPosition(glm::vec3(firstDotX + kDotGap * static_cast<float>(c), 0.0f, 0.0f));
      o->transform().SetLocalScale(glm::vec3(1.0f));
      dot = o->GetComponent<engine::ScrollDot>();
    }
  }
  // Added even when null, so that a dot's index is still its page's.
  scrollDots.emplace_back(dot);
}

void PagedGridPanel::ChangeUIState() {
  for (size_t i = 0; i < scrollDots.size(); ++i) {
    if (scrollDots[i]) scrollDots[i]->ShowDotTag(static_cast<int>(i) == indexSelect);
  }
}

void PagedGridPanel::ShowSelectedPage() {
  if (!scrollAnchor || points.empty()) return;
  indexSelect = std::clamp(indexSelect, 0, static_cast<int>(points.size()) - 1);
  scrollAnchor->transform().SetLocalPosition(points[indexSelect]);
}

void PagedGridPanel::StartSwipeCycle() {
  ++cycle_;
  StartRoutine(WaitInputOf(cycle_));
}

void PagedGridPanel::Continue(int cycle, engine::Routine (PagedGridPanel::*next)(int)) {
  if (cycle == cycle_) StartRoutine((this->*next)(cycle));
}

engine::Routine PagedGridPanel::WaitInput() { return WaitInputOf(cycle_); }
engine::Routine PagedGridPanel::SelectDirection() { return SelectDirectionOf(cycle_); }
engine::Routine PagedGridPanel::MoveToPoint() { return MoveToPointOf(cycle_); }

engine::Routine PagedGridPanel::WaitInputOf(int cycle) {
  for (;;) {
    if (cycle != cycle_) co_return;
    // Still false when a cycle was cut short during a move: this routine and the next then pass
    // straight through, and MoveToPoint finishes the move and sets it again.
    if (!waitInput) break;
    bool pressSeen = false;
    engine::Input* input = Pointer();
    if (input && !PressAreaHeld() && input->GetPointerDown()) {
      getMousePos = input->pointerPosition();
      pressSeen = true;
    }
    co_await engine::NextFrame();
    if (pressSeen) break;
  }
  Continue(cycle, &PagedGridPanel::SelectDirectionOf);
}

engine::Routine PagedGridPanel::SelectDirectionOf(int cycle) {
  for (;;) {
    if (cycle != cycle_) co_return;
    if (!waitInput) break;
    bool decided = false;
    if (engine::Input* input = Pointer(); input && !PressAreaHeld()) {
      const float dx = input->pointerPosition().x - getMousePos.x;
      const int lastPage = std::max(static_cast<int>(listItems.size()) - 1, 0);
      // A pointer moved from x = 300 to 255 gives -45 and the next page; exactly 40 either way is
      // no swipe yet.
      if (dx < -kSwipePixels) {
        indexSelect = std::min(indexSelect + 1, lastPage);
        decided = true;
      } else if (dx > kSwipePixels) {
        indexSelect = std::max(indexSelect - 1, 0);
        decided = true;
      }
      // A release without a swipe keeps the page (a tap, a short drag). A press that came and
      // went within one frame has no release left to see, so a pointer no longer held counts.
      if (input->GetPointerUp() || !input->GetPointer()) decided = true;
    }
    // Cleared before the wait, so a cycle restarted in this gap goes on to the move instead of
    // waiting for a press.
    if (decided) waitInput = false;
    co_await engine::NextFrame();
    if (decided) break;
  }
  Continue(cycle, &PagedGridPanel::MoveToPointOf);
}

engine::Routine PagedGridPanel::MoveToPointOf(int cycle) {
  for (;;) {
    if (cycle != cycle_) co_return;
    if (!scrollAnchor || points.empty()) break;
    engine::Transform& anchor = scrollAnchor->transform();
    const glm::vec3 target = points[std::clamp(indexSelect, 0, static_cast<int>(points.size()) - 1)];
    // Easing closes only a share of the gap each frame, so without the snap the page would creep
    // towards its place.
    if (glm::distance(anchor.localPosition(), target) <= kSnapDistance) {
      anchor.SetLocalPosition(target);
      break;
    }
    // At 60 frames a second t is 1/6, so a gap of 900 shrinks by 150 in the first frame; the cap
    // at 1 keeps a frame longer than 0.1 s from overshooting.
    const float t = std::min(kEaseRate * engine::Engine::time().deltaTime, 1.0f);
    anchor.SetLocalPosition(glm::mix(anchor.localPosition(), target, t));
    co_await engine::NextFrame();
  }
  ChangeUIState();
  waitInput = true;
  Continue(cycle, &PagedGridPanel::WaitInputOf);
}

void RegisterPagedGridPanel() {
  engine::TypeRegistry::Get()
      .Register<PagedGridPanel>("PagedGridPanel")
      .Base<BasePanel>()
      .Field("scrollAnchor", &PagedGridPanel::scrollAnchor)
      .Field("dotAnchor", &PagedGridPanel::dotAnchor)
      .Field("dotItem", &PagedGridPanel::dotItem)
      .Field("pressArea", &PagedGridPanel::pressArea)
      .Field("pageItemCount", &PagedGridPanel::pageItemCount)
      .Field("rowItemCount", &PagedGridPanel::rowItemCount)
      .Field("initItemPos", &PagedGridPanel::initItemPos)
      .Field("itemGapPos", &PagedGridPanel::itemGapPos)
      .Field("charGap", &PagedGridPanel::charGap);
}

}  // namespace pinflick
