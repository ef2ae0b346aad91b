/*
 * Builds, wires and places a notice panel in three separate steps. buildLayout creates the labels,
 * lines and buttons under fixed identifiers; initWithFrame loads the layout by name, finds the
 * parts by those same identifiers, and adds colours and button actions. layoutPanel then places
 * the parts from the vertical offsets below and the width it is given. A part that was not found
 * stays null and is skipped in the later steps.
 */
#include "screens/weight/KVScaleWeightOnlyPromptView.h"

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "scale/KVWeightUnitHelper.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Label;
using platform::ui::Rect;

namespace {

constexpr double kTextInset = 20;
constexpr double kTitleTop = 22;
constexpr double kTitleHeight = 22;
constexpr double kResultTop = 54;
constexpr double kResultHeight = 56;
constexpr double kSubtitleTop = 118;
constexpr double kSubtitleHeight = 36;
// Top of the button row, and so also the end of the text area. The second explanation ends at 118
// + 36 + 4 + 36 = 194, which leaves 20 points free above the buttons.
constexpr double kButtonsTop = 214;
constexpr double kPromptButtonHeight = 50;

// A line of the notice's explanation, of the table "Localizable".
std::shared_ptr<Label> explanation(const char* identifier, const char* key) {
  auto text = screens::weight::noticeLabel(identifier, 13, false);
  text->setNumberOfLines(2);
  text->setText(base::localized(key));
  return text;
}

std::shared_ptr<Label> outletLabel(const std::shared_ptr<platform::ui::View>& root, const char* identifier) {
  return platform::ui::outlet<Label>(root, identifier);
}

}  // namespace

std::shared_ptr<KVScaleWeightOnlyPromptView> KVScaleWeightOnlyPromptView::initWithFrame(const Rect& frame) {
  auto notice = std::make_shared<KVScaleWeightOnlyPromptView>(frame);
  // When loading fails the caller still gets a notice, but its outlets are null and no actions are
  // attached; layoutPanel then places nothing.
  if (!notice->loadLayout(kNibName)) return notice;
  const auto& root = notice->contentView;
  // The identifiers must match those in buildLayout letter for letter, odd spellings included, or
  // the outlet is not found.
  notice->resultLabel = outletLabel(root, "resultLabel");
  notice->unitLabel = outletLabel(root, "unitLabel");
  notice->subTitleLabel = outletLabel(root, "subTitleLabel");
  notice->subleTitleNextLabel = outletLabel(root, "subleTitleNextLabel");
  notice->titleLabel = outletLabel(root, "titleLabel");
  notice->lineView = platform::ui::outlet<platform::ui::View>(root, "lineView");
  notice->seperatorLine = platform::ui::outlet<platform::ui::View>(root, "seperatorLine");
  notice->cancelButton = platform::ui::outlet<platform::ui::Button>(root, "cancelButton");
  notice->knowButton = platform::ui::outlet<platform::ui::Button>(root, "knowButton");
  if (notice->resultLabel) {
    notice->resultLabel->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(45));
    notice->resultLabel->setTextColor(KVAppColor::kvDarkTextColor());
  }
  for (const auto& label : {notice->unitLabel, notice->subTitleLabel, notice->subleTitleNextLabel}) {
    if (label) label->setTextColor(KVAppColor::kvLightGrayTextColor());
  }
  if (notice->titleLabel) notice->titleLabel->setTextColor(KVAppColor::kvDarkTextColor());
  if (notice->lineView) notice->lineView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  if (notice->seperatorLine) notice->seperatorLine->setBackgroundColor(KVAppColor::kvFatScalePopButtonSeperatorColor());
  // The notice owns its buttons and the buttons own their actions, so a strong pointer in an
  // action would form a cycle and keep the notice alive for good.
  std::weak_ptr<KVScaleWeightOnlyPromptView> weak = notice;
  if (notice->cancelButton) {
    notice->cancelButton->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
    notice->cancelButton->addAction([weak] {
      if (auto self = weak.lock()) self->cancelButtonClick();
    });
  }
  if (notice->knowButton) {
    notice->knowButton->setTitleColor(KVAppColor::kvDarkTextColor(), platform::ui::ControlState::normal);
    notice->knowButton->addAction([weak] {
      if (auto self = weak.lock()) self->knowButtonClick();
    });
  }
  return notice;
}

