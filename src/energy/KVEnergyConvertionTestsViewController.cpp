/*
 * Lays out a small form in code and runs the step and distance conversion on what is typed into
 * it. buildLayout creates the views and tags the ones needed later with identifiers; viewDidLoad
 * finds them again by those identifiers and wires the two buttons. A press of Convert takes the
 * text of the four fields through the number parsers and KVEnergyConvertion to the result label,
 * and nothing is kept between presses. The platform's bar is hidden while the screen is up and
 * restored as it leaves.
 */
#include "energy/KVEnergyConvertionTestsViewController.h"

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "energy/KVEnergyConvertion.h"
#include "energy/TLEnergyBar.h"
#include "energy/detail/NumberText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kBarHeight = 44;
constexpr double kRowHeight = 36;
constexpr double kGap = 10;
// The share of a row's width its caption takes.
constexpr double kCaptionShare = 0.5;
const platform::ui::Color kTint{0, 0.478, 1, 1};

// The row carries the margin and the y position, so its children are placed relative to the row
// and start at 0. The gap is taken out of the caption's half: for a width of 288 the caption is
// 134 wide and the field starts at 144. Only the field gets the identifier, so a lookup by id
// reaches the field and not its row.
std::shared_ptr<platform::ui::View> captionedField(double y, double width, const char* caption, const char* id,
                                                   platform::ui::KeyboardType keyboard) {
  auto row = platform::ui::View::create(Rect::make(kMargin, y, width, kRowHeight));
  auto title = platform::ui::Label::create(Rect::make(0, 0, width * kCaptionShare - kGap, kRowHeight));
  title->setText(caption);
  title->setFont(platform::ui::Font::systemFontOfSize(14));
  row->addSubview(title);
  auto field =
      platform::ui::TextField::create(Rect::make(width * kCaptionShare, 0, width * (1 - kCaptionShare), kRowHeight));
  field->borderStyle = platform::ui::TextBorderStyle::roundedRect;
  field->keyboardType = keyboard;
  // Only a hint: an untouched field still holds empty text, which counts as 0, so hint and result
  // agree.
  field->setPlaceholder("0");
  field->setAccessibilityIdentifier(id);
  row->addSubview(field);
  return row;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVEnergyConvertionTestsViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width - 2 * kMargin;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());

  auto back = platform::ui::Button::create(Rect::make(8, 20, 64, kBarHeight));
  back->setTitle("Back", platform::ui::ControlState::normal);
  back->setTitleColor(kTint, platform::ui::ControlState::normal);
  back->setAccessibilityIdentifier(kBackId);
  root->addSubview(back);
  // 72 is the right edge of the back button (8 + 64). Taking 2 * 72 off the width leaves the same
  // space on the right, which keeps the title centred on the screen.
  auto title = platform::ui::Label::create(Rect::make(72, 20, screen.size.width - 144, kBarHeight));
  title->setText("转换能量算法测试");
  title->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(title);

  // Running top edge of the next row. It starts at 20 + 44 + 20 = 84 and grows by 46 a row, so it
  // is 268 after the four fields.
  double y = 20 + kBarHeight + 2 * kGap;
  // Steps are whole numbers and get the digit pad; distances may have a fraction and need the
  // decimal pad. Each id must be the one viewDidLoad looks up for that field.
  const struct {
    const char* caption;
    const char* id;
    platform::ui::KeyboardType keyboard;
  } fields[] = {{"Current steps", kCurrentStepsId, platform::ui::KeyboardType::numberPad},
                {"Base steps", kBaseStepsId, platform::ui::KeyboardType::numberPad},
                {"Current distance (m)", kCurrentDistanceId, platform::ui::KeyboardType::decimalPad},
                {"Base distance (m)", kBaseDistanceId, platform::ui::KeyboardType::decimalPad}};
  for (const auto& field : fields) {
    root->addSubview(captionedField(y, width, field.caption, field.id, field.keyboard));
    y += kRowHeight + kGap;
  }

  auto convert = platform::ui::Button::create(Rect::make(kMargin, y + kGap, width, kRowHeight));
  convert->setTitle("Convert", platform::ui::ControlState::normal);
  convert->setBackgroundColor(kTint);
  convert->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  convert->setAccessibilityIdentifier(kConvertId);
  root->addSubview(convert);
  // The button starts one gap below y, so three gaps leave two of them under it: it runs from 278
  // to 314 and the result row starts at 334.
  y += kRowHeight + 3 * kGap;

  auto caption = platform::ui::Label::create(Rect::make(kMargin, y, width * kCaptionShare, kRowHeight));
  caption->setText("Energy");
  root->addSubview(caption);
  auto result = platform::ui::Label::create(
      Rect::make(kMargin + width * kCaptionShare, y, width * (1 - kCaptionShare), kRowHeight));
  result->setFont(platform::ui::Font::boldSystemFontOfSize(20));
  result->setAccessibilityIdentifier(kResultId);
  root->addSubview(result);
  return root;
}

void KVEnergyConvertionTestsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  currentStepsField = platform::ui::outlet<platform::ui::TextField>(view(), kCurrentStepsId);
  baseStepsField = platform::ui::outlet<platform::ui::TextField>(view(), kBaseStepsId);
  currentDistanceField = platform::ui::outlet<platform::ui::TextField>(view(), kCurrentDistanceId);
  baseDistanceField = platform::ui::outlet<platform::ui::TextField>(view(), kBaseDistanceId);
  resultLabel = platform::ui::outlet<platform::ui::Label>(view(), kResultId);
  convertButton_ = platform::ui::outlet<platform::ui::Button>(view(), kConvertId);
  backButton_ = platform::ui::outlet<platform::ui::Button>(view(), kBackId);
  // The controller owns the buttons and the buttons own these closures, so a shared pointer
  // captured here would keep the screen alive for good. With the weak one, a press that comes
  // after the screen is gone does nothing.
  std::weak_ptr<KVEnergyConvertionTestsViewController> weak = selfAs<KVEnergyConvertionTestsViewController>();
  if (convertButton_) {
    convertButton_->addAction([weak] {
      if (auto screen = weak.lock()) screen->onConvertBtn();
    });
  }
  if (backButton_) {
    backButton_->addAction([weak] {
      if (auto screen = weak.lock()) screen->onBackBtn();
    });
  }
}

void KVEnergyConvertionTestsViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Must stay paired with the call in viewWillDisappear, or the screen shown next would be left
  // without the platform's bar.
  ui::hidePlatformBar(*this, animated);
}

void KVEnergyConvertionTestsViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  ui::showPlatformBar(*this, animated);
}

void KVEnergyConvertionTestsViewController::onConvertBtn() {
  // A field that was not found in the layout reads as empty text, the same as one left blank.
  auto text = [](const std::shared_ptr<platform::ui::TextField>& field) {
    return field ? field->text() : std::string();
  };
  const int64_t energy = KVEnergyConvertion::convertEnergyWithCurrentStepsBaseStepsCurrentDistanceBaseDistance(
      energy::detail::integerValue(text(currentStepsField)), energy::detail::integerValue(text(baseStepsField)),
      energy::detail::decimalValue(text(currentDistanceField)), energy::detail::decimalValue(text(baseDistanceField)));
  // The conversion itself has no cap, so the bar's maximum is applied here: 30,000 steps over a
  // base of 0 give 80 + 40 + 20 = 140, shown as 70. The maximum is unsigned and is cast so that
  // both sides compare as signed numbers.
  const auto shown = std::min<int64_t>(energy, static_cast<int64_t>(TLEnergyBar::kMaxValue));
  if (resultLabel) resultLabel->setText(base::stringWithFormat("%ld", static_cast<long>(shown)));
}

void KVEnergyConvertionTestsViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
