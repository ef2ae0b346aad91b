/*
 * Shows a single button that hands the log file to the system share sheet. loadView builds the
 * button and its tap runs import, which works out the file's URL anew each time, so nothing is
 * kept between taps.
 */
#include "screens/debug/KVImportLogViewController.h"

#include "foundation/FileHelper.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using platform::ui::Rect;

void KVImportLogViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  importButton = platform::ui::Button::create(Rect::make(16, 120, screen.size.width - 32, 44));
  importButton->setTitle("Export log.txt", platform::ui::ControlState::normal);
  importButton->setBackgroundColor(platform::ui::Color{0, 0.478, 1, 1});
  importButton->setAccessibilityIdentifier(kImportId);
  importButton->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // The controller holds the button and the button holds this action; the weak pointer keeps them
  // from owning each other.
  auto weak = weakSelfAs<KVImportLogViewController>();
  importButton->addAction([weak] {
    if (auto self = weak.lock()) self->import();
  });
  root->addSubview(importButton);
  setView(root);
}

void KVImportLogViewController::import() {
  // The sheet receives the file's location as URL text, not the log's contents.
  const std::string url = "file://" + NSStringKVPath::stringOfDocumentPathWithFileName(kLogFileName);
  auto sheet = platform::ui::ActivityViewController::initWithActivityItemsApplicationActivities({url}, {});
  presentViewController(sheet, true);
}
