#include "screens/dayweek/KVDayDetailStepCell.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVDayDetailTipsView.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/dayweek/detail/DayCardParts.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Label;
using platform::ui::View;
namespace parts = screens::dayweek::cards;

constexpr const char* kStepTipIcon = "dailydetail_walk_icon";
constexpr const char* kConsumeTipIcon = "dailydetail_expend_icon";
constexpr const char* kStepTipColor = "2D62F5";
constexpr const char* kConsumeTipColor = "F86D39";
constexpr double kTipFrameWidth = 200;
constexpr double kFigureRowTop = 126;
constexpr double kFigureRowHeight = 70;
constexpr double kStepCurveTop = 130;
constexpr double kConsumeCurveTop = 200;

std::string stepCellText(const char* key) { return base::localized(key, "Localizable"); }

}  // namespace

// --- step card

std::shared_ptr<View> KVDayDetailStepCell::buildLayout() {
  auto holder = View::create();
  auto card = TableViewCell::make<KVDayDetailStepCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  card->setFrame({{0, 0}, {screens::dayweek::screenWidth(), kCardHeight}});
  parts::Header header = parts::buildHeader(*card->contentView(), "headerStepTitleLabel", "headerStepSubleLabel",
                                            "headerStepNumberLabel", "headerExceedPercentLabel");
  card->headerViewContainer = header.container;
  card->headerStepTitleLabel = header.title;
  card->headerStepSubleLabel = header.unit;
  card->headerStepNumberLabel = header.number;
  card->headerExceedPercentLabel = header.sentence;
  card->achieveGoalImageView = header.badge;
  card->lineView = parts::addGrid(*card->contentView(), "lineView");
  card->contentLineView = parts::addGrid(*card->contentView(), "contentLineView");
  card->curveGraphView = parts::addCurve(*card->contentView());
  parts::addAxis(*card->contentView());
  card->tipsViewContainer = parts::addTipsContainer(*card->contentView());
  card->awakeFromNib();
  holder->addSubview(card);

  auto empty = TableViewCell::make<KVDayDetailStepCell>(platform::ui::TableViewCellStyle::plain, "");
  empty->emptyLabel = parts::addEmptyLabel(*empty);
  empty->awakeFromNib();
  holder->addSubview(empty);
  return holder;
}

void KVDayDetailStepCell::awakeFromNib() {
  setupColors();
  setupTextFont();
  setupLocalization();
}

void KVDayDetailStepCell::setupColors() {
  setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  contentView()->setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  for (const auto& label :
       {headerStepTitleLabel, headerStepSubleLabel, headerStepNumberLabel, headerExceedPercentLabel}) {
    if (label) label->setTextColor(KVAppColor::kvDarkTextColor());
  }
  if (emptyLabel) emptyLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
  if (lineView) lineView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.03));
  if (contentLineView) contentLineView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("2D62F5", 0.12));
}

void KVDayDetailStepCell::setupTextFont() {
  if (headerStepNumberLabel) headerStepNumberLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
}

void KVDayDetailStepCell::setupLocalization() {
  if (headerStepSubleLabel)
    headerStepSubleLabel->setText(base::stringWithFormat("(%@)", stepCellText("day_detail_step_title")));
  if (headerStepTitleLabel) headerStepTitleLabel->setText(stepCellText("day_detail_steps_title"));
  if (headerExceedPercentLabel) {
    headerExceedPercentLabel->setText(base::stringWithFormat(stepCellText("day_detail_steps_exceed_percent"), 65));
  }
  if (emptyLabel) emptyLabel->setText(stepCellText("day_detail_steps_empty"));
}

