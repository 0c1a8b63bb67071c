// PagedGridPanel: a panel whose items stand on pages of a grid, one page in view. The level map
// and the ball shop are both one; they differ only in their items and in how many pages a number
// of items takes.
//
// Layout, in local units of `scrollAnchor`: page c is an object "Panel_c" at (c × charGap, 0);
// on it, the k-th item of the page sits in column k mod rowItemCount and row k / rowItemCount,
// at initItemPos + (column × itemGapPos.x, -row × itemGapPos.y). One dot per page under
// `dotAnchor`, 40 apart and centred. Showing page c puts scrollAnchor at (-c × charGap, 0).
//
// The swipe cycle, three routines that each start the next, one step a frame:
//   WaitInput       waits for a press that does not begin on the press area;
//   SelectDirection as soon as the pointer is more than 40 px left (right) of where the press
//                   began, selects the next (previous) page, clamped at the ends; a release
//                   without that keeps the page;
//   MoveToPoint     eases scrollAnchor to the selected page (factor 10 × frame time) until it is
//                   within 3 units, snaps it there, moves the dots, and waits again.
// Pointer positions are screen pixels. Hiding the panel stops the cycle; Show starts it afresh.
#pragma once

#include "game/ui/BasePanel.h"

#include "engine/data/codecs.h"
#include "engine/ui/button.h"

#include <glm/glm.hpp>

#include <vector>

namespace pinflick {

class PagedGridPanel : public BasePanel {
 public:
  static constexpr float kSwipePixels = 40.0f;
  static constexpr float kSnapDistance = 3.0f;
  static constexpr float kEaseRate = 10.0f;  // per second
  static constexpr float kDotGap = 40.0f;

  // Set in the scene.
  engine::Ref<engine::GameObject> scrollAnchor;
  engine::Ref<engine::GameObject> dotAnchor;
  engine::TemplateRef dotItem;  // a ScrollDot
  engine::Ref<engine::PressArea> pressArea;
  // Tuning, may be overridden in the scene.
  int pageItemCount = 16;
  int rowItemCount = 4;
  glm::vec2 initItemPos{-270.0f, 300.0f};
  glm::vec2 itemGapPos{180.0f, 200.0f};
  float charGap = 900.0f;
  // Built by InitUI, one entry a page.
  std::vector<engine::Ref<engine::ScrollDot>> scrollDots;
  std::vector<engine::Ref<engine::GameObject>> listItems;
  std::vector<glm::vec3> points;
  // The swipe cycle.
  bool waitInput = true;
  int indexSelect = 0;
  glm::vec3 getMousePos{0.0f};

  // Builds the pages, their items and the dots.
  void InitUI();
  // The dot of the selected page shows its tag; the others hide it.
  void ChangeUIState();

  engine::Routine WaitInput();
  engine::Routine SelectDirection();
  engine::Routine MoveToPoint();

 protected:
  virtual int ItemCount() const = 0;
  virtual int PageCountFor(int items) const = 0;
  // Forgets the items of an earlier build.
  virtual void ClearItems() = 0;
  // Makes catalogue item `index` under `page`, named and initialised, and keeps it; returns its
  // object, or null when there is nothing to place.
  virtual engine::GameObject* CreateItem(int index, engine::Transform& page) = 0;

  // Puts scrollAnchor on the selected page at once.
  void ShowSelectedPage();
  // (Re)starts the swipe cycle from WaitInput.
  void StartSwipeCycle();

 private:
  void BuildPage(int page, int items, float firstDotX);
  bool PressAreaHeld() const { return pressArea && pressArea->isPressing; }
  // Starts the next routine of the cycle `cycle`, unless a newer cycle has begun.
  void Continue(int cycle, engine::Routine (PagedGridPanel::*next)(int));
  engine::Routine WaitInputOf(int cycle);
  engine::Routine SelectDirectionOf(int cycle);
  engine::Routine MoveToPointOf(int cycle);

  int cycle_ = 0;  // bumped by StartSwipeCycle; a routine of an older cycle ends at its next step
};

void RegisterPagedGridPanel();

}  // namespace pinflick
