#pragma once

#include <memory>

#include "base/Json.h"
#include "screens/dayweek/detail/CurveCard.h"

class KVDayDetailBaseConsumePopView;
class KVDayDetailConsumeModel;
class KVDayDetailStepModel;
namespace platform::ui {
class Button;
class LayoutConstraint;
}  // namespace platform::ui

// The step card of a day page: the title ("day_detail_steps_title", or
// "reachStepGoal" with the goal badge when the goal was reached), the day's
// steps ("%.f", condensed demi-bold 45) with "(unit)", the sentence of users
// beaten (65 until a model comes), the hourly curve over two grids and, when
// the model asks for it and its suggestion has a title and a text, a tip card
// ("dailydetail_walk_icon", title "2D62F5") tipsViewHeight high under the
// card's 338 points. Interface file "KVDayDetailStepCell": the data card
// (reuse identifier "KVDayDetailStepCell") and the empty variant (no reuse
// identifier, only emptyLabel). Giving the card a model first removes the
// chart and the tip card of the day it showed before, so a reused card
// never shows another day's. Main thread.
class KVDayDetailStepCell : public screens::dayweek::cards::CurveCard {
 public:
  // The class chain runs on through TableViewCell: the card base adds no class name.
  UI_VIEW_CLASS(KVDayDetailStepCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVDayDetailStepCell";
  static constexpr double kCardHeight = 338;
  using CurveCard::CurveCard;

  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void setStepModel(std::shared_ptr<const KVDayDetailStepModel> model);
  void setStepsArray(const base::json& stepsArray);
  void addStepsTipsView();
  void updateConstraints() {}

  std::shared_ptr<platform::ui::Label> headerStepTitleLabel, headerStepSubleLabel, headerStepNumberLabel,
      headerExceedPercentLabel;
  std::shared_ptr<KVDayDetailLineView> contentLineView;
  std::shared_ptr<const KVDayDetailStepModel> stepModel;

 protected:
  void layoutSubviews() override;

 private:
  void setupColors();
  void setupTextFont();
  void setupLocalization();
};

// The calorie card: the twin of the step card with the day's total kcal
// ("day_detail_consume", or "day_detail_reach_burn_goal" with the badge),
// basal and active kcal ("%.f", condensed demi-bold 24) split by a 0.5-pt
// line, the calorie curve, a tip card ("dailydetail_expend_icon", title
// "F86D39") under its 408 points, and a button over the basal figure that
// shows the basal-energy explanation over the key window (made once, when
// the card loads). Interface file "KVDayDetailCousumeCell".
class KVDayDetailCousumeCell : public screens::dayweek::cards::CurveCard {
 public:
  UI_VIEW_CLASS(KVDayDetailCousumeCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVDayDetailCousumeCell";
  static constexpr double kCardHeight = 408;
  using CurveCard::CurveCard;

  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void setConsumeModel(std::shared_ptr<const KVDayDetailConsumeModel> model);
  void setConsumeArray(const base::json& consumeArray);
  void addConsumeTipsView();
  void updateConstraints() { setupConstraints(); }
  void setupConstraints();
  void baseConsumeButtonClicked();
  void setupBBE();

  std::shared_ptr<platform::ui::View> consumeViewContainer, sepratorView;
  std::shared_ptr<platform::ui::Label> headerConsumeLabel, headerKcalLabel, headerConsumeNumberLabel,
      headerConsumeExceedPercentLabel, baseConsumeTitleLabel, baseConsumeContentLabel, baseConsumeKcalLabel,
      activeConsumeTitleLabel, activeConsumeContentLabel, activeConsumeKcalLabel;
  std::shared_ptr<platform::ui::Button> baseConsumeButton;
  std::shared_ptr<platform::ui::LayoutConstraint> sepratorLineWidth;
  std::shared_ptr<const KVDayDetailConsumeModel> consumeModel;
  std::shared_ptr<KVDayDetailBaseConsumePopView> popView;

 protected:
  void layoutSubviews() override;

 private:
  void setupColors();
  void setupTextFont();
  void setupLocalization();
};