void KVDayDetailStepCell::setStepModel(std::shared_ptr<const KVDayDetailStepModel> model) {
  if (!model || !headerStepNumberLabel) return;
  stepModel = std::move(model);
  setStepsArray(stepModel->stepsArray);
  headerStepNumberLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(stepModel->totalSteps)));
  headerExceedPercentLabel->setHidden(false);
  headerExceedPercentLabel->setAttributedText(
      KVDayDetailHelper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(
          stepCellText("day_detail_steps_exceed_percent_left"), stepModel->exceedPercent(),
          stepCellText("day_detail_steps_exceed_percent_right")));
  addStepsTipsView();
  parts::showGoal(*headerStepTitleLabel, *achieveGoalImageView, stepModel->achieveGoal(), stepCellText("reachStepGoal"),
                  stepCellText("day_detail_steps_title"));
  setNeedsLayout();
}

void KVDayDetailStepCell::setStepsArray(const base::json& stepsArray) {
  if (!stepsArray.is_array() || !curveGraphView) return;
  curveGraphView = parts::drawCurve(curveGraphView, stepsArray, false);
}

void KVDayDetailStepCell::addStepsTipsView() {
  tipsView = parts::replaceTip(*tipsViewContainer, tipsView,
                               stepModel && stepModel->showSuggestion() ? stepModel->suggestion() : std::nullopt,
                               kStepTipIcon, kStepTipColor, kTipFrameWidth, tipsViewHeight);
}

void KVDayDetailStepCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = bounds().size.width;
  if (emptyLabel) emptyLabel->setFrame(contentView()->bounds());
  if (!headerViewContainer) return;
  parts::layoutHeader(width, *headerViewContainer, *headerStepTitleLabel, *headerStepNumberLabel, *headerStepSubleLabel,
                      *headerExceedPercentLabel, *achieveGoalImageView);
  parts::layoutCurve(width, kStepCurveTop, *curveGraphView, *lineView);
  // The second grid halves the spaces of the first.
  contentLineView->setFrame({{0, lineView->frame().minY() + lineView->frame().size.height / 6},
                             {width, lineView->frame().size.height * 2 / 3}});
  parts::layoutTips(width, kCardHeight, *tipsViewContainer, tipsViewHeight);
}

// --- calorie card

std::shared_ptr<View> KVDayDetailCousumeCell::buildLayout() {
  auto holder = View::create();
  auto card = TableViewCell::make<KVDayDetailCousumeCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  card->setFrame({{0, 0}, {screens::dayweek::screenWidth(), kCardHeight}});
  parts::Header header = parts::buildHeader(*card->contentView(), "headerConsumeLabel", "headerKcalLabel",
                                            "headerConsumeNumberLabel", "headerConsumeExceedPercentLabel");
  card->headerViewContainer = header.container;
  card->headerConsumeLabel = header.title;
  card->headerKcalLabel = header.unit;
  card->headerConsumeNumberLabel = header.number;
  card->headerConsumeExceedPercentLabel = header.sentence;
  card->achieveGoalImageView = header.badge;

  card->consumeViewContainer = screens::dayweek::makeView("consumeViewContainer");
  card->contentView()->addSubview(card->consumeViewContainer);
  const auto figure = [&](const char* id, double size) {
    auto label = screens::dayweek::makeLabel(id, KVAppFonts::systemFontOfSize(size), KVAppColor::kvDarkTextColor());
    card->consumeViewContainer->addSubview(label);
    return label;
  };
  card->baseConsumeTitleLabel = figure("baseConsumeTitleLabel", 13);
  card->baseConsumeContentLabel = figure("baseConsumeContentLabel", 24);
  card->baseConsumeKcalLabel = figure("baseConsumeKcalLabel", 12);
  card->activeConsumeTitleLabel = figure("activeConsumeTitleLabel", 13);
  card->activeConsumeContentLabel = figure("activeConsumeContentLabel", 24);
  card->activeConsumeKcalLabel = figure("activeConsumeKcalLabel", 12);
  card->baseConsumeButton = platform::ui::Button::create();
  card->baseConsumeButton->setAccessibilityIdentifier("baseConsumeButton");
  card->baseConsumeButton->setImage(platform::graphics::ImageCatalog::shared().named(
                                        "dailydetail_explain_icon", platform::ui::Screen::main().scale()),
                                    platform::ui::ControlState::normal);
  card->consumeViewContainer->addSubview(card->baseConsumeButton);
  card->sepratorView = screens::dayweek::makeView("sepratorView");
  card->consumeViewContainer->addSubview(card->sepratorView);
  card->sepratorLineWidth =
      platform::ui::LayoutConstraint::fixed(card->sepratorView, platform::ui::LayoutConstraint::Attribute::width, 1);
  card->sepratorLineWidth->identifier = "sepratorLineWidth";
  card->consumeViewContainer->addConstraint(card->sepratorLineWidth);

  card->lineView = parts::addGrid(*card->contentView(), "lineView");
  card->curveGraphView = parts::addCurve(*card->contentView());
  parts::addAxis(*card->contentView());
  card->tipsViewContainer = parts::addTipsContainer(*card->contentView());
  card->awakeFromNib();
  holder->addSubview(card);

  auto empty = TableViewCell::make<KVDayDetailCousumeCell>(platform::ui::TableViewCellStyle::plain, "");
  empty->emptyLabel = parts::addEmptyLabel(*empty);
  empty->awakeFromNib();
  holder->addSubview(empty);
  return holder;
}

