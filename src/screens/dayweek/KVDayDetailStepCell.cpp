/*
 * Builds and fills two day cards, one for steps and one for calories, on shared helpers for
 * header, curve, tip and empty text. Both follow the same path: buildLayout creates the views,
 * awakeFromNib styles and localizes them, and the model setter stores the model, draws its
 * entries, fills the header, updates the tip and requests layout. The calorie card adds a row with
 * basal and active figures and a button that opens an explanation. Each card also has an empty
 * variant without the header and figure views, so setup code checks its pointers and the setters
 * return early.
 */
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
// The row of basal and active figures spans 126 to 196 on the calorie card, so its curve starts at
// 200. The step card has no such row and starts its curve 70 points higher. A change to the row's
// height has to be carried over to kConsumeCurveTop.
constexpr double kFigureRowTop = 126;
constexpr double kFigureRowHeight = 70;
constexpr double kStepCurveTop = 130;
constexpr double kConsumeCurveTop = 200;

// The keys are matched to the fields of CardTexts by position, so their order must not change. The
// same table serves localizeCard for the fixed texts and showHeader for those that depend on the
// model.
constexpr screens::dayweek::cards::CardTexts kStepTexts = {
    "day_detail_steps_title",
    "reachStepGoal",
    "day_detail_step_title",
    "day_detail_steps_exceed_percent",
    "day_detail_steps_exceed_percent_left",
    "day_detail_steps_exceed_percent_right",
    "day_detail_steps_empty",
};
// Same field order as kStepTexts. The unit key is used a second time, for the basal and active
// figures.
constexpr screens::dayweek::cards::CardTexts kConsumeTexts = {
    "day_detail_consume",
    "day_detail_reach_burn_goal",
    "day_detail_consume_kcal",
    "day_detail_consume_exceed_percent",
    "day_detail_consume_exceed_percent_left",
    "day_detail_consume_exceed_percent_right",
    "day_detail_consume_empty",
};

}  // namespace

// --- step card

std::shared_ptr<View> KVDayDetailStepCell::buildLayout() {
  // addHeader takes the identifiers in the order title, unit, number, sentence and returns the
  // labels it made. They are stored under the card's own names because the setup, model and layout
  // methods reach them through those fields.
  return parts::buildCardFile<KVDayDetailStepCell>(
      kIdentifier, kCardHeight, &KVDayDetailStepCell::emptyLabel, "emptyLabel", [](KVDayDetailStepCell& card) {
        parts::Header header = card.addHeader("headerStepTitleLabel", "headerStepSubleLabel", "headerStepNumberLabel",
                                              "headerExceedPercentLabel");
        card.headerStepTitleLabel = header.title;
        card.headerStepSubleLabel = header.unit;
        card.headerStepNumberLabel = header.number;
        card.headerExceedPercentLabel = header.sentence;
        card.lineView = parts::addGrid(*card.contentView(), "lineView");
        card.contentLineView = parts::addGrid(*card.contentView(), "contentLineView");
        card.addCurveAndTips();
      });
}

void KVDayDetailStepCell::awakeFromNib() {
  setupColors();
  setupTextFont();
  setupLocalization();
}

// Runs for the empty variant too, where the header labels and the second grid are null and are
// skipped.
void KVDayDetailStepCell::setupColors() {
  setupCardColors();
  for (const auto& label :
       {headerStepTitleLabel, headerStepSubleLabel, headerStepNumberLabel, headerExceedPercentLabel}) {
    if (label) label->setTextColor(KVAppColor::kvDarkTextColor());
  }
  if (contentLineView) contentLineView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("2D62F5", 0.12));
}

void KVDayDetailStepCell::setupTextFont() {
  if (headerStepNumberLabel) headerStepNumberLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
}

void KVDayDetailStepCell::setupLocalization() {
  // Plain pointers are passed because the labels may be null here, in the empty variant.
  // showHeader and layoutCard take references and are called only after a guard.
  localizeCard(headerStepTitleLabel.get(), headerStepSubleLabel.get(), headerExceedPercentLabel.get(), kStepTexts);
}

