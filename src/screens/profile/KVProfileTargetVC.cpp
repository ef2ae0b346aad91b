/*
 * Lets the user change the step goal, the calorie goal and the headline goal, and passes each
 * change to the profile, the band and the server. A tapped row sets currentType, which then
 * decides what the picker shows and how a confirmed row is turned into a value. The labels are
 * filled from the shared profile, so a handler updates the profile first, then the labels, then
 * starts the uploads. A step goal also goes to the band through a small retry object that lives
 * apart from the screen and hops between the main thread and the band queue.
 */
#include "screens/profile/KVProfileTargetVC.h"

#include <nlohmann/json.hpp>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserSettingNetworkTask.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/profile/KVProfileViewController.h"
#include "screens/profile/detail/TitleBar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;
using Relation = platform::ui::LayoutConstraint::Relation;

namespace {

// The rows start 16 points below the title bar and stack by kRowHeight.
constexpr double kRowTop = screens::profile::detail::kTitleBarHeight + 16;
constexpr double kRowHeight = 50;
constexpr double kTargetMargin = 16;
constexpr double kPanelInset = 8;
// The panel's height is also the distance it slides: showPicker and closePickerView park it
// exactly this far below the overlay's foot. Of the 260 points the button bar takes 44 and the
// wheel the remaining 216.
constexpr double kPanelHeight = 260;
constexpr double kPanelBarHeight = 44;
constexpr double kPickerFontSize = 19;
constexpr double kDimmedAlpha = 0.5;

// Code 0 names the steps and another code the calories. The headline sheet lists its choices in
// the same order, so a button index can be stored as the code unchanged.
std::string headlineText(int64_t type) {
  return base::localized(type == 0 ? "day_detail_steps_title" : "state_steps_calories");
}

// One try after another until one succeeds or the tries run out. A firing
// hands one write to the band queue; its answer comes back to the main
// thread, where the next firing is armed. It keeps itself alive until its
// last firing answered, and the Me page weakly.
class GoalWriteTrigger : public std::enable_shared_from_this<GoalWriteTrigger> {
 public:
  GoalWriteTrigger(int64_t steps, std::weak_ptr<KVProfileViewController> page)
      : steps_(steps), page_(std::move(page)) {}

  // Needs an object owned by a shared_ptr, since shared_from_this fails without one. The queued
  // closure holds that ownership until fire has run.
  void arm() {
    platform::mainQueue().async([self = shared_from_this()] { self->fire(); });
  }

 private:
  // The write runs on the band queue so that the main thread does not wait for it. Only the result
  // is carried back, so retry_ is touched on the main thread alone.
  void fire() {
    BandLogicBase::bandQueue()->async([self = shared_from_this()] {
      const bool written = BandLogic::shareInstance()->setupLogic()->writeActivityGoal(self->steps_);
      platform::mainQueue().async([self, written] { self->answered(written); });
    });
  }

  void answered(bool written) {
    if (written) {
      succeeded();
      return;
    }
    // The count rises before the comparison: failures one to three make it 1, 2 and 3 and arm
    // again, the fourth makes it 4 and stops. After that no closure holds the object and it is
    // destroyed; the pending mark is not cleared on this path.
    if (++retry_ < KVProfileTargetVC::kBandWriteTries) arm();
  }

  void succeeded() {
    auto band = KVBandInfo::defaultBandInfo();
    // The pending mark is cleared and saved only once the write has succeeded, so a failed write
    // leaves it in place.
    band->updateNendWriteBandGoal(false);
    (void)band->saveToFile();
    KVBandDataManager::shared()->queryGoalDaysWithCallback(
        [page = page_](int64_t code, const base::json& value, const std::string&) {
          // A code other than 0 leaves the old figures on the Me page. With code 0, a value that
          // is not a number is shown as 0.
          if (code != 0) return;
          const std::string days = value.is_number() ? std::to_string(value.get<int64_t>()) : std::string("0");
          // The labels are changed on the main thread, whichever thread the query answers on. The
          // page is locked only there, as it may have gone or not yet loaded its view by then.
          platform::mainQueue().async([page, days] {
            auto me = page.lock();
            if (!me || !me->isViewLoaded()) return;
            const auto text = KVMDStyleHelper::targetAttributeStringWithTargetDaysStyle(days, 0);
            for (const auto& label : {me->labelAchievedDayContent(), me->labelNotBindAchievedDayContent()}) {
              label->setAttributedText(KVProfileDetailCell::alignedAs(*label, text));
            }
          });
        });
  }

