/*
 * Declares a picker view that serves as its own data source and delegate. A caller obtains it from
 * init and hands a callback to showWithSelectedWeightCallBack; the handler of the tapped button
 * then removes the view and calls back. The constants tie wheel rows to values, so they have to be
 * changed together.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/PickerView.h"

namespace platform::ui {
class Button;
}

// The manual weight picker: two wheels, whole units from 6 to 300 and one
// decimal from 0 to 9, standing at 100.0 until turned. OK reports the picked
// weight, cancel reports 0; both close it. From the interface file
// "KVSelectWeightPopView". Main thread.
class KVSelectWeightPopView : public platform::ui::View,
                              public platform::ui::PickerViewDataSource,
                              public platform::ui::PickerViewDelegate {
 public:
  UI_VIEW_CLASS(KVSelectWeightPopView, View)
  static constexpr const char* kNibName = "KVSelectWeightPopView";
  // The last whole value is 6 + 295 - 1 = 300.
  static constexpr long kWholeRows = 295;
  static constexpr long kFirstWhole = 6;
  static constexpr long kDecimalRows = 10;
  // A row index, not a weight: 94 + 6 gives 100, so changing kFirstWhole moves the starting weight
  // too.
  static constexpr long kStartRow = 94;
  static constexpr double kRowHeight = 44;
  using SelectWeightBlock = std::function<void(double weight)>;

  using View::View;
  // Screen-sized.
  static std::shared_ptr<KVSelectWeightPopView> init();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void showWithSelectedWeightCallBack(SelectWeightBlock callback);
  void sureButtonClicked();
  void cancelButtonClicked();

  // Component 0 is the whole number and component 1 the decimal digit.
  long numberOfComponentsInPickerView(platform::ui::PickerView&) override { return 2; }
  long pickerViewNumberOfRowsInComponent(platform::ui::PickerView& picker, long component) override;
  std::optional<std::string> pickerViewTitleForRowForComponent(platform::ui::PickerView& picker, long row,
                                                               long component) override;
  std::optional<double> pickerViewRowHeightForComponent(platform::ui::PickerView&, long) override { return kRowHeight; }

  // It is kept after it has been called, so whatever it captures lives until the next show
  // replaces it or the view is destroyed.
  SelectWeightBlock selectWeightBlock;
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::PickerView> pickerView;
  // Like the picker, these stay null if the layout could not be loaded.
  std::shared_ptr<platform::ui::Button> sureButton, cancelButton;

 protected:
  void layoutSubviews() override;

 private:
  void setupView();
};
