/*
 * Builds a one-field form in code and, on a tap of its button, passes the typed host to the shared
 * common info, saves it, writes it to the console and confirms it in an alert. Nothing checks the
 * text on the way.
 */
#include "screens/debug/AppDebugChangeTestServerVC.h"

#include "foundation/KVAppCommonInfo.h"
#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "ui/dialogs/KVAlertView.h"

using platform::ui::Rect;

void AppDebugChangeTestServerVC::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // Field and button keep 16 points free on either side: a screen 375 points wide gives them 343.
  hostTextField = platform::ui::TextField::create(Rect::make(16, 100, screen.size.width - 32, 40));
  hostTextField->setPlaceholder("http://host:port/");
  hostTextField->borderStyle = platform::ui::TextBorderStyle::roundedRect;
  hostTextField->setAccessibilityIdentifier(kHostFieldId);
  root->addSubview(hostTextField);
  useButton = platform::ui::Button::create(Rect::make(16, 160, screen.size.width - 32, 44));
  useButton->setTitle("Use test server", platform::ui::ControlState::normal);
  useButton->setBackgroundColor(platform::ui::Color{0, 0.478, 1, 1});
  useButton->setAccessibilityIdentifier(kUseButtonId);
  useButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The controller owns the button and the button owns its action, so a strong capture would keep
  // both alive for good.
  auto weak = weakSelfAs<AppDebugChangeTestServerVC>();
  useButton->addAction([weak] {
    if (auto self = weak.lock()) self->useTestServer();
  });
  root->addSubview(useButton);
  setView(root);
}

void AppDebugChangeTestServerVC::useTestServer() {
  // Before the view is loaded there is no field, and the host counts as empty.
  const std::string typed = hostTextField ? hostTextField->text() : "";
  auto info = KVAppCommonInfo::defaultAppCommonInfo();
  info->updateDebugTestHost(typed);
  // Without the user's folder nothing is written; the alert shows all the same.
  (void)info->saveToFile();
  // Reads the host back, so the console shows it as stored while the alert shows it as typed.
  platform::Console::write(info->getDebugTestHost());
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "Change Test host Successfully, \nPlease Re-Start App", typed, {}, "ok")
      ->show();
}