  const int64_t steps_;
  std::weak_ptr<KVProfileViewController> page_;
  int retry_ = 0;
};

}  // namespace

KVProfileTargetVC::KVProfileTargetVC() = default;
KVProfileTargetVC::~KVProfileTargetVC() = default;

// The row counts follow from the ranges with both ends included: (30000 - 2000) / 1000 + 1 = 29
// and (5000 - 100) / 10 + 1 = 491. A change to a lowest goal or a step needs a matching change to
// the count. The headline type has two choices, though it is offered in a sheet and not in the
// picker.
long KVProfileTargetVC::rowsForType(uint64_t type) {
  switch (type) {
    case KVProfileTargetTypeSteps:
      return kStepRows;
    case KVProfileTargetTypeCalories:
      return kCalorieRows;
    case KVProfileTargetTypeHeadline:
      return 2;
    default:
      return 0;
  }
}

// Row 8 gives 8 * 1000 + 2000 = 10000 steps, row 40 gives 40 * 10 + 100 = 500 kcal. The row is not
// checked against rowsForType. For other types the row itself comes back.
int64_t KVProfileTargetVC::valueForRow(uint64_t type, long row) {
  if (type == KVProfileTargetTypeSteps) return row * kStepGoalStep + kLowestStepGoal;
  if (type == KVProfileTargetTypeCalories) return row * kCalorieGoalStep + kLowestCalorieGoal;
  return row;
}

// Reverses valueForRow and rounds down to a row inside the range: 10500 steps give 8500 / 1000 =
// 8, the row of 10000. Integer division truncates toward zero, so 1500 steps still give row 0,
// while 500 give -1 and no row. 40000 steps give 38, which is cut to the last row, 28.
std::optional<long> KVProfileTargetVC::preselectedRow(uint64_t type, int64_t goal) {
  int64_t row = 0;
  if (type == KVProfileTargetTypeSteps) {
    row = (goal - kLowestStepGoal) / kStepGoalStep;
  } else if (type == KVProfileTargetTypeCalories) {
    row = (goal - kLowestCalorieGoal) / kCalorieGoalStep;
  } else {
    return std::nullopt;
  }
  if (row < 0) return std::nullopt;
  return static_cast<long>(std::min<int64_t>(row, rowsForType(type) - 1));
}

