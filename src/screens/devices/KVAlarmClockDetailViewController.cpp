/*
 * Lets the user set an alarm's time and repeat days on one working model, then hands that model to
 * a delegate. Loading the view binds the outlets, sets the time picker and copies the section
 * list, from which the table callbacks answer. A day choice comes back through the select
 * delegate, goes straight into the model and rebuilds the list, while the picked time stays in the
 * picker until save writes it. Save and delete call the weakly held delegate first and pop the
 * screen afterwards.
 */
#include "screens/devices/KVAlarmClockDetailViewController.h"

#include <algorithm>

#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVAlarmClockDetailCell.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kTopInset = 15;
constexpr double kIndicatorTopInset = -10;
constexpr double kFooterSide = 16;
constexpr double kOtherHeaderHeight = 36;
constexpr double kSaveWidth = 60;

// The tips under the first section: a clear view as wide as the list, its
// label 16 points in from each side.
class TipsFooter : public platform::ui::View {
 public:
  using View::View;
  // Set by the footer callback once the label is a subview; until then layout has nothing to
  // place.
  std::shared_ptr<platform::ui::Label> label;

 protected:
  // Takes the label's frame from the current bounds on each pass, so the text follows a change in
  // the footer's width: 375 gives a label of 343, and anything under 32 gives 0 instead of a
  // negative width.
  void layoutSubviews() override {
    View::layoutSubviews();
    const Rect b = bounds();
    if (label)
      label->setFrame(Rect::make(kFooterSide, 0, std::max(0.0, b.size.width - 2 * kFooterSide), b.size.height));
  }
};

}  // namespace

KVAlarmClockDetailViewController::~KVAlarmClockDetailViewController() {
  // The observer is registered under this object's address, so the entry must go before that
  // address stops being valid.
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<platform::ui::View> KVAlarmClockDetailViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto picker = platform::ui::DatePicker::create();
  picker->setAccessibilityIdentifier(kPickerId);
  picker->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(picker);
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

void KVAlarmClockDetailViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  // The outlets come first: configureDatePicker() returns without effect while datePicker is null,
  // and the table set-up below uses tableView directly.
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  datePicker = outlet<platform::ui::DatePicker>(root, kPickerId);
  configureDatePicker();
  // The callbacks below hold the screen weakly. A strong pointer kept by the notification centre
  // would keep the screen alive, and the destructor that removes the observer would never run.
  auto weak = weakSelfAs<KVAlarmClockDetailViewController>();
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification,
                                                        [weak](const base::Notification&) {
                                                          if (auto self = weak.lock()) self->configureDatePicker();
                                                        });
  // One cell class serves both identifiers. The identifier is passed on to the cell, whose build()
  // chooses its layout by it, so both names must be registered before a row is dequeued.
  for (const char* nib : {KVAlarmClockDetailCell::kNibName, KVAlarmClockDetailCell::kDeleteNibName}) {
    tableView->registerCellForReuseIdentifier(nib, [](const std::string& identifier) {
      return platform::ui::TableViewCell::make<KVAlarmClockDetailCell>(platform::ui::TableViewCellStyle::plain,
                                                                       identifier);
    });
  }
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // With scrolling off, the rows have to fit under the picker. When editing, they need 1 + 50 + 49
  // for the first section and 36 + 50 for the second, 186 points below the top inset of 15.
  tableView->setScrollEnabled(false);
  tableView->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
  tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{kIndicatorTopInset, 0, 0, 0};
  auto self = selfAs<KVAlarmClockDetailViewController>();
  tableView->dataSource = self;
  tableView->delegate = self;
  // Until this has run, dataSource_ is empty and the callbacks report no sections.
  configureDataSource();

  navigationTitle = looks::setUpNavigationBar(*this, base::localized("alarmClock_setClock"), kBackId, [weak] {
    if (auto screen = weak.lock()) screen->buttonBackTapped();
  });
  buttonSave = looks::barButton(kSaveId, "", [weak] {
    if (auto screen = weak.lock()) screen->buttonSaveTapped();
  });
  // Fixes only the width and keeps the height the button already has.
  buttonSave->setFrame(Rect::make(0, 0, kSaveWidth, buttonSave->bounds().size.height));
  buttonSave->setTitle(base::localized("public_save"), platform::ui::ControlState::normal);
  buttonSave->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  buttonSave->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  navigationItem().setRightBarButtonItem(platform::ui::BarButtonItem::withCustomView(buttonSave));
}

void KVAlarmClockDetailViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double top = looks::navigationBarHeight(*this);
  const double pickerHeight = platform::ui::DatePicker::kDefaultHeight;
  if (datePicker) datePicker->setFrame(Rect::make(0, top, bounds.size.width, pickerHeight));
  if (tableView) {
    // The table takes the height left under the bar and the picker. For instance, a bar of 64 and
    // a picker of 200 in a view 800 high put the table at 264 with a height of 536; if nothing is
    // left, the height is 0.
    const double y = top + pickerHeight;
    tableView->setFrame(Rect::make(0, y, bounds.size.width, std::max(0.0, bounds.size.height - y)));
  }
}

void KVAlarmClockDetailViewController::configureDatePicker() {
  if (!datePicker) return;
  // The picker shows in base::Calendar's default locale, calendar and time
  // zone, which follow the settings as they change.
  datePicker->setDatePickerMode(platform::ui::DatePickerMode::time);
  // Without a model the picker falls back to the present time.
  const base::Date shown = model ? model->time : platform::Clock::current().now();
  datePicker->setDate(shown.timeIntervalSince1970(), false);
}

// Needs model and viewType set beforehand. Without a model the list is emptied and the table has
// no sections; any view type other than kViewTypeAdd gets the list with the delete row.
void KVAlarmClockDetailViewController::configureDataSource() {
  if (!model) {
    dataSource_.clear();
    return;
  }
  auto factory = KVAlarmClockDetailCellModelFactory::sharedInstance();
  // The assignment copies the factory's vectors, because the shared factory overwrites its own
  // list on the next build. The row objects themselves are shared, not copied.
  dataSource_ = viewType == kViewTypeAdd ? factory->alarmClockDetailAddCellModelsWithAlarmClockCellModel(*model)
                                         : factory->alarmClockDetailCellModelsWithAlarmClockCellModel(*model);
}

size_t KVAlarmClockDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<size_t> KVAlarmClockDetailViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVAlarmClockDetailViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // at() throws for a path outside the list, so dataSource_ must not shrink without the table
  // being told.
  const auto& rows = dataSource_.at(path.section);
  const auto& row = rows.at(path.row);
  const char* identifier = row->itemType == KVAlarmClockDetailCellModel::kItemTypeDelete
                               ? KVAlarmClockDetailCell::kDeleteNibName
                               : KVAlarmClockDetailCell::kNibName;
  // The static cast holds only because viewDidLoad() registers both identifiers with a maker of
  // KVAlarmClockDetailCell; registering another class under either name would make it undefined
  // behaviour.
  auto cell = std::static_pointer_cast<KVAlarmClockDetailCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(identifier, path));
  cell->configureWithModel(row);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  return cell;
}

std::optional<double> KVAlarmClockDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVAlarmClockDetailViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                          size_t section) {
  return section == 0 ? 1 : kOtherHeaderHeight;
}

std::optional<double> KVAlarmClockDetailViewController::tableViewHeightForFooterInSection(platform::ui::TableView&,
                                                                                          size_t section) {
  return section == 0 ? kFooterHeight : 0;
}

std::optional<std::shared_ptr<platform::ui::View>> KVAlarmClockDetailViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table, size_t section) {
  // Sections after the first answer with an optional that does hold a value, a null view, which is
  // not the same as an empty optional.
  if (section != 0) return std::shared_ptr<platform::ui::View>();
  auto footer = std::make_shared<TipsFooter>(Rect::make(0, 0, table.bounds().size.width, kFooterHeight));
  footer->setBackgroundColor(platform::ui::Color::clear());
  auto tips = platform::ui::Label::create();
  tips->setAccessibilityIdentifier(kFooterLabelId);
  tips->setNumberOfLines(0);
  tips->setTextColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.36));
  tips->setFont(KVAppFonts::systemFontOfSize(12));
  tips->setText(base::localized("clock_alarmClock_tips"));
  footer->addSubview(tips);
  footer->label = tips;
  // The label was attached after the footer was made, so a layout pass is requested to give it its
  // frame.
  footer->setNeedsLayout();
  return footer;
}

void KVAlarmClockDetailViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                        const platform::ui::IndexPath& path) {
  // Done before the range check, so the highlight is cleared even when the path no longer matches
  // a row.
  table.deselectRowAtIndexPath(path, true);
  if (path.section >= dataSource_.size() || path.row >= dataSource_[path.section].size()) return;
  // Copying the shared pointer keeps the row alive even if the list is rebuilt while the selection
  // is handled.
  const auto row = dataSource_[path.section][path.row];
  if (row->itemType == KVAlarmClockDetailCellModel::kItemTypeRepeat) {
    auto picker = std::make_shared<KVAlarmClockSelectViewController>();
    // The day picker receives this same model object, not a copy. Its choice comes back through
    // alarmClockSelectViewControllerDidSelectWeekdays(), for which this screen must be its
    // delegate.
    picker->model = model;
    picker->setDelegate(selfAs<KVAlarmClockDetailViewController>());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
  } else if (row->itemType == KVAlarmClockDetailCellModel::kItemTypeDelete) {
    // The delegate is told while this screen is still on the stack. If it is gone, the screen just
    // pops.
    if (auto delegate = delegate_.lock())
      delegate->alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(*this, model);
    pop();
  }
}

void KVAlarmClockDetailViewController::buttonSaveTapped() {
  if (!model) return;
  // Only the hour and minute come from the picker; the other fields stay as
  // currentDateComponents() gives them. With the picker at 08:15, an alarm whose time lay on an
  // earlier day moves to 08:15 on the current date.
  base::DateComponents c = KVAlarmClockCellModelFactory::currentDateComponents();
  const base::DateComponents picked = base::Calendar::components(base::Date{datePicker ? datePicker->date() : 0});
  c.hour = picked.hour;
  c.minute = picked.minute;
  // When the components give no date, the model keeps its earlier time and the steps below still
  // run.
  if (auto time = base::Calendar::dateFromComponents(c); time.ok()) model->time = *time;
  // Kept alive through the pop below.
  auto self = selfAs<KVAlarmClockDetailViewController>();
  // Locked once and held to the end of the method, so the object that receives the model is also
  // the one asked for the tips after the pop.
  auto delegate = delegate_.lock();
  if (delegate) {
    if (viewType == kViewTypeAdd) {
      delegate->alarmClockDetailViewControllerDidAddAlarmClockCellModel(*this, model);
    } else {
      delegate->alarmClockDetailViewControllerDidEditAlarmClockCellModel(*this, model);
    }
  }
  pop();
  // Comes after pop() on purpose: were the delegate to push a page before it, the pop would take
  // away that page instead of this screen.
  if (delegate) delegate->showShutDownClockTips();
  TLEnergyEventManager::eventFinished(kEnergyEvent);
}

void KVAlarmClockDetailViewController::buttonBackTapped() { pop(); }

void KVAlarmClockDetailViewController::pop() {
  // Does nothing when the screen is not inside a navigation controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVAlarmClockDetailViewController::alarmClockSelectViewControllerDidSelectWeekdays(
    KVAlarmClockSelectViewController&, const std::vector<int64_t>& weekdays) {
  if (!model) return;
  // The argument is const, so a copy is sorted: a choice of 5, 1, 3 is stored as 1, 3, 5 whatever
  // order the days were tapped in.
  std::vector<int64_t> sorted = weekdays;
  std::sort(sorted.begin(), sorted.end());
  model->cycleArray = sorted;
  // Must follow the change to cycleArray and precede the reload: the repeat row holds text taken
  // when it was built, and the reloaded cell reads it from dataSource_.
  configureDataSource();
  // Asks the table for its own counts, so no reload is requested for a row it does not have.
  // Section 0, row 0 is the repeat row when adding and when editing.
  if (tableView && tableView->numberOfSections() > 0 && tableView->numberOfRowsInSection(0) > 0) {
    tableView->reloadRowsAtIndexPaths({{0, 0}}, platform::ui::TableViewRowAnimation::automatic);
  }
}
