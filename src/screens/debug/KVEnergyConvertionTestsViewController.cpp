/*
 * Lays out a plain form of two number fields and a note, all in loadView; no action or delegate is
 * attached, so typed values stay in the fields.
 */
#include "screens/debug/KVEnergyConvertionTestsViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

using platform::ui::Rect;

void KVEnergyConvertionTestsViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  // Leaves 16 points on both sides: a 375-point screen gives 343. The rows start 50 points apart
  // and are 40 high, which leaves gaps of 10.
  const double width = screen.size.width - 32;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  stepsField = platform::ui::TextField::create(Rect::make(16, 100, width, 40));
  stepsField->setPlaceholder("steps");
  // Steps are whole numbers, so this pad has no decimal separator, unlike the one for the
  // distance.
  stepsField->keyboardType = platform::ui::KeyboardType::numberPad;
  stepsField->borderStyle = platform::ui::TextBorderStyle::roundedRect;
  distanceField = platform::ui::TextField::create(Rect::make(16, 150, width, 40));
  distanceField->setPlaceholder("distance (m)");
  distanceField->keyboardType = platform::ui::KeyboardType::decimalPad;
  distanceField->borderStyle = platform::ui::TextBorderStyle::roundedRect;
  auto note = platform::ui::Label::create(Rect::make(16, 200, width, 40));
  note->setText("Energy conversion is not part of this build");
  root->addSubview(stepsField);
  root->addSubview(distanceField);
  root->addSubview(note);
  setView(root);
}