// Builds the three rows, then the title bar, then the picker's overlay. The overlay is added last
// so that it covers both while it is open. Texts that depend on the goals are set later, in
// viewDidLoad.
void KVProfileTargetVC::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(width);
  navigationTitle_ = bar.title;
  // The button actions hold the screen weakly, because the screen owns the view that owns the
  // buttons; a strong reference would keep them all alive in a cycle.
  auto weak = weakSelfAs<KVProfileTargetVC>();
  bar.back->addAction([weak] {
    if (auto self = weak.lock()) self->goback();
  });

  const std::string titles[] = {base::localized("profile_targetSteps"), base::localized("state_steps_calories"),
                                base::localized("profile_goal_headline")};
  // Pointers to the label members, so that the loop can fill each one by its tag. The order of
  // both arrays must follow KVProfileTargetType: tag 1 uses entry 0.
  std::shared_ptr<platform::ui::Label>* values[] = {&labelStepGoalValue_, &labelConsumeGoalValue_,
                                                    &labelUserSelectedValue_};
  for (uint64_t tag = 1; tag <= 3; ++tag) {
    auto row = platform::ui::Button::create(Rect::make(0, kRowTop + double(tag - 1) * kRowHeight, width, kRowHeight));
    row->setBackgroundColor(platform::ui::Color::white());
    row->setAccessibilityIdentifier(kRowIdPrefix + std::to_string(tag));
    // The tag is passed on as the goal type, so the row numbers and the enum values have to stay
    // equal.
    row->addAction([weak, tag] {
      if (auto self = weak.lock()) self->tapAction(tag);
    });
    auto title = platform::ui::Label::create(Rect::make(kTargetMargin, 0, width / 2, kRowHeight));
    title->setText(titles[tag - 1]);
    title->setFont(KVAppFonts::systemFontOfSize(16));
    title->setTextColor(KVAppColor::kvDarkTextColor());
    auto value = platform::ui::Label::create(Rect::make(width / 2, 0, width / 2 - kTargetMargin, kRowHeight));
    value->setTextAlignment(platform::ui::TextAlignment::right);
    value->setFont(KVAppFonts::systemFontOfSize(16));
    value->setTextColor(KVAppColor::kvAppTintColor());
    *values[tag - 1] = value;
    // A half-point line along the row's foot, indented by the margin except under the last row,
    // where it spans the full width.
    auto line = platform::ui::View::create(
        Rect::make(tag == 3 ? 0 : kTargetMargin, kRowHeight - 0.5, width - (tag == 3 ? 0 : kTargetMargin), 0.5));
    line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
    for (const std::shared_ptr<platform::ui::View>& part :
         std::initializer_list<std::shared_ptr<platform::ui::View>>{title, value, line}) {
      // The parts lie on top of the button, so they must not take touches, or a tap on the text
      // would not reach the row.
      part->setUserInteractionEnabled(false);
      row->addSubview(part);
    }
    root->addSubview(row);
  }
  root->addSubview(bar.bar);

  // The picker's overlay: a dimming background and the panel below it.
  modelView_ = platform::ui::View::create(screen);
  // Starts hidden, as it covers the whole screen and would otherwise keep taps from the rows.
  modelView_->setHidden(true);
  pickerBackgroundView_ = platform::ui::View::create(screen);
  pickerBackgroundView_->setBackgroundColor(platform::ui::Color::black());
  pickerBackgroundView_->setAlpha(0);
  pickerViewContainer_ = platform::ui::View::create();
  pickerViewContainer_->setBackgroundColor(platform::ui::Color::white());
  pickerViewContainer_->layer()->setCornerRadius(5);
  pickerViewContainer_->setClipsToBounds(true);
  modelView_->addSubview(pickerBackgroundView_);
  modelView_->addSubview(pickerViewContainer_);
  // Ties one edge of the panel to the same edge of the overlay. A positive constant moves the edge
  // right or down, so the right and bottom insets are passed as negatives.
  auto edge = [this](Attribute attribute, double constant) {
    auto made = platform::ui::LayoutConstraint::make(pickerViewContainer_, attribute, Relation::equal, modelView_,
                                                     attribute, 1, constant);
    modelView_->addConstraint(made);
    return made;
  };
  edge(Attribute::left, kPanelInset);
  edge(Attribute::right, -kPanelInset);
  // Kept in a field because it is the one constraint that changes later: moving its constant
  // slides the panel in and out.
  pickerViewBottomConstraint_ = edge(Attribute::bottom, -kShownBottom);
  modelView_->addConstraint(
      platform::ui::LayoutConstraint::fixed(pickerViewContainer_, Attribute::height, kPanelHeight));

  // The panel is placed by constraints but its contents by fixed frames, so this width must match
  // the left and right insets above. On a screen 320 points wide it is 304.
  const double panelWidth = width - 2 * kPanelInset;
  cancelButton_ = platform::ui::Button::create(Rect::make(0, 0, 80, kPanelBarHeight));
  confirmButton_ = platform::ui::Button::create(Rect::make(panelWidth - 80, 0, 80, kPanelBarHeight));
  cancelButton_->setAccessibilityIdentifier(kCancelId);
  confirmButton_->setAccessibilityIdentifier(kConfirmId);
  for (const auto& button : {cancelButton_, confirmButton_}) {
    button->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
    button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    pickerViewContainer_->addSubview(button);
  }
  cancelButton_->addAction([weak] {
    if (auto self = weak.lock()) self->closePickerView();
  });
  confirmButton_->addAction([weak] {
    if (auto self = weak.lock()) self->confirmChangedTaget();
  });
  targetStepLabel_ = platform::ui::Label::create(Rect::make(80, 0, panelWidth - 160, kPanelBarHeight));
  targetStepLabel_->setTextAlignment(platform::ui::TextAlignment::center);
  targetStepLabel_->setFont(KVAppFonts::boldSystemFontOfSize(16));
  targetStepLabel_->setTextColor(KVAppColor::kvDarkTextColor());
  pickerViewContainer_->addSubview(targetStepLabel_);
  pickerView_ =
      platform::ui::PickerView::create(Rect::make(0, kPanelBarHeight, panelWidth, kPanelHeight - kPanelBarHeight));
  pickerViewContainer_->addSubview(pickerView_);
  root->addSubview(modelView_);
  setView(root);
}

