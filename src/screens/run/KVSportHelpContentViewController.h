#pragma once

#include <cstdint>
#include <memory>

#include "screens/run/KVSportHelpHeadView.h"
#include "ui/navigation/ZRContentViewController.h"

// The sport help: the step-frequency help page and the heart-rate page under
// a 100-point head whose tabs alone change the page (no swiping, no bounce).
// Opens on page `type` (0 cadence, 1 heart rate); later appearances keep the
// page the user chose. Main thread only.
class KVSportHelpContentViewController : public ZRContentViewController, public KVSportHelpHeadViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVSportHelpContentViewController, ZRContentViewController)

  KVSportHelpContentViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void kvsportHelpHeadViewDidSelectedIndex(size_t index) override;
  void kvsportHelpHeadViewDidSelectedBack() override;

  uint64_t type = 0;
  std::shared_ptr<KVSportHelpHeadView> headView;

 private:
  bool appeared_ = false;
};