// Ignores a null model and does nothing on the empty variant, which has no number label. The model
// is stored first because the lines below and addStepsTipsView read it from the field, not from
// the parameter, which has been moved from.
void KVDayDetailStepCell::setStepModel(std::shared_ptr<const KVDayDetailStepModel> model) {
  if (!model || !headerStepNumberLabel) return;
  stepModel = std::move(model);
  setStepsArray(stepModel->stepsArray);
  showHeader(*headerStepTitleLabel, *headerStepNumberLabel, *headerExceedPercentLabel, stepModel->totalSteps,
             stepModel->exceedPercent(), stepModel->achieveGoal(), kStepTexts);
  addStepsTipsView();
  setNeedsLayout();
}

void KVDayDetailStepCell::setStepsArray(const base::json& stepsArray) { drawEntries(stepsArray, false); }

// showTip is called in every case, with no suggestion when there is no model or the model has
// nothing to show, so the call is not skipped on a day without a tip. The null test comes first
// because this method can also be called before a model is set.
void KVDayDetailStepCell::addStepsTipsView() {
  showTip(stepModel && stepModel->showSuggestion() ? stepModel->suggestion() : std::nullopt, kStepTipIcon,
          kStepTipColor);
}

void KVDayDetailStepCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  // A false result ends the layout before any header label is dereferenced.
  if (!layoutEmptyText()) return;
  // Goes before the second grid, whose frame is derived from that of lineView. If lineView is 120
  // high at y 140, the second grid runs from 160 to 240, 20 points in from both ends.
  layoutCard(*headerStepTitleLabel, *headerStepNumberLabel, *headerStepSubleLabel, *headerExceedPercentLabel,
             kStepCurveTop, kCardHeight);
  // The second grid halves the spaces of the first.
  contentLineView->setFrame({{0, lineView->frame().minY() + lineView->frame().size.height / 6},
                             {bounds().size.width, lineView->frame().size.height * 2 / 3}});
}

// --- calorie card

std::shared_ptr<View> KVDayDetailCousumeCell::buildLayout() {
  return parts::buildCardFile<KVDayDetailCousumeCell>(
      kIdentifier, kCardHeight, &KVDayDetailCousumeCell::emptyLabel, "emptyLabel", [](KVDayDetailCousumeCell& card) {
        parts::Header header = card.addHeader("headerConsumeLabel", "headerKcalLabel", "headerConsumeNumberLabel",
                                              "headerConsumeExceedPercentLabel");
        card.headerConsumeLabel = header.title;
        card.headerKcalLabel = header.unit;
        card.headerConsumeNumberLabel = header.number;
        card.headerConsumeExceedPercentLabel = header.sentence;

        // The basal and active views share this container, so their frames are relative to it and
        // the whole row moves by changing one frame.
        card.consumeViewContainer = screens::dayweek::makeView("consumeViewContainer");
        card.contentView()->addSubview(card.consumeViewContainer);
        const auto figure = [&](const char* id, double size) {
          auto label =
              screens::dayweek::makeLabel(id, KVAppFonts::systemFontOfSize(size), KVAppColor::kvDarkTextColor());
          card.consumeViewContainer->addSubview(label);
          return label;
        };
        card.baseConsumeTitleLabel = figure("baseConsumeTitleLabel", 13);
        card.baseConsumeContentLabel = figure("baseConsumeContentLabel", 24);
        card.baseConsumeKcalLabel = figure("baseConsumeKcalLabel", 12);
        card.activeConsumeTitleLabel = figure("activeConsumeTitleLabel", 13);
        card.activeConsumeContentLabel = figure("activeConsumeContentLabel", 24);
        card.activeConsumeKcalLabel = figure("activeConsumeKcalLabel", 12);
        card.baseConsumeButton = platform::ui::Button::create();
        card.baseConsumeButton->setAccessibilityIdentifier("baseConsumeButton");
        card.baseConsumeButton->setImage(platform::graphics::ImageCatalog::shared().named(
                                             "dailydetail_explain_icon", platform::ui::Screen::main().scale()),
                                         platform::ui::ControlState::normal);
        card.consumeViewContainer->addSubview(card.baseConsumeButton);
        card.sepratorView = screens::dayweek::makeView("sepratorView");
        card.consumeViewContainer->addSubview(card.sepratorView);
        // The constraint is kept in a field so that setupConstraints can narrow it to half a
        // point. layoutSubviews takes the line's thickness from its frame instead of repeating the
        // number.
        card.sepratorLineWidth = platform::ui::LayoutConstraint::fixed(
            card.sepratorView, platform::ui::LayoutConstraint::Attribute::width, 1);
        card.sepratorLineWidth->identifier = "sepratorLineWidth";
        card.consumeViewContainer->addConstraint(card.sepratorLineWidth);

        card.lineView = parts::addGrid(*card.contentView(), "lineView");
        card.addCurveAndTips();
      });
}