void KVProfileTargetVC::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  navigationTitle_->setText(base::localized("profile_MyTarget"));
  const base::Date now = platform::Clock::current().now();
  auto profile = KVUserInfo::defaultUserInfo();
  // Today's goals are copied into the shared profile first, because updateGoalValues at the end
  // reads the labels' numbers from there.
  profile->setStepGoal(static_cast<uint64_t>(KVUserGoalHandler::stepGoalOnDate(now)));
  profile->setConsumptionGoal(static_cast<uint64_t>(KVUserGoalHandler::consumptionGoalOnDate(now)));
  profile->setDefaultGoalType(KVUserGoalHandler::defaultGoalOnDate(now));
  cancelButton_->setTitle(base::localized("public_cancel"), platform::ui::ControlState::normal);
  confirmButton_->setTitle(base::localized("public_confirm"), platform::ui::ControlState::normal);
  auto self = selfAs<KVProfileTargetVC>();
  // Until a row is tapped currentType is 0, for which rowsForType reports no rows, so the wheel
  // starts empty.
  pickerView_->dataSource = self;
  pickerView_->delegate = self;
  updateGoalValues();
}

void KVProfileTargetVC::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
}

// Reads only the shared profile, so callers have to store a new goal there before they call this.
void KVProfileTargetVC::updateGoalValues() {
  auto profile = KVUserInfo::defaultUserInfo();
  labelStepGoalValue_->setText(base::stringWithFormat("%ld", static_cast<long>(profile->stepGoal())));
  labelConsumeGoalValue_->setText(base::stringWithFormat("%ld", static_cast<long>(profile->consumptionGoal())));
  labelUserSelectedValue_->setText(headlineText(profile->defaultGoalType()));
}

void KVProfileTargetVC::tapAction(uint64_t tag) {
  // Set before anything opens, because the picker's callbacks and confirmChangedTaget read it to
  // know which goal is meant.
  currentType = tag;
  didselectedCell();
}

void KVProfileTargetVC::didselectedCell() {
  if (currentType == KVProfileTargetTypeHeadline) {
    auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "", selfAs<KVProfileTargetVC>(), base::localized("public_cancel"), "", {headlineText(0), headlineText(1)});
    if (sheet) sheet->showInView(view());
    return;
  }
  if (currentType == KVProfileTargetTypeSteps || currentType == KVProfileTargetTypeCalories) showPicker();
}

// The sign is turned because the constraint measures downward from the overlay's foot: 8 puts the
// panel 8 points above it, and -kPanelHeight puts it wholly below the screen.
void KVProfileTargetVC::setPanelBottom(double distance) { pickerViewBottomConstraint_->setConstant(-distance); }

// Places the panel below the screen, slides it up while the background dims, and sets the wheel to
// the goal for today.
void KVProfileTargetVC::showPicker() {
  modelView_->setHidden(false);
  setPanelBottom(-kPanelHeight);
  pickerBackgroundView_->setAlpha(0);
  // Applies the parked position at once. Without this pass the slide would start from wherever the
  // panel was last laid out. The layout call inside the animation then moves it to the new
  // constant.
  modelView_->layoutIfNeeded();
  setPanelBottom(kShownBottom);
  auto weak = weakSelfAs<KVProfileTargetVC>();
  platform::ui::View::animate(kSlideDuration, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->modelView_->layoutIfNeeded();
    self->pickerBackgroundView_->setAlpha(kDimmedAlpha);
  });
  targetStepLabel_->setText(
      base::localized(currentType == KVProfileTargetTypeSteps ? "profile_targetSteps" : "state_steps_calories"));
  // The reload has to come before the selection, since the two goal types have different row
  // counts and the wheel may still hold the other type's rows.
  pickerView_->reloadAllComponents();
  const base::Date now = platform::Clock::current().now();
  const int64_t goal = currentType == KVProfileTargetTypeSteps ? KVUserGoalHandler::stepGoalOnDate(now)
                                                               : KVUserGoalHandler::consumptionGoalOnDate(now);
  // A goal too low for the range yields no row, and then nothing is selected here.
  if (std::optional<long> row = preselectedRow(currentType, goal))
    pickerView_->selectRowInComponentAnimated(*row, 0, false);
}