void KVDayDetailCousumeCell::awakeFromNib() {
  setupBBE();
  setupColors();
  setupTextFont();
  setupLocalization();
  if (baseConsumeButton) {
    std::weak_ptr<KVDayDetailCousumeCell> weak = weakSelfAs<KVDayDetailCousumeCell>();
    baseConsumeButton->addAction([weak] {
      if (auto self = weak.lock()) self->baseConsumeButtonClicked();
    });
  }
  updateConstraints();
}

void KVDayDetailCousumeCell::setupBBE() {
  auto window = platform::ui::Window::keyWindow();
  popView =
      KVDayDetailBaseConsumePopView::initWithFrame(window ? window->bounds() : platform::ui::Screen::main().bounds());
}

void KVDayDetailCousumeCell::setupColors() {
  setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  contentView()->setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  for (const auto& label : {headerConsumeLabel, headerKcalLabel, headerConsumeNumberLabel,
                            headerConsumeExceedPercentLabel, baseConsumeContentLabel, activeConsumeContentLabel}) {
    if (label) label->setTextColor(KVAppColor::kvDarkTextColor());
  }
  for (const auto& label :
       {baseConsumeTitleLabel, baseConsumeKcalLabel, activeConsumeTitleLabel, activeConsumeKcalLabel, emptyLabel}) {
    if (label) label->setTextColor(KVAppColor::kvLightGrayTextColor());
  }
  if (sepratorView) sepratorView->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.12));
  if (lineView) lineView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.03));
}

void KVDayDetailCousumeCell::setupTextFont() {
  if (headerConsumeNumberLabel) headerConsumeNumberLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
  for (const auto& label : {baseConsumeContentLabel, activeConsumeContentLabel}) {
    if (label) label->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
  }
}

void KVDayDetailCousumeCell::setupLocalization() {
  const std::string kcal = stepCellText("day_detail_consume_kcal");
  if (headerKcalLabel) headerKcalLabel->setText(base::stringWithFormat("(%@)", kcal));
  if (headerConsumeLabel) headerConsumeLabel->setText(stepCellText("day_detail_consume"));
  if (headerConsumeExceedPercentLabel) {
    headerConsumeExceedPercentLabel->setText(
        base::stringWithFormat(stepCellText("day_detail_consume_exceed_percent"), 65));
  }
  if (baseConsumeTitleLabel) baseConsumeTitleLabel->setText(stepCellText("day_detail_consume_base"));
  if (baseConsumeKcalLabel) baseConsumeKcalLabel->setText(kcal);
  if (activeConsumeTitleLabel) activeConsumeTitleLabel->setText(stepCellText("day_detail_consume_active"));
  if (activeConsumeKcalLabel) activeConsumeKcalLabel->setText(kcal);
  if (emptyLabel) emptyLabel->setText(stepCellText("day_detail_consume_empty"));
}