// The setup steps run once per card and before any model arrives. The empty variant has no button,
// so no action is attached there.
void KVDayDetailCousumeCell::awakeFromNib() {
  setupBBE();
  setupColors();
  setupTextFont();
  setupLocalization();
  if (baseConsumeButton) {
    // The card owns the button and the button owns the action, so a strong capture would form a
    // cycle that keeps the card alive. If the card is gone by the time of a tap, the action does
    // nothing.
    std::weak_ptr<KVDayDetailCousumeCell> weak = weakSelfAs<KVDayDetailCousumeCell>();
    baseConsumeButton->addAction([weak] {
      if (auto self = weak.lock()) self->baseConsumeButtonClicked();
    });
  }
  updateConstraints();
}

// Prepares the explanation view ahead of time but does not show it; baseConsumeButtonClicked does
// that. It covers the key window, or the main screen's bounds when there is no key window yet.
void KVDayDetailCousumeCell::setupBBE() {
  auto window = platform::ui::Window::keyWindow();
  popView =
      KVDayDetailBaseConsumePopView::initWithFrame(window ? window->bounds() : platform::ui::Screen::main().bounds());
}

void KVDayDetailCousumeCell::setupColors() {
  setupCardColors();
  for (const auto& label : {headerConsumeLabel, headerKcalLabel, headerConsumeNumberLabel,
                            headerConsumeExceedPercentLabel, baseConsumeContentLabel, activeConsumeContentLabel}) {
    if (label) label->setTextColor(KVAppColor::kvDarkTextColor());
  }
  // Titles and units are grey, so that the two figures in dark text stand out from them.
  for (const auto& label :
       {baseConsumeTitleLabel, baseConsumeKcalLabel, activeConsumeTitleLabel, activeConsumeKcalLabel}) {
    if (label) label->setTextColor(KVAppColor::kvLightGrayTextColor());
  }
  if (sepratorView) sepratorView->setBackgroundColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.12));
}

void KVDayDetailCousumeCell::setupTextFont() {
  if (headerConsumeNumberLabel) headerConsumeNumberLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
  for (const auto& label : {baseConsumeContentLabel, activeConsumeContentLabel}) {
    if (label) label->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
  }
}

void KVDayDetailCousumeCell::setupLocalization() {
  localizeCard(headerConsumeLabel.get(), headerKcalLabel.get(), headerConsumeExceedPercentLabel.get(), kConsumeTexts);
  // Looked up once and used for both figures, so the two units cannot differ.
  const std::string kcal = parts::text(kConsumeTexts.unit);
  if (baseConsumeTitleLabel) baseConsumeTitleLabel->setText(parts::text("day_detail_consume_base"));
  if (baseConsumeKcalLabel) baseConsumeKcalLabel->setText(kcal);
  if (activeConsumeTitleLabel) activeConsumeTitleLabel->setText(parts::text("day_detail_consume_active"));
  if (activeConsumeKcalLabel) activeConsumeKcalLabel->setText(kcal);
}

void KVDayDetailCousumeCell::setupConstraints() {
  if (sepratorLineWidth) sepratorLineWidth->setConstant(0.5);
}

