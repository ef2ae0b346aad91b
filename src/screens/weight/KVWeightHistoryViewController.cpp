/*
 * Shows one member's weighing history and lets the user delete the weighing currently being read.
 * The model is built from memberId and handed to a single tall history cell just before display.
 * That cell reports the time of the weighing under its column, which becomes both the title and
 * the key of a later delete request. Deleting runs from the button through a confirmation and a
 * network check to the request, and success rebuilds the model and reloads the table.
 */
#include "screens/weight/KVWeightHistoryViewController.h"

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVFamilyMemberManager.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::Rect;

// The table may outlive the screen if something else still holds it, so its links back are cleared
// here.
KVWeightHistoryViewController::~KVWeightHistoryViewController() {
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

std::shared_ptr<KVWeightHistoryViewController> KVWeightHistoryViewController::initWithMemberId(
    const std::string& memberId) {
  auto screen = std::make_shared<KVWeightHistoryViewController>();
  // Has to be set before the view loads, because viewDidLoad builds the model from it.
  screen->memberId = memberId;
  return screen;
}

// Makes the views without keeping references to them. The accessibility identifiers are the link:
// viewDidLoad finds the table, title and buttons by them.
std::shared_ptr<platform::ui::View> KVWeightHistoryViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, {}, {.back = kBackId, .title = kTitleId},
                                                 screens::weight::detail::kTitleBarLook)
                       .bar);
  auto remove = platform::ui::Button::create(Rect::make(w - 68, 20, 64, 44));
  remove->setTitle(base::localized("btn_delete"), platform::ui::ControlState::normal);
  remove->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  remove->setTitleColor(KVAppColor::kvDisabledLightGrayTextColor(), platform::ui::ControlState::disabled);
  remove->setAccessibilityIdentifier(kDeleteId);
  // Added after the title bar, so it lies on top of it.
  root->addSubview(remove);
  auto table = platform::ui::TableView::create(Rect::make(0, kBarHeight, w, screen.size.height - kBarHeight));
  table->setBackgroundColor(Color::white());
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

std::string KVWeightHistoryViewController::monthNameForMonth(int month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A number outside 1 to 12 gives an empty name, including the 0 that atoi returns for an empty
  // month.
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

// Cuts the formatted text by position. After the year, "03-07 08:05" yields month "03", day "07"
// and time "08:05". The length checks matter because substr throws when its start lies beyond the
// end of a shorter string.
std::string KVWeightHistoryViewController::titleForDate(base::Date date) {
  const std::string formatted = base::Calendar::format(date, "yyyy-MM-dd HH:mm", base::DateLocale::Default);
  // "MM-dd HH:mm" once the year and its dash are gone.
  const std::string rest = formatted.size() > 5 ? formatted.substr(5) : std::string();
  const std::string month = rest.substr(0, 2);
  const std::string day = rest.size() > 3 ? rest.substr(3, 2) : std::string();
  const std::string time = rest.size() > 6 ? rest.substr(6) : std::string();
  // This language setting gets "Mar 07 08:05"; the others get the numeric form "03月07日 08:05".
  if (KVAPPLanguage::getCurrentAppLanguage() == KVAppLanguageCodeOther) {
    return base::stringWithFormat("%@ %@ %@", monthNameForMonth(std::atoi(month.c_str())), day, time);
  }
  return base::stringWithFormat("%@月%@日 %@", month, day, time);
}

void KVWeightHistoryViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  auto table = outlet<platform::ui::TableView>(root, kTableId);
  tableView = table;
  naviLabel = outlet<platform::ui::Label>(root, kTitleId);
  // The buttons belong to the view this screen owns, so a strong capture in their actions would
  // keep the screen alive through a cycle.
  auto weak = weakSelfAs<KVWeightHistoryViewController>();
  if (auto back = outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->back();
    });
  }
  if (auto remove = outlet<platform::ui::Button>(root, kDeleteId)) {
    remove->setEnabled(false);  // until a weighing has been read
    remove->addAction([weak] {
      if (auto self = weak.lock()) self->deleteButtonAction();
    });
  }
  // Comes before the table gets its data source, so the model exists by the time a cell is
  // displayed.
  configDataSource();
  if (table) {
    table->delegate = selfAs<KVWeightHistoryViewController>();
    table->dataSource = selfAs<KVWeightHistoryViewController>();
  }
}

// Replaces the model as a whole; used at load and again after a successful delete.
void KVWeightHistoryViewController::configDataSource() { model = KVWeightModel::initWithMemberId(memberId); }

void KVWeightHistoryViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  // Dark status bar content suits this light screen; viewWillDisappear switches back to light
  // content.
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVWeightHistoryViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

// The single row is the whole history, since all curves share one cell.
size_t KVWeightHistoryViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return 1; }

std::optional<std::shared_ptr<platform::ui::View>> KVWeightHistoryViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table, size_t) {
  auto header = platform::ui::View::create(Rect::make(0, 0, table.bounds().size.width, kHeaderHeight));
  header->setBackgroundColor(Color::white());
  return header;
}

std::shared_ptr<platform::ui::TableViewCell> KVWeightHistoryViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath&) {
  auto cell = std::dynamic_pointer_cast<KVWeightHistoryCell>(
      table.dequeueReusableCellWithIdentifier(KVWeightHistoryCell::kIdentifier));
  // Nothing to reuse means loading from the interface file. If that fails too, a blank cell is
  // returned so that the table still gets one.
  if (!cell) cell = KVWeightHistoryCell::fromNib();
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  // Set before the cell is configured, because configuring it already reports the first weighing's
  // time.
  cell->delegate = selfAs<KVWeightHistoryViewController>();
  return cell;
}

void KVWeightHistoryViewController::tableViewWillDisplayCellForRowAtIndexPath(platform::ui::TableView&,
                                                                              platform::ui::TableViewCell& cell,
                                                                              const platform::ui::IndexPath&) {
  // The blank fallback cell fails the cast and is left as it is.
  if (auto* history = dynamic_cast<KVWeightHistoryCell*>(&cell); history && model) history->configRecordsGraph(*model);
}

// Arrives once per curve for a single reading and again during scrolling, so it has to stay cheap
// and repeatable. The time stored here identifies the record to delete.
void KVWeightHistoryViewController::createTimeForCurrentWeightRecord(base::Date date) {
  createTime = date;
  if (auto title = naviLabel.lock()) title->setText(titleForDate(date));
  if (auto remove = platform::ui::outlet<platform::ui::Button>(view(), kDeleteId)) remove->setEnabled(true);
}

void KVWeightHistoryViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVWeightHistoryViewController::deleteButtonAction() {
  // No request can go out without the time of a weighing read.
  if (!createTime) return;
  // The question quotes the title, so the user confirms the same weighing that the screen names.
  const std::string date = naviLabel.lock() ? naviLabel.lock()->text() : std::string();
  auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", base::stringWithFormat(base::localized("delete_weight_record"), date),
      selfAs<KVWeightHistoryViewController>(), base::localized("public_cancel"), {base::localized("btn_delete")});
  alert->show();
}

void KVWeightHistoryViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  // Cancelling needs no action, as nothing has been started yet.
  if (buttonIndex == alertView.firstOtherButtonIndex()) willDeleteWeight();
}

void KVWeightHistoryViewController::willDeleteWeight() {
  // Checked before the progress display appears, so being offline ends with just an error message.
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  // From here on each way out of didDeleteWeight has to dismiss this display.
  ZRProgressHUD::showHUDWithStatus(base::localized("public_deleting"));
  didDeleteWeight();
}

void KVWeightHistoryViewController::didDeleteWeight() {
  // Guards the dereference below and still takes the progress display down.
  if (!createTime) return ZRProgressHUD::dismiss();
  auto weak = weakSelfAs<KVWeightHistoryViewController>();
  // The request can finish after the screen has been popped, so the handler holds it weakly and
  // skips the screen's part if it is gone.
  KVFamilyMemberManager::defaultManager()->deleteFamilyMemberWeightRecordsWithMemberIdDeleteGeneratedTimeCompeletion(
      memberId, *createTime, [weak](const base::json&, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (self) {
          if (error) {
            // On failure the model and table stay as they were, and the weighing remains visible.
            self->showDeleteWeightFailureAlert();
          } else {
            // The model is rebuilt before the reload, since the cell is configured from it when
            // shown again.
            self->configDataSource();
            if (auto table = self->tableView.lock()) table->reloadData();
          }
        }
        // Outside the check for the screen, so the progress display goes away even if the user has
        // left.
        ZRProgressHUD::dismiss();
      });
}

// Has one button and no delegate, because acknowledging the message leads to nothing further.
void KVWeightHistoryViewController::showDeleteWeightFailureAlert() {
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", base::localized("delete_failed_alert"), {}, base::localized("public_Iknow"))
      ->show();
}