void KVDayDetailCousumeCell::setupConstraints() {
  if (sepratorLineWidth) sepratorLineWidth->setConstant(0.5);
}

void KVDayDetailCousumeCell::setConsumeModel(std::shared_ptr<const KVDayDetailConsumeModel> model) {
  if (!model || !headerConsumeNumberLabel) return;
  consumeModel = std::move(model);
  setConsumeArray(consumeModel->consumeArray);
  headerConsumeNumberLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(consumeModel->totalConsume)));
  baseConsumeContentLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(consumeModel->baseConsume)));
  activeConsumeContentLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(consumeModel->activeConsume)));
  headerConsumeExceedPercentLabel->setHidden(false);
  headerConsumeExceedPercentLabel->setAttributedText(
      KVDayDetailHelper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(
          stepCellText("day_detail_consume_exceed_percent_left"), consumeModel->exceedPercent(),
          stepCellText("day_detail_consume_exceed_percent_right")));
  addConsumeTipsView();
  parts::showGoal(*headerConsumeLabel, *achieveGoalImageView, consumeModel->achieveGoal(),
                  stepCellText("day_detail_reach_burn_goal"), stepCellText("day_detail_consume"));
  setNeedsLayout();
}

void KVDayDetailCousumeCell::setConsumeArray(const base::json& consumeArray) {
  if (!consumeArray.is_array() || !curveGraphView) return;
  curveGraphView = parts::drawCurve(curveGraphView, consumeArray, true);
}

void KVDayDetailCousumeCell::addConsumeTipsView() {
  tipsView =
      parts::replaceTip(*tipsViewContainer, tipsView,
                        consumeModel && consumeModel->showSuggestion() ? consumeModel->suggestion() : std::nullopt,
                        kConsumeTipIcon, kConsumeTipColor, kTipFrameWidth, tipsViewHeight);
}

void KVDayDetailCousumeCell::baseConsumeButtonClicked() {
  if (popView) popView->show();
}

void KVDayDetailCousumeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = bounds().size.width;
  if (emptyLabel) emptyLabel->setFrame(contentView()->bounds());
  if (!headerViewContainer) return;
  parts::layoutHeader(width, *headerViewContainer, *headerConsumeLabel, *headerConsumeNumberLabel, *headerKcalLabel,
                      *headerConsumeExceedPercentLabel, *achieveGoalImageView);
  consumeViewContainer->setFrame({{0, kFigureRowTop}, {width, kFigureRowHeight}});
  consumeViewContainer->layoutIfNeeded();
  // Basal on the left, active on the right, each a title over its figure and unit.
  const double half = width / 2;
  const auto column = [&](double x, Label& title, Label& figure, Label& unit) {
    title.setFrame({{x + 16, 10}, {half - 56, 18}});
    const double figureWidth = std::min(figure.sizeThatFits({half, 30}).width, half - 60);
    figure.setFrame({{x + 16, 32}, {figureWidth, 30}});
    unit.setFrame({{x + 20 + figureWidth, 42}, {half - 36 - figureWidth, 16}});
  };
  column(0, *baseConsumeTitleLabel, *baseConsumeContentLabel, *baseConsumeKcalLabel);
  column(half, *activeConsumeTitleLabel, *activeConsumeContentLabel, *activeConsumeKcalLabel);
  const double titleWidth = std::min(baseConsumeTitleLabel->sizeThatFits({half, 18}).width, half - 56);
  baseConsumeButton->setFrame({{16 + titleWidth, 2}, {34, 34}});
  const double line = sepratorView->frame().size.width;
  sepratorView->setFrame({{half - line / 2, 15}, {line, kFigureRowHeight - 30}});
  parts::layoutCurve(width, kConsumeCurveTop, *curveGraphView, *lineView);
  parts::layoutTips(width, kCardHeight, *tipsViewContainer, tipsViewHeight);
}
