/*
 * Lays out and runs a notice with a do-not-show-again box. buildLayout makes the parts and gives
 * them identifiers; setUp finds them again by those identifiers, fills in the text and connects
 * the two buttons. The text's measured height drives both the panel's height and the place of the
 * parts below it, so those two calculations have to agree. The tick lives in the button's selected
 * state and reaches the preferences only when the notice is closed with I-know.
 */
#include "screens/weight/AgeNoticeView.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::weight {

using platform::ui::Rect;

namespace {

// Measures of the panel from the top down. The text is the one part of variable height; what lies
// under it is placed from its lower edge.
constexpr double kTextInset = 20;
constexpr double kTitleTop = 22;
constexpr double kTitleHeight = 22;
constexpr double kTextTop = 58;
constexpr double kBoxGap = 14;
constexpr double kBoxHeight = 30;
constexpr double kBoxSide = 22;
constexpr double kButtonHeight = 50;
constexpr double kTextSize = 14;
constexpr const char* kBoxImage = "weight_remind_box_n";
constexpr const char* kTickedBoxImage = "weight_remind_box_s";

}  // namespace

std::shared_ptr<platform::ui::View> AgeNoticeView::buildLayout() {
  std::shared_ptr<platform::ui::View> panel;
  // noticeLayout fills in `panel`, the view that takes the parts, and returns the root around it.
  auto root = noticeLayout(panel);
  auto title = noticeLabel("tipLabel", 17, true);
  title->setText(base::localized("scale_remind_title"));
  panel->addSubview(title);
  auto text = noticeLabel("contentLabel", kTextSize, false);
  text->setNumberOfLines(0);
  panel->addSubview(text);
  // The caption has no field of its own; layoutPanel looks it up by this identifier, so the two
  // strings must stay equal.
  auto caption = noticeLabel("selectCaption", 13, false);
  caption->setTextAlignment(platform::ui::TextAlignment::left);
  caption->setTextColor(KVAppColor::kvLightGrayTextColor());
  caption->setText(base::localized("scale_remind_not_again"));
  panel->addSubview(caption);
  // The box spans its caption, so a tap on either ticks it; its picture sits at the left.
  auto box = noticeButton("selectButton", "");
  const double scale = platform::ui::Screen::main().scale();
  auto& images = platform::graphics::ImageCatalog::shared();
  box->setImage(images.named(kBoxImage, scale), platform::ui::ControlState::normal);
  box->setImage(images.named(kTickedBoxImage, scale), platform::ui::ControlState::selected);
  // Added after the caption, so it lies above it and takes the taps on the caption's area.
  panel->addSubview(box);
  panel->addSubview(noticeLine("lineView"));
  panel->addSubview(noticeButton("IKownButton", base::localized("public_Iknow")));
  return root;
}

platform::graphics::AttributedString AgeNoticeView::contentLabelWithText(const std::string& text) {
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = kLineSpacing;
  paragraph.alignment = platform::graphics::TextAlignment::left;
  return platform::graphics::AttributedString(
      text, {.font = KVAppFonts::systemFontOfSize(kTextSize), .paragraphStyle = paragraph});
}

void AgeNoticeView::setUp(const char* nibName, const char* textKey) {
  // If the layout does not load, the fields are left as they were, and so the methods below check
  // each part before using it.
  if (!loadLayout(nibName)) return;
  tipLabel = platform::ui::outlet<platform::ui::Label>(contentView, "tipLabel");
  contentLabel = platform::ui::outlet<platform::ui::Label>(contentView, "contentLabel");
  selectButton = platform::ui::outlet<platform::ui::Button>(contentView, "selectButton");
  IKownButton = platform::ui::outlet<platform::ui::Button>(contentView, "IKownButton");
  lineView = platform::ui::outlet<platform::ui::View>(contentView, "lineView");
  if (tipLabel) tipLabel->setTextColor(KVAppColor::kvDarkTextColor());
  if (contentLabel) {
    contentLabel->setTextColor(KVAppColor::kvDarkTextColor());
    contentLabel->setAttributedText(contentLabelWithText(base::localized(textKey)));
  }
  if (lineView) lineView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  // The buttons belong to this view, so actions holding it strongly would keep it alive for ever.
  // shared_from_this() also needs a shared owner, which is why this cannot run in the constructor.
  auto weak = std::weak_ptr<AgeNoticeView>(std::static_pointer_cast<AgeNoticeView>(shared_from_this()));
  if (selectButton) {
    selectButton->addAction([weak] {
      if (auto self = weak.lock()) self->selectButtonClick();
    });
  }
  if (IKownButton) {
    // The button's own colour is the dark text colour; its title shows in light grey.
    IKownButton->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
    IKownButton->addAction([weak] {
      if (auto self = weak.lock()) self->ikonwButtonClick();
    });
  }
}

