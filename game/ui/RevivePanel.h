// RevivePanel: the offer, once per level, of three more balls for a rewarded video. A watched
// video plays on; Skip or a video that did not end in success ends the level as failed. While no
// video answers, the panel stays as it is, with Skip as the way on.
#pragma once

#include "game/ui/BasePanel.h"

namespace pinflick {

class RevivePanel : public BasePanel {
 public:
  void Show(bool direct) override;
  void Hide(bool direct) override;
  // The offer is closed however the panel went away.
  void OnDisable() override;

  void BtnRevive();
  void BtnSkip();
  // The revive video was watched to its end.
  void ReviveOK();
  // The revive video ended without success.
  void ReviceCancel();
};

void RegisterRevivePanel();

}  // namespace pinflick
