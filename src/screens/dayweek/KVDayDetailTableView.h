#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "foundation/KVSuggestionLogicModel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class KVDayDetailConsumeModel;
class KVDayDetailSleepModel;
class KVDayDetailStepModel;
class KVDayModel;

// The card list of a day page: one section of three rows, the calorie card
// (0), the step card (1) and the sleep card (2), each in its data variant
// when its model has hourly entries (stages for sleep), else its empty
// variant. Heights: 330 / 408 / 408 + h for the calorie card (empty, data,
// data with a tip), 330 / 338 / 338 + h for steps, 292 / 410 / 420 + h for
// sleep, h being the tip's height from the text measurer. A drag or a glide
// that ends remembers the card in view as preDisplayType and at once in the
// standard preferences under kDisplayTypeKey. Main thread.
class KVDayDetailTableView : public platform::ui::View,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
 public:
  UI_VIEW_CLASS(KVDayDetailTableView, View)
  static constexpr const char* kDisplayTypeKey = "DayDetailPreDisPlayType";

  static std::shared_ptr<KVDayDetailTableView> initWithFrame(const platform::ui::Rect& frame);
  void initialize(const platform::ui::Rect& frame);

  // Takes the three card models from dayModel, computes the empty flags,
  // reloads and scrolls to preDisplayType.
  void setupDayDetailData();
  void configDayDetailModels();
  // Row t at the top, without animation (anything but 0 to 2: row 0).
  void showContentWithDisplayType(int64_t type);
  // The tip card's height for a suggestion: 0 without a title, else the
  // title's height (STHeitiSC-Medium 16 in W - 98) + 30 + 14 + the text's
  // (system 13, line spacing 5, in W - 64) + 24, W the screen's width.
  static double configSuggestionViewHeight(const std::optional<KVDayDetailSuggestion>& suggestion);
  // Which card is in view once a drag or a glide ends (see the class comment).
  void configCurrentDisplayType(platform::ui::TableView& tableView);
  // The height of a row for the models now held.
  double heightOfRow(size_t row) const;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;

  std::shared_ptr<platform::ui::TableView> detailTableView;
  std::shared_ptr<const KVDayModel> dayModel;
  std::shared_ptr<const KVDayDetailConsumeModel> consumeModel;
  std::shared_ptr<const KVDayDetailStepModel> stepModel;
  std::shared_ptr<const KVDayDetailSleepModel> sleepModel;
  bool noConsumeData = true, noStepData = true, noSleepData = true;
  int64_t preDisplayType = 0;

 private:
  std::optional<KVDayDetailSuggestion> suggestionOfRow(size_t row) const;
};
