#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/weight/KVWeightTableViewCell.h"

class KVScaleTipPopView;

// The member card: a one-row table whose cell shows the member's model,
// rebuilt from the local tables at each display. The row is 450 points plus
// the advice card's height (title "STHeitiSC-Medium" 16 in the screen width
// less 98, text system 13 with line spacing 5 in the width less 64, plus 68;
// 0 without advice). A tapped index records its usage event and opens the
// body-index pop-up on the key window. Main thread.
class KVWeightTableView : public platform::ui::View,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public KVWeightTableViewCellDelegate {
 public:
  UI_VIEW_CLASS(KVWeightTableView, View)
  static constexpr const char* kBackgroundHex = "FAFAFA";

  using View::View;
  static std::shared_ptr<KVWeightTableView> initWithFrame(const platform::ui::Rect& frame);
  void initialize(const platform::ui::Rect& frame);

  void configWeightDataWithMemberId(const std::string& memberId);
  static double configSuggestionViewHeight(const KVWeightModel& model);

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) override;
  void tableViewWillDisplayCellForRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                                 const platform::ui::IndexPath& indexPath) override;

  void selectedItemAtIndex(long index) override;

  std::shared_ptr<platform::ui::TableView> weightTableView;
  std::optional<KVWeightModel> weightModel;
  std::string memberId;
  // The pop-up the last tap opened.
  std::weak_ptr<KVScaleTipPopView> lastPopView;
};