void AgeNoticeView::showUnlessStopped() {
  if (platform::Preferences::standard().boolForKey(stopKey_)) return;
  showOnKeyWindow();
}

void AgeNoticeView::selectButtonClick() {
  // Only the look changes here; nothing is stored until I-know, so a tick can be taken back.
  if (selectButton) selectButton->setSelected(!selectButton->isSelected());
}

void AgeNoticeView::ikonwButtonClick() {
  // The choice is stored before the notice closes. Without the tick nothing is written, so the
  // notice can come again.
  if (selectButton && selectButton->isSelected()) {
    platform::Preferences& standard = platform::Preferences::standard();
    (void)standard.setObjectForKey(true, stopKey_);
    (void)standard.synchronize();
  }
  close();
}

// Measures the text at the width layoutPanel gives it, the panel's less an inset on both sides.
// Without a label or text the height is 0, and the panel is still laid out.
double AgeNoticeView::textHeight(double width) const {
  if (!contentLabel || !contentLabel->attributedText()) return 0;
  return platform::graphics::TextMeasurer::installed()
      ->sizeFor(*contentLabel->attributedText(), width - 2 * kTextInset)
      .height;
}

double AgeNoticeView::panelHeightForWidth(double width) const {
  // The fixed parts add up to 58 + 14 + 30 + 14 + 50 = 166, so a text 40 high makes a panel of
  // 206. A part added to layoutPanel must be counted here too, or the button would end below the
  // panel.
  return kTextTop + textHeight(width) + kBoxGap + kBoxHeight + kBoxGap + kButtonHeight;
}

void AgeNoticeView::layoutPanel(double width) {
  const double text = textHeight(width);
  const double textWidth = width - 2 * kTextInset;
  if (tipLabel) tipLabel->setFrame(Rect::make(kTextInset, kTitleTop, textWidth, kTitleHeight));
  if (contentLabel) contentLabel->setFrame(Rect::make(kTextInset, kTextTop, textWidth, text));
  // With a text 40 high the box starts at 58 + 40 + 14 = 112, the line at 156, and the button ends
  // at 206, the panel's height.
  const double boxTop = kTextTop + text + kBoxGap;
  if (selectButton) {
    selectButton->setFrame(Rect::make(kTextInset, boxTop, textWidth, kBoxHeight));
    // The insets squeeze the picture into a square at the left of the wide button. For a panel 320
    // wide the button is 280 by 30: insets of 4 above and below and 258 at the right leave 22 by
    // 22. The max keeps the right inset from going negative on a very narrow panel.
    const double inset = (kBoxHeight - kBoxSide) / 2;
    selectButton->setContentEdgeInsets({inset, 0, inset, std::max(0.0, textWidth - kBoxSide)});
  }
  if (auto caption = platform::ui::outlet<platform::ui::Label>(contentView, "selectCaption")) {
    // Starts 8 to the right of the picture and ends at the text's right edge: at a width of 320 it
    // runs from 50 to 300.
    caption->setFrame(Rect::make(kTextInset + kBoxSide + 8, boxTop, textWidth - kBoxSide - 8, kBoxHeight));
  }
  const double lineTop = boxTop + kBoxHeight + kBoxGap;
  const double line = platform::ui::constraints::hairline();
  if (lineView) lineView->setFrame(Rect::make(0, lineTop, width, line));
  // The button gives up the line's thickness, so line and button together fill exactly
  // kButtonHeight.
  if (IKownButton) IKownButton->setFrame(Rect::make(0, lineTop + line, width, kButtonHeight - line));
}

}  // namespace screens::weight
