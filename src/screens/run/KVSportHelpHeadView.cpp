/*
 * Builds the help screen's head, with a back button, two tabs and a line marking the selected tab,
 * and runs its switching. The layout tags its parts with identifiers, and connectOutlets() later
 * finds them by those names and attaches the button actions. A tab tap moves the line through
 * switchToIndexAnimated(), which ends in finishSwitch() to update selection, constraint and title,
 * and then informs the delegate.
 */
#include "screens/run/KVSportHelpHeadView.h"

#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Rect;
using screens::run::detail::runText;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

constexpr double kLineWidth = 60;
constexpr double kLineHeight = 2;
const platform::ui::Color kOrange = screens::run::detail::rgb(250, 93, 37);

std::shared_ptr<platform::ui::Button> tab(const Rect& frame, const std::string& title, const char* identifier) {
  auto button = platform::ui::Button::create(frame);
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setTitleColor(platform::ui::Color::fromWhite(0, 0.54), platform::ui::ControlState::normal);
  button->setTitleColor(kOrange, platform::ui::ControlState::selected);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace

// Lays everything out from the screen width. With a width of 320 each tab is 160 wide and ends at
// 64 + 34 = 98, just where the line begins, and the line's left edge is 80 - 30 = 50, centred
// under the first tab.
std::shared_ptr<platform::ui::View> KVSportHelpHeadView::buildLayout() {
  const double w = platform::ui::Screen::main().bounds().size.width;
  auto head = std::make_shared<KVSportHelpHeadView>(Rect::make(0, 0, w, kHeight));
  head->setUp();
  head->setBackgroundColor(platform::ui::Color::white());
  KVNavigationBarView::addBackAndTitle(*head, w, {}, {.back = kBackId, .title = kTitleId});
  head->addSubview(tab(Rect::make(0, 64, w / 2, 34), runText("run_heart_rate_help_heart_cadence_title"), kStrideId));
  head->addSubview(
      tab(Rect::make(w / 2, 64, w / 2, 34), runText("run_heart_rate_help_heart_rate_title"), kHeartRateId));
  auto line =
      platform::ui::View::create(Rect::make(w / 4 - kLineWidth / 2, kHeight - kLineHeight, kLineWidth, kLineHeight));
  line->setBackgroundColor(kOrange);
  line->setAccessibilityIdentifier(kLineId);
  head->addSubview(line);
  // Expresses the line's position as an offset from the head's centre: -80 at a width of 320,
  // which is the middle of the left tab. The identifier lets connectOutlets() find the constraint
  // that finishSwitch() adjusts.
  auto centre = platform::ui::LayoutConstraint::make(
      line, Attribute::centerX, platform::ui::LayoutConstraint::Relation::equal, head, Attribute::centerX, 1, -w / 4);
  centre->identifier = kLineCenterId;
  head->addConstraint(centre);
  return head;
}

// Returns null when the nib gives no head, so callers have to check. The frame is set again to the
// current screen width before the outlets are connected.
std::shared_ptr<KVSportHelpHeadView> KVSportHelpHeadView::sportHelpHeadView() {
  auto head = screens::run::detail::viewOfNib<KVSportHelpHeadView>(kNibName, "KVSportHelpHeadView");
  if (!head) return nullptr;
  head->setFrame(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kHeight));
  head->connectOutlets();
  return head;
}

// Needs the head to be owned by a shared_ptr already, because of shared_from_this(). The outlets
// are locked at each use, so a part that was not found is skipped.
void KVSportHelpHeadView::connectOutlets() {
  auto self = std::static_pointer_cast<KVSportHelpHeadView>(shared_from_this());
  using platform::ui::outlet;
  titleLabel = outlet<platform::ui::Label>(self, kTitleId);
  strideButton = outlet<platform::ui::Button>(self, kStrideId);
  heartRateButton = outlet<platform::ui::Button>(self, kHeartRateId);
  bottomLineView = outlet<platform::ui::View>(self, kLineId);
  bottomLineViewCenterConstraint = platform::ui::constraintOutlet(*self, kLineCenterId);
  std::weak_ptr<KVSportHelpHeadView> weak = self;
  const auto wire = [&weak](const std::shared_ptr<platform::ui::Button>& button, void (KVSportHelpHeadView::*act)()) {
    if (!button) return;
    // Copies the weak pointer, so the action can run after this method has returned and does not
    // keep the head alive.
    button->addAction([weak, act] {
      if (auto head = weak.lock()) (head.get()->*act)();
    });
  };
  wire(outlet<platform::ui::Button>(self, kBackId), &KVSportHelpHeadView::backButtonAction);
  wire(strideButton.lock(), &KVSportHelpHeadView::strideButtonAction);
  wire(heartRateButton.lock(), &KVSportHelpHeadView::heartRateButtonAction);
}

void KVSportHelpHeadView::switchToIndexAnimated(size_t index, bool animated) {
  const double w = platform::ui::Screen::main().bounds().size.width;
  const double x = w * (index == 0 ? 0.25 : 0.75);
  auto line = bottomLineView.lock();
  // Without a line there is nothing to slide, but the tabs and title still have to change.
  if (!line) return finishSwitch(index, x);
  Rect frame = line->frame();
  frame.origin.x = x - frame.size.width / 2;
  if (!animated) {
    line->setFrame(frame);
    return finishSwitch(index, x);
  }
  std::weak_ptr<KVSportHelpHeadView> weak = std::static_pointer_cast<KVSportHelpHeadView>(shared_from_this());
  View::animate(
      kSlideDuration, [&] { line->setFrame(frame); },
      [weak, index, x](bool) {
        if (auto head = weak.lock()) head->finishSwitch(index, x);
      });
}

void KVSportHelpHeadView::finishSwitch(size_t index, double centreX) {
  if (auto button = strideButton.lock()) button->setSelected(index == 0);
  if (auto button = heartRateButton.lock()) button->setSelected(index == 1);
  // Brings the constraint in line with the frame set by hand; otherwise the next layout pass would
  // pull the line back to the old tab. At a width of 320, centre 240 gives 240 - 160 = 80.
  if (auto centre = bottomLineViewCenterConstraint.lock()) centre->setConstant(centreX - bounds().size.width / 2);
  if (auto title = titleLabel.lock()) {
    title->setText(
        runText(index != 0 ? "run_heart_rate_help_heart_rate_title" : "run_heart_rate_help_heart_cadence_title"));
  }
}

void KVSportHelpHeadView::backButtonAction() {
  if (auto told = delegate.lock()) told->kvsportHelpHeadViewDidSelectedBack();
}

// The head starts its own switch before telling the delegate, so the delegate must only change the
// page and not call back into the head.
void KVSportHelpHeadView::strideButtonAction() {
  switchToIndexAnimated(0, true);
  if (auto told = delegate.lock()) told->kvsportHelpHeadViewDidSelectedIndex(0);
}

void KVSportHelpHeadView::heartRateButtonAction() {
  switchToIndexAnimated(1, true);
  if (auto told = delegate.lock()) told->kvsportHelpHeadViewDidSelectedIndex(1);
}
