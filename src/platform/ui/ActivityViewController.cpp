/*
 * Builds the share sheet's rows from two lists of strings and keeps one process-wide list of weak
 * references to sheets. The factory is what records a sheet, so one made straight from the
 * constructor does not appear in madeSheets(). A tap on cancel reaches cancelTapped, which starts
 * the dismissal and passes the result to the completion handler from the dismissal's callback.
 */
#include "platform/ui/ActivityViewController.h"

#include "base/SharedInstance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SystemText.h"

namespace platform::ui {

namespace {

constexpr double kRowHeight = 44;
constexpr double kMargin = 12;

std::vector<std::weak_ptr<ActivityViewController>>& made() {
  static auto* sheets = base::withResetHook(new std::vector<std::weak_ptr<ActivityViewController>>,
                                            &ActivityViewController::resetForTesting);
  return *sheets;
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<std::string> activityItems,
                                               std::vector<std::string> applicationActivities)
    : items_(std::move(activityItems)), activities_(std::move(applicationActivities)) {
  setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

std::shared_ptr<ActivityViewController> ActivityViewController::initWithActivityItemsApplicationActivities(
    std::vector<std::string> activityItems, std::vector<std::string> applicationActivities) {
  auto sheet = std::make_shared<ActivityViewController>(std::move(activityItems), std::move(applicationActivities));
  // The entry does not keep the sheet alive; an expired one stays in the list until the reset, and
  // madeSheets() skips it.
  made().push_back(sheet);
  return sheet;
}

void ActivityViewController::loadView() {
  const Rect screen = Screen::main().bounds();
  auto root = View::create(screen);
  root->setBackgroundColor(Color{0, 0, 0, 0.4});
  // The extra row is the cancel button: two items and one activity give 4 rows and a height of 2 *
  // 12 + 4 * 44 = 200.
  const size_t rows = items_.size() + activities_.size() + 1;
  const double height = kMargin * 2 + kRowHeight * static_cast<double>(rows);
  auto panel = View::create(Rect::make(0, screen.size.height - height, screen.size.width, height));
  panel->setBackgroundColor(Color::white());
  double y = kMargin;
  // Each call moves y down one row, so after both loops y is where the cancel button goes.
  auto addRow = [&](const std::string& text) {
    auto label = Label::create(Rect::make(kMargin, y, screen.size.width - 2 * kMargin, kRowHeight));
    label->setText(text);
    panel->addSubview(label);
    y += kRowHeight;
  };
  for (const std::string& item : items_) addRow(item);
  for (const std::string& activity : activities_) addRow(activity);
  cancel_ = Button::create(Rect::make(kMargin, y, screen.size.width - 2 * kMargin, kRowHeight));
  cancel_->setTitle(systemText("Cancel"), ControlState::normal);
  cancel_->setTitleColor(Color{0, 0.478, 1, 1}, ControlState::normal);
  // The sheet owns the button, so a strong capture here would form a cycle.
  cancel_->addAction([weak = weakSelfAs<ActivityViewController>()] {
    if (auto self = weak.lock()) self->cancelTapped();
  });
  panel->addSubview(cancel_);
  root->addSubview(panel);
  setView(root);
}

void ActivityViewController::cancelTapped() {
  // Copied so that the closure does not need the sheet to be alive when the dismissal ends.
  auto handler = completionWithItemsHandler;
  dismissViewControllerAnimated(true, [handler] {
    if (handler) handler("", false);
  });
}

std::vector<std::shared_ptr<ActivityViewController>> ActivityViewController::madeSheets() {
  std::vector<std::shared_ptr<ActivityViewController>> out;
  for (const auto& weak : made()) {
    if (auto sheet = weak.lock()) out.push_back(sheet);
  }
  return out;
}

void ActivityViewController::resetForTesting() { made().clear(); }

}  // namespace platform::ui
