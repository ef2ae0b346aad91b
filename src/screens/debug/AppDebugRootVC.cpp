/*
 * Runs a menu whose row texts serve both as labels and as keys. viewDidLoad fills the list, the
 * table callbacks read it, and a tap compares the row's text to decide what opens: a screen of
 * this storyboard by its identifier, or an application screen by its class name. The storyboard
 * itself is code: registerStoryboard must have run before presentAppDebugRootVC can find it, and
 * both its initial controller and the menu's own screens come from
 * instantiateViewControllerWithIdentifier.
 */
#include "screens/debug/AppDebugRootVC.h"

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "screens/debug/AppDebugChangeTestServerVC.h"
#include "screens/debug/AppDebugSettingsVC.h"
#include "ui/navigation/Presenting.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"

namespace {
constexpr const char* kErrorDomain = "screens.debug";
// Shown in the table and compared on a tap, so changing this text changes the label and the key
// together.
constexpr const char* kChangeTestHostRow = "changeTestHost";
constexpr const char* kAppSettingsRow = "appSettings";
// A development entry: the e-mail log-in screen, which no flow opens.
constexpr const char* kEmailLoginRow = "emailLogin";
constexpr const char* kEmailLoginClass = ui::screen::KVUSLoginViewController;
// A development entry: the weight screen, which otherwise opens from screens not built yet.
constexpr const char* kWeightScreenRow = "weightScreen";
constexpr const char* kWeightScreenClass = ui::screen::KVWeightViewController;
// Development entries: the scale's bind and device page, which the device pages do not open.
constexpr const char* kScaleSearchRow = "scaleSearch";
constexpr const char* kScaleSearchClass = ui::screen::KVSearchScaleViewController;
constexpr const char* kScalePageRow = "scalePage";
constexpr const char* kScalePageClass = ui::screen::KVScaleViewController;

// The class a development entry pushes; none for the other rows.
const char* developmentClass(const std::string& row) {
  // Compares contents, not pointers, as `row` is a std::string. A new development entry needs a
  // line here and its text in dataArr_; with the text alone its row would do nothing.
  if (row == kEmailLoginRow) return kEmailLoginClass;
  if (row == kWeightScreenRow) return kWeightScreenClass;
  if (row == kScaleSearchRow) return kScaleSearchClass;
  if (row == kScalePageRow) return kScalePageClass;
  return nullptr;
}
constexpr double kBarBottom = 64;
}  // namespace

// The maker runs when the storyboard is loaded and wraps a new menu in a new navigation
// controller. It takes root.value() without a check, which holds as long as the identifier
// "AppDebugRootVC" stays among those known below.
base::Status AppDebugRootVC::registerStoryboard() {
  return platform::ui::NibRegistry::shared().registerStoryboard(kStoryboardName, [] {
    auto root = instantiateViewControllerWithIdentifier("AppDebugRootVC");
    return std::static_pointer_cast<platform::ui::ViewController>(
        platform::ui::NavigationController::withRootViewController(root.value()));
  });
}

base::Result<std::shared_ptr<platform::ui::ViewController>> AppDebugRootVC::instantiateViewControllerWithIdentifier(
    const std::string& identifier) {
  if (identifier == "AppDebugRootVC") return std::shared_ptr<platform::ui::ViewController>(new AppDebugRootVC());
  if (identifier == "AppDebugChangeTestServerVC") {
    return std::shared_ptr<platform::ui::ViewController>(std::make_shared<AppDebugChangeTestServerVC>());
  }
  if (identifier == "AppDebugSettingsVC") {
    return std::shared_ptr<platform::ui::ViewController>(std::make_shared<AppDebugSettingsVC>());
  }
  return base::Error{kErrorDomain, 1,
                     "the storyboard \"" + std::string(kStoryboardName) + "\" has no screen \"" + identifier + "\""};
}

void AppDebugRootVC::presentAppDebugRootVC() {
  // Presenting can fail without harm to the caller: the error ends as a console line and the
  // function returns as usual.
  if (base::Status shown = ui::presentStoryboardOverKeyWindow(kStoryboardName); !shown.ok()) {
    platform::Console::write("AppDebug: " + shown.error().message);
  }
}

void AppDebugRootVC::loadView() {
  // The table starts below the navigation bar (status bar and bar, 64 points).
  const platform::ui::Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // The table takes what is left below the bar: 603 points on a screen 667 high.
  tableView_ = platform::ui::TableView::create(
      platform::ui::Rect::make(0, kBarBottom, screen.size.width, screen.size.height - kBarBottom));
  root->addSubview(tableView_);
  // The identifier must be registered before the table asks for its first cell; here that comes
  // before viewDidLoad attaches the data source.
  tableView_->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make(platform::ui::TableViewCellStyle::plain, identifier);
  });
  setView(root);
}