std::shared_ptr<platform::ui::View> KVScaleWeightOnlyPromptView::buildLayout() {
  std::shared_ptr<platform::ui::View> panel;
  // noticeLayout hands back the inner panel through its argument. The parts go into that panel,
  // while the root around it is what gets returned.
  auto root = screens::weight::noticeLayout(panel);
  auto title = screens::weight::noticeLabel("titleLabel", 17, true);
  title->setText(base::localized("scale_weight_only_title"));
  panel->addSubview(title);
  auto result = screens::weight::noticeLabel("resultLabel", 45, false);
  result->setTextAlignment(platform::ui::TextAlignment::right);
  result->setText("--");
  panel->addSubview(result);
  auto unit = screens::weight::noticeLabel("unitLabel", 14, false);
  unit->setTextAlignment(platform::ui::TextAlignment::left);
  // The unit name is read once, when the layout is built; a later change of unit does not reach a
  // notice that already exists.
  unit->setText(KVWeightUnitHelper::getWeightUnitString());
  panel->addSubview(unit);
  panel->addSubview(explanation("subTitleLabel", "scale_weight_only_subtitle"));
  panel->addSubview(explanation("subleTitleNextLabel", "scale_weight_only_subtitle_next"));
  panel->addSubview(screens::weight::noticeLine("lineView"));
  panel->addSubview(screens::weight::noticeLine("seperatorLine"));
  panel->addSubview(screens::weight::noticeButton("cancelButton", base::localized("public_cancel")));
  panel->addSubview(screens::weight::noticeButton("knowButton", base::localized("public_Iknow")));
  return root;
}

// The width is ignored because the texts have fixed heights: the panel is 214 + 50 = 264 points
// high. Moving or enlarging a text means adjusting kButtonsTop as well.
double KVScaleWeightOnlyPromptView::panelHeightForWidth(double) const { return kButtonsTop + kPromptButtonHeight; }

void KVScaleWeightOnlyPromptView::layoutPanel(double width) {
  const double textWidth = width - 2 * kTextInset;
  if (titleLabel) titleLabel->setFrame(Rect::make(kTextInset, kTitleTop, textWidth, kTitleHeight));
  // Number and unit meet near the middle with a 4-point gap. At width 300 the text width is 260:
  // the right-aligned result spans 20 to 160, and the left-aligned unit runs from 164 to 280, the
  // same right inset as the other texts.
  if (resultLabel) resultLabel->setFrame(Rect::make(kTextInset, kResultTop, textWidth / 2 + 10, kResultHeight));
  if (unitLabel) {
    unitLabel->setFrame(Rect::make(kTextInset + textWidth / 2 + 14, kResultTop + 22, textWidth / 2 - 14, 24));
  }
  if (subTitleLabel) subTitleLabel->setFrame(Rect::make(kTextInset, kSubtitleTop, textWidth, kSubtitleHeight));
  if (subleTitleNextLabel) {
    subleTitleNextLabel->setFrame(
        Rect::make(kTextInset, kSubtitleTop + kSubtitleHeight + 4, textWidth, kSubtitleHeight));
  }
  const double line = platform::ui::constraints::hairline();
  if (lineView) lineView->setFrame(Rect::make(0, kButtonsTop, width, line));
  if (cancelButton) cancelButton->setFrame(Rect::make(0, kButtonsTop + line, width / 2, kPromptButtonHeight - line));
  if (seperatorLine)
    seperatorLine->setFrame(Rect::make(width / 2, kButtonsTop + line, line, kPromptButtonHeight - line));
  if (knowButton) {
    // Starts after the separator and gives up its thickness, so the row ends exactly at the
    // panel's edge: at width 300 with a 0.5-point line, 150.5 + 149.5 = 300.
    knowButton->setFrame(
        Rect::make(width / 2 + line, kButtonsTop + line, width / 2 - line, kPromptButtonHeight - line));
  }
}