// Slides the panel out and clears the dimming. Cancel uses this alone, so nothing is stored on
// that way.
void KVProfileTargetVC::closePickerView() {
  setPanelBottom(-kPanelHeight);
  auto weak = weakSelfAs<KVProfileTargetVC>();
  platform::ui::View::animate(
      kSlideDuration,
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->modelView_->layoutIfNeeded();
        self->pickerBackgroundView_->setAlpha(0);
      },
      [weak](bool) {
        // The overlay is hidden only when the animation ends; hidden earlier, the slide would not
        // be seen.
        if (auto self = weak.lock()) self->modelView_->setHidden(true);
      });
}

// Turns the selected row into a value by the current type and stores it. Calories go to the goal
// handler under today's date, steps go to the band's record and, if it is connected, to the band.
// Both also go to the profile, which the label refresh below depends on.
void KVProfileTargetVC::confirmChangedTaget() {
  const long row = pickerView_->selectedRowInComponent(0);
  const int64_t value = valueForRow(currentType, row);
  auto profile = KVUserInfo::defaultUserInfo();
  if (currentType == KVProfileTargetTypeCalories) {
    KVUserGoalHandler::updateConsumptionGoalOnDate(value, platform::Clock::current().now());
    profile->setConsumptionGoal(static_cast<uint64_t>(value));
  } else if (currentType == KVProfileTargetTypeSteps) {
    startSetupGoalToFit(value);
    profile->setStepGoal(static_cast<uint64_t>(value));
  }
  closePickerView();
  updateGoalValues();
  uploadGoals();
}

void KVProfileTargetVC::actionSheetClickedButtonAtIndex(KVActionSheet&, long index) {
  // A negative index means that neither goal was chosen, so nothing is stored or uploaded.
  // Otherwise 0 stands for steps and 1 for calories, as listed in didselectedCell.
  if (index < 0) return;
  KVUserInfo::defaultUserInfo()->setDefaultGoalType(index);
  updateGoalValues();
  uploadGoals();
}

// Failures are not shown: the profile keeps its change marks for a later upload.
void KVProfileTargetVC::uploadGoals() {
  // The profile and the goal setting go up as two separate requests, and the second does not
  // depend on how the first ends.
  std::make_shared<KVProfileNetworkTask>()->updateInfoWithCompeletion(
      [](bool, const std::optional<std::string>&, const base::json&, int64_t) {});
  (void)KVUserSettingNetworkTask::uploadGoalToServer();
}

void KVProfileTargetVC::startSetupGoalToFit(int64_t steps) {
  auto band = KVBandInfo::defaultBandInfo();
  // Stored and saved before the connection is checked, so the new goal is on record whether or not
  // a write follows.
  band->updateGoal(steps);
  (void)band->saveToFile();
  // A band that is not connected keeps the goal flagged for its next set-up.
  if (!BandLogic::shareInstance()->isConnectedBand()) return;
  // The pointer made here is dropped at the end of the statement; the closure queued by arm keeps
  // the trigger alive. It receives the weak page reference and not this screen, so closing the
  // screen does not stop the tries.
  std::make_shared<GoalWriteTrigger>(steps, controller)->arm();
}

void KVProfileTargetVC::goback() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

long KVProfileTargetVC::numberOfComponentsInPickerView(platform::ui::PickerView&) { return 1; }

// The count follows currentType, so the picker must be reloaded after that changes, as showPicker
// does.
long KVProfileTargetVC::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, long) {
  return rowsForType(currentType);
}

// Builds a new label for each request and does not use the offered view. The number comes from
// valueForRow, the same function confirmChangedTaget uses, so the value shown on a row is the
// value that gets stored.
std::optional<std::shared_ptr<platform::ui::View>> KVProfileTargetVC::pickerViewViewForRowForComponentReusingView(
    platform::ui::PickerView&, long row, long, const std::shared_ptr<platform::ui::View>&) {
  auto label = platform::ui::Label::create();
  label->setFont(platform::ui::Font::systemFontOfSize(kPickerFontSize));
  label->setTextColor(platform::ui::Color::black());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  const char* unit = currentType == KVProfileTargetTypeSteps ? "unit_step" : "unit_calorie";
  label->setText(
      base::stringWithFormat("%ld %@", static_cast<long>(valueForRow(currentType, row)), base::localized(unit)));
  label->sizeToFit();
  return std::shared_ptr<platform::ui::View>(label);
}