// Works like setStepModel, with the number label as the test for the data card. After that test
// the basal and active labels are used unchecked, as they are built together with the header.
void KVDayDetailCousumeCell::setConsumeModel(std::shared_ptr<const KVDayDetailConsumeModel> model) {
  if (!model || !headerConsumeNumberLabel) return;
  consumeModel = std::move(model);
  setConsumeArray(consumeModel->consumeArray);
  showHeader(*headerConsumeLabel, *headerConsumeNumberLabel, *headerConsumeExceedPercentLabel,
             consumeModel->totalConsume, consumeModel->exceedPercent(), consumeModel->achieveGoal(), kConsumeTexts);
  // The format keeps no decimals and rounds, so a value of 1534.6 is written as "1535".
  baseConsumeContentLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(consumeModel->baseConsume)));
  activeConsumeContentLabel->setText(base::stringWithFormat("%.f", parts::shownNumber(consumeModel->activeConsume)));
  addConsumeTipsView();
  setNeedsLayout();
}

void KVDayDetailCousumeCell::setConsumeArray(const base::json& consumeArray) { drawEntries(consumeArray, true); }

// As on the step card, showTip also gets the call when there is no suggestion, with an empty
// value.
void KVDayDetailCousumeCell::addConsumeTipsView() {
  showTip(consumeModel && consumeModel->showSuggestion() ? consumeModel->suggestion() : std::nullopt, kConsumeTipIcon,
          kConsumeTipColor);
}

void KVDayDetailCousumeCell::baseConsumeButtonClicked() {
  if (popView) popView->show();
}

void KVDayDetailCousumeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  if (!layoutEmptyText()) return;
  // Only the curve's top differs from the step card's call; it leaves the space that the figure
  // row fills below.
  layoutCard(*headerConsumeLabel, *headerConsumeNumberLabel, *headerKcalLabel, *headerConsumeExceedPercentLabel,
             kConsumeCurveTop, kCardHeight);
  const double width = bounds().size.width;
  consumeViewContainer->setFrame({{0, kFigureRowTop}, {width, kFigureRowHeight}});
  // Applies the separator's width constraint now, since its frame is read at the end of this
  // method.
  consumeViewContainer->layoutIfNeeded();
  // Basal on the left, active on the right, each a title over its figure and unit.
  const double half = width / 2;
  // The unit follows the figure after 4 points and always ends 16 points before the column's right
  // edge. The figure's limit of half - 60 leaves the unit at least 24 points: with half at 187.5,
  // a figure can be 127.5 wide and the unit then runs from 147.5 to 171.5.
  const auto column = [&](double x, Label& title, Label& figure, Label& unit) {
    title.setFrame({{x + 16, 10}, {half - 56, 18}});
    const double figureWidth = std::min(figure.sizeThatFits({half, 30}).width, half - 60);
    figure.setFrame({{x + 16, 32}, {figureWidth, 30}});
    unit.setFrame({{x + 20 + figureWidth, 42}, {half - 36 - figureWidth, 16}});
  };
  column(0, *baseConsumeTitleLabel, *baseConsumeContentLabel, *baseConsumeKcalLabel);
  column(half, *activeConsumeTitleLabel, *activeConsumeContentLabel, *activeConsumeKcalLabel);
  // The button sits right after the basal title's text. With the title capped at half - 56, the
  // button ends at least 6 points before the middle, so it never reaches the active column. Both
  // are centred on y 19: 10 + 18 / 2 for the title and 2 + 34 / 2 for the button.
  const double titleWidth = std::min(baseConsumeTitleLabel->sizeThatFits({half, 18}).width, half - 56);
  baseConsumeButton->setFrame({{16 + titleWidth, 2}, {34, 34}});
  const double line = sepratorView->frame().size.width;
  // Centres the line on the middle of the card: with half at 187.5 and a thickness of 0.5 it
  // starts at 187.25. It is 40 high, with 15 points free above and below in the 70 point row.
  sepratorView->setFrame({{half - line / 2, 15}, {line, kFigureRowHeight - 30}});
}
