/*
 * Builds and runs one mission row: score, title, description, a claim button or state text, and a
 * button for showing the whole description. build() creates the views and wires the buttons,
 * layoutSubviews() computes their frames, and the setters fill them. Taps are not handled here but
 * passed to the delegate with the row's indexPath, so whoever fills a row has to set both. The
 * constant of rightTrailing_ links setShowAllButton() to the layout.
 */
#include "screens/energy/KVEnergyMissionTableViewCell.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/energy/detail/EnergyLook.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
namespace look = screens::energy::detail;

namespace {

constexpr const char* kScoreFont = "AvenirNextCondensed-DemiBold";
constexpr Color kGold{1, 215.0 / 255, 0, 1};
constexpr Color kNotDone{253.0 / 255, 117.0 / 255, 49.0 / 255, 1};
constexpr double kContentLeft = 70;
constexpr double kContentTop = 36;
constexpr double kButtonWidth = 60;
constexpr double kButtonHeight = 28;
constexpr double kShowAllWidth = 32;

}  // namespace

std::shared_ptr<platform::ui::View> KVEnergyMissionTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVEnergyMissionTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                         kNibName);
}

std::shared_ptr<KVEnergyMissionTableViewCell> KVEnergyMissionTableViewCell::fromNib() {
  return look::cellFromNib<KVEnergyMissionTableViewCell>(kNibName);
}

void KVEnergyMissionTableViewCell::build() {
  TableViewCell::build();
  const auto& content = contentView();
  auto score = look::label(kScoreId, Font::fontWithNameSize(kScoreFont, 26), Color{1, 117.0 / 255, 33.0 / 255, 1});
  score->setTextAlignment(platform::ui::TextAlignment::center);
  score->layer()->setShadowOffset({0, 1});
  score->layer()->setShadowColor(kGold);
  score->layer()->setShadowOpacity(1);
  content->addSubview(score);
  content->addSubview(look::label(kTitleId, Font::systemFontOfSize(15), Color::fromWhite(0, 0.87)));
  // KVEnergyMissionCellCache measures descriptions in this same font and size to get the row
  // heights, so change both together.
  auto description =
      look::label(kContentId, Font::fontWithNameSize("HelveticaNeue-Light", 13), Color::fromWhite(0, 0.54));
  // Zero means no line limit; the label's frame decides how much of the text is visible.
  description->setNumberOfLines(0);
  content->addSubview(description);
  auto showAll = platform::ui::Button::create(Rect::make(0, 0, kShowAllWidth, kButtonHeight));
  showAll->setTitle("▾", platform::ui::ControlState::normal);
  showAll->setTitleColor(Color::fromWhite(0, 0.38), platform::ui::ControlState::normal);
  // Stays hidden until setShowAllButton(true) asks for it.
  showAll->setHidden(true);
  showAll->setAccessibilityIdentifier(kShowAllId);
  content->addSubview(showAll);
  auto get = look::outlinedButton(Rect::make(0, 0, kButtonWidth, kButtonHeight), kClaimTitle);
  // White while pressed, because the state observer below turns the background orange at that
  // moment.
  get->setTitleColor(Color::white(), platform::ui::ControlState::highlighted);
  get->setAccessibilityIdentifier(kGetId);
  content->addSubview(get);
  auto state = look::label(kStateId, Font::systemFontOfSize(14), Color::fromWhite(0, 0.87));
  state->setTextAlignment(platform::ui::TextAlignment::center);
  content->addSubview(state);

  using platform::ui::outlet;
  scoreLbl = score;
  titleLbl = outlet<platform::ui::Label>(content, kTitleId);
  contentLbl = description;
  showAllBtn = showAll;
  getBtn = get;
  stateLbl = state;
  // Kept, not resolved: layoutSubviews places the description by its constant.
  rightTrailing_ = platform::ui::LayoutConstraint::make(description, Attribute::right,
                                                        platform::ui::LayoutConstraint::Relation::equal, content,
                                                        Attribute::right, 1, -kContentRight);
  // The row holds the constraint through rightTrailing_; the public outlet is a weak view of the
  // same object.
  rightTrailing_->identifier = "contentLblRightTrailingLC";
  contentLblRightTrailingLC = rightTrailing_;

  // The row owns the buttons and they own these closures, so a strong pointer here would keep the
  // row alive forever.
  auto weak = std::weak_ptr<KVEnergyMissionTableViewCell>(selfAs<KVEnergyMissionTableViewCell>());
  get->addStateObserver([weak](platform::ui::Control& control) {
    if (weak.lock()) control.setBackgroundColor(control.isHighlighted() ? look::kOrange : Color::white());
  });
  get->addAction([weak] {
    if (auto self = weak.lock()) self->onGetBtn();
  });
  showAll->addAction([weak] {
    if (auto self = weak.lock()) self->onShowAllBtn();
  });
}

void KVEnergyMissionTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width;
  const double height = contentView()->bounds().size.height;
  if (auto view = scoreLbl.lock()) view->setFrame(Rect::make(8, 20, 54, 40));
  if (auto view = titleLbl.lock())
    view->setFrame(Rect::make(kContentLeft, 12, width - kContentLeft - kContentRight, 22));
  if (auto view = contentLbl.lock()) {
    // The constant is the negative right margin, so adding it to the width gives the description's
    // right edge. rightTrailing_ is used unchecked here, so build() must have run before the first
    // layout.
    const double right = width + rightTrailing_->constant();
    // Leaves 8 points below the text: a row of 80 has 80 - 36 - 8 = 36 for it, a row of 97 has 53.
    // The limits at 0 keep very small rows from getting negative sizes.
    view->setFrame(Rect::make(kContentLeft, kContentTop, std::max(0.0, right - kContentLeft),
                              std::max(0.0, height - kContentTop - 8)));
  }
  if (auto view = showAllBtn.lock())
    view->setFrame(Rect::make(width - kContentRight - 4, kContentTop, kShowAllWidth, kButtonHeight));
  // The button and the state label share one frame, as setMissionState() shows just one of them
  // for each state it knows.
  if (auto view = getBtn.lock()) view->setFrame(Rect::make(width - kButtonWidth - 16, 26, kButtonWidth, kButtonHeight));
  if (auto view = stateLbl.lock())
    view->setFrame(Rect::make(width - kButtonWidth - 16, 26, kButtonWidth, kButtonHeight));
}

// State 1 offers the button, 2 reads as completed and 0 as not completed. Any other value is
// stored, but the views keep what a reused row showed before.
void KVEnergyMissionTableViewCell::setMissionState(int64_t state) {
  missionState_ = state;
  auto get = getBtn.lock();
  auto label = stateLbl.lock();
  if (state == 2) {
    if (get) get->setHidden(true);
    if (label) {
      label->setHidden(false);
      label->setText("已完成");
      // Colour is set again each time because state 0 may have left the label orange.
      label->setTextColor(Color::fromWhite(0, 0.87));
    }
  } else if (state == 1) {
    if (get) get->setHidden(false);
    if (label) label->setHidden(true);
  } else if (state == 0) {
    if (get) get->setHidden(true);
    if (label) {
      label->setHidden(false);
      label->setText("未完成");
      label->setTextColor(kNotDone);
    }
  }
}

void KVEnergyMissionTableViewCell::setContentString(const std::string& content) {
  contentString_ = content;
  if (auto view = contentLbl.lock()) view->setText(content);
}

void KVEnergyMissionTableViewCell::setTitleString(const std::string& title) {
  titleString_ = title;
  if (auto view = titleLbl.lock()) view->setText(title);
}

void KVEnergyMissionTableViewCell::setScoreString(const std::string& score) {
  scoreString_ = score;
  if (auto view = scoreLbl.lock()) view->setText(score);
}

void KVEnergyMissionTableViewCell::setShowAllButton(bool shown) {
  if (auto button = showAllBtn.lock()) button->setHidden(!shown);
  // Switches the description's right margin to the one that goes with the button's visibility. The
  // frame is computed only in layoutSubviews(), so without the layout request below the text would
  // keep its old width.
  rightTrailing_->setConstant(-(shown ? kContentRightWithButton : kContentRight));
  setNeedsLayout();
}

// Hides only the button; the description keeps its margin and the row its height until the
// delegate acts on the call.
void KVEnergyMissionTableViewCell::onShowAllBtn() {
  if (auto button = showAllBtn.lock()) button->setHidden(true);
  if (auto listener = delegate.lock()) listener->onShowAllBtnClickedWithIndexPath(indexPath);
}

// The row's state doesn't change on a tap; the button stays until setMissionState() is called with
// another state. Without a delegate the tap does nothing.
void KVEnergyMissionTableViewCell::onGetBtn() {
  if (auto listener = delegate.lock()) listener->onGetBtn(indexPath);
}