void AppDebugRootVC::viewDidLoad() {
  setTitle(KVUserInfo::defaultUserInfo()->getUserId());
  // The rows are filled in before the data source is set, so the table's first count already finds
  // all seven. The version row reads "ALGO Ver: 1.0.77" and matches no key, which makes it a plain
  // label.
  dataArr_ = {kChangeTestHostRow, base::stringWithFormat("ALGO Ver: %s", kAlgorithmVersion),
              kAppSettingsRow,    kEmailLoginRow,
              kWeightScreenRow,   kScaleSearchRow,
              kScalePageRow};
  auto self = selfAs<AppDebugRootVC>();
  tableView_->dataSource = self;
  tableView_->delegate = self;
  // The menu holds its navigation item and, through it, the Done button; a strong capture in the
  // button's action would close that circle and keep the menu alive after it is dismissed.
  std::weak_ptr<AppDebugRootVC> weak = self;
  navigationItem().setRightBarButtonItem(platform::ui::BarButtonItem::withTitle(
      "Done",
      [weak] {
        if (auto menu = weak.lock()) menu->dismiss();
      },
      platform::ui::BarButtonItem::Style::done));
}

// Moves from the menu to a screen in the application beneath it. Without a navigation controller
// around the menu nothing happens.
void AppDebugRootVC::openDevelopmentScreen(const std::shared_ptr<platform::ui::ViewController>& screen) {
  auto menu = navigationController();
  if (!menu) return;
  // The innermost stack a person sees under the menu: through each stack's
  // top and the tab bar's selected tab.
  std::shared_ptr<platform::ui::NavigationController> stack;
  // Walks down from the controller that presented the menu. With a tab bar at the root: its
  // selected tab is a navigation controller, which is noted; its top is a plain screen, which ends
  // the walk. With stacks inside stacks the last one noted wins. An empty stack or no selected tab
  // gives null and ends it too.
  for (auto under = menu->presentingViewController(); under;) {
    if (auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(under)) {
      under = tabs->selectedViewController();
    } else if (auto found = std::dynamic_pointer_cast<platform::ui::NavigationController>(under)) {
      stack = found;
      under = found->topViewController();
    } else {
      break;
    }
  }
  if (!stack) {
    menu->pushViewController(screen, true);
    return;
  }
  // The stack was looked up first because a dismissed menu no longer has a presenting controller
  // to start from. The dismissal is not animated, so the push that follows is the one transition
  // seen.
  menu->dismissViewControllerAnimated(false);
  // Has to be set before the push, which is when the navigation controller reads it.
  screen->hidesBottomBarWhenPushed = true;
  stack->pushViewController(screen, true);
}

void AppDebugRootVC::dismiss() {
  // Asks the navigation controller, since that is what was presented and the menu is merely its
  // root.
  if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

size_t AppDebugRootVC::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return dataArr_.size(); }

std::shared_ptr<platform::ui::TableViewCell> AppDebugRootVC::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, indexPath);
  // A row beyond the list leaves the cell's text as it is instead of reading past the end.
  if (cell && indexPath.row < dataArr_.size()) cell->textLabel()->setText(dataArr_[indexPath.row]);
  return cell;
}

void AppDebugRootVC::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                      const platform::ui::IndexPath& indexPath) {
  // Comes before any return, so the highlight clears on rows that open nothing as well.
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= dataArr_.size()) return;
  const std::string row = dataArr_[indexPath.row];
  std::string identifier;
  if (row == kChangeTestHostRow) identifier = "AppDebugChangeTestServerVC";
  if (row == kAppSettingsRow) identifier = "AppDebugSettingsVC";
  // Development rows are done here even when makeScreen gives nothing; they have no identifier in
  // this storyboard.
  if (const char* className = developmentClass(row)) {
    if (auto made = ui::makeScreen(className, "AppDebugRootVC")) openDevelopmentScreen(made);
    return;
  }
  // The version row ends here.
  if (identifier.empty()) return;
  auto screen = instantiateViewControllerWithIdentifier(identifier);
  // Pushes when there is a stack to push on and the identifier was known; otherwise the tap has no
  // effect.
  if (auto navigation = navigationController(); navigation && screen.ok()) {
    navigation->pushViewController(screen.value(), true);
  }
}
