/*
 * Shows a bottom sheet with two number wheels and passes the result to a stored callback. init
 * creates the view and then runs setupView, which loads the layout, finds the controls and makes
 * the view the picker's data source and delegate. showWithSelectedWeightCallBack keeps the
 * callback and adds the view to the key window. Both button handlers take the view down before
 * they call back, and layoutSubviews places the sheet from the current bounds.
 */
#include "screens/weight/KVSelectWeightPopView.h"

#include <charconv>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Button.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {

constexpr double kBarHeight = 44;

// A button of the sheet's bar, its title of the table "Localizable".
std::shared_ptr<platform::ui::Button> sheetButton(const char* identifier, const char* key) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(identifier);
  button->setTitle(base::localized(key), platform::ui::ControlState::normal);
  button->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  return button;
}

}  // namespace

std::shared_ptr<KVSelectWeightPopView> KVSelectWeightPopView::init() {
  auto pop = std::make_shared<KVSelectWeightPopView>(platform::ui::Screen::main().bounds());
  // This cannot move into the constructor: setupView calls shared_from_this, which needs a
  // shared_ptr that already owns the object.
  pop->setupView();
  return pop;
}

std::shared_ptr<platform::ui::View> KVSelectWeightPopView::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::black().withAlpha(0.5));
  // The sheet and its children get no frames here; layoutSubviews finds the sheet by its
  // identifier and sizes them all.
  auto sheet = platform::ui::View::create();
  sheet->setAccessibilityIdentifier("sheet");
  sheet->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(sheet);
  sheet->addSubview(sheetButton("cancelButton", "public_cancel"));
  sheet->addSubview(sheetButton("sureButton", "public_confirm"));
  auto picker = platform::ui::PickerView::create();
  picker->setAccessibilityIdentifier("pickerView");
  sheet->addSubview(picker);
  return root;
}

void KVSelectWeightPopView::setupView() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // On failure the view stays empty with null controls, which is why the other methods test them.
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return;
  }
  contentView = loaded.value();
  addSubview(contentView);
  pickerView = platform::ui::outlet<platform::ui::PickerView>(contentView, "pickerView");
  sureButton = platform::ui::outlet<platform::ui::Button>(contentView, "sureButton");
  cancelButton = platform::ui::outlet<platform::ui::Button>(contentView, "cancelButton");
  auto self = std::static_pointer_cast<KVSelectWeightPopView>(shared_from_this());
  // The view holds its buttons and they hold their actions, so a strong capture would form a
  // cycle.
  std::weak_ptr<KVSelectWeightPopView> weak = self;
  if (sureButton) {
    sureButton->addAction([weak] {
      if (auto pop = weak.lock()) pop->sureButtonClicked();
    });
  }
  if (cancelButton) {
    cancelButton->addAction([weak] {
      if (auto pop = weak.lock()) pop->cancelButtonClicked();
    });
  }
  if (pickerView) {
    pickerView->dataSource = self;
    pickerView->delegate = self;
    pickerView->reloadAllComponents();
    // The wheel is turned after the reload, once the picker has its rows. Row 94 shows 94 + 6 =
    // 100.
    pickerView->selectRowInComponentAnimated(kStartRow, 0, false);
  }
}

long KVSelectWeightPopView::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, long component) {
  return component == 0 ? kWholeRows : kDecimalRows;
}

std::optional<std::string> KVSelectWeightPopView::pickerViewTitleForRowForComponent(platform::ui::PickerView&, long row,
                                                                                    long component) {
  // Whole rows are shifted by the first value, so row 0 reads "6" and row 294 reads "300". Decimal
  // rows show their own index.
  return base::stringWithFormat("%ld", component == 0 ? row + kFirstWhole : row);
}

void KVSelectWeightPopView::showWithSelectedWeightCallBack(SelectWeightBlock callback) {
  selectWeightBlock = std::move(callback);
  // Without a key window nothing is shown, and the callback merely stays stored.
  if (auto window = platform::ui::Window::keyWindow()) window->addSubview(shared_from_this());
}

void KVSelectWeightPopView::sureButtonClicked() {
  // Leaving the superview may drop the last strong reference, yet members are still used below, so
  // this one keeps the view alive until the method returns.
  auto keep = shared_from_this();
  removeFromSuperview();
  // Without a picker the result falls back to the starting value, 100.0.
  const long whole = pickerView ? pickerView->selectedRowInComponent(0) + kFirstWhole : kStartRow + kFirstWhole;
  const long decimal = pickerView ? pickerView->selectedRowInComponent(1) : 0;
  // The two wheels are joined as text: 72 and 5 become "72.5", which parses to 72.5.
  // std::from_chars ignores the locale, so the point is read the same way in every region.
  const std::string text = base::stringWithFormat("%ld.%ld", whole, decimal);
  double weight = 0;
  std::from_chars(text.data(), text.data() + text.size(), weight);
  if (selectWeightBlock) selectWeightBlock(weight);
}

void KVSelectWeightPopView::cancelButtonClicked() {
  auto keep = shared_from_this();
  removeFromSuperview();
  // The smallest weight that can be picked is 6.0, so the callback can tell a 0 from a real
  // choice.
  if (selectWeightBlock) selectWeightBlock(0);
}

void KVSelectWeightPopView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (!contentView) return;
  contentView->setFrame(b);
  auto sheet = platform::ui::outlet<platform::ui::View>(contentView, "sheet");
  if (!sheet) return;
  const double height = kBarHeight + platform::ui::PickerView::kDefaultHeight;
  // The sheet sits on the bottom edge. The frames below are relative to it, so the bar starts at 0
  // and the picker right under it at 44.
  sheet->setFrame(Rect::make(0, b.size.height - height, b.size.width, height));
  if (cancelButton) cancelButton->setFrame(Rect::make(0, 0, 80, kBarHeight));
  if (sureButton) sureButton->setFrame(Rect::make(b.size.width - 80, 0, 80, kBarHeight));
  if (pickerView) {
    pickerView->setFrame(Rect::make(0, kBarHeight, b.size.width, platform::ui::PickerView::kDefaultHeight));
  }
}
