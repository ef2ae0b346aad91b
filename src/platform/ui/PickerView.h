#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual long numberOfComponentsInPickerView(PickerView& picker) = 0;
  virtual long pickerViewNumberOfRowsInComponent(PickerView& picker, long component) = 0;
};

// Optional operations return std::nullopt when not implemented (the
// default). A row with neither a view nor a title shows "?", as on the
// platform; an empty title shows nothing.
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> pickerViewTitleForRowForComponent(PickerView& /*p*/, long /*row*/,
                                                                       long /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<std::shared_ptr<View>> pickerViewViewForRowForComponentReusingView(
      PickerView& /*p*/, long /*row*/, long /*component*/, const std::shared_ptr<View>& /*reusing*/) {
    return std::nullopt;
  }
  virtual std::optional<double> pickerViewWidthForComponent(PickerView& /*p*/, long /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<double> pickerViewRowHeightForComponent(PickerView& /*p*/, long /*component*/) {
    return std::nullopt;
  }
  // Only when the user turned a wheel.
  virtual void pickerViewDidSelectRowInComponent(PickerView& /*p*/, long /*row*/, long /*component*/) {}
};

// Wheels (components) of rows. Each wheel shows its selected row in the
// middle band with the rows around it above and below; rows come from the
// delegate's views or titles. Components share the width equally unless the
// delegate gives widths. Selecting in code tells the delegate nothing; a
// row or component out of range writes a console error and changes nothing.
//
// Touches turn the wheel under the finger when it lifts: a drag of more than
// kTapMovement points moves the selection by the rows dragged (up: later
// rows), a tap picks the row it lands on; either stops at the wheel's ends
// and is told as a user's pick when the row changed. Main thread only.
class PickerView : public View {
 public:
  UI_VIEW_CLASS(PickerView, View)
  static constexpr double kDefaultRowHeight = 32;
  static constexpr double kDefaultHeight = 216;
  static constexpr double kTapMovement = 10;

  explicit PickerView(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight));
  static std::shared_ptr<PickerView> create(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight)) {
    return std::make_shared<PickerView>(frame);
  }

  std::weak_ptr<PickerViewDataSource> dataSource;
  std::weak_ptr<PickerViewDelegate> delegate;

  long numberOfComponents() const { return static_cast<long>(rows_.size()); }
  long numberOfRowsInComponent(long component) const;
  // -1 when the component has no rows or does not exist.
  long selectedRowInComponent(long component) const;
  void selectRowInComponentAnimated(long row, long component, bool animated);
  void reloadAllComponents();
  void reloadComponent(long component);
  Size rowSizeForComponent(long component) const;
  // The view shown for the row (null when it is not shown now).
  std::shared_ptr<View> viewForRowForComponent(long row, long component) const;
  // What a user's turn of the wheel to the row does.
  void userSelectRowInComponent(long row, long component);

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  void layoutSubviews() override;
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  bool valid(long row, long component, const char* what) const;
  void loadCounts();
  void rebuildRows();

  std::vector<long> rows_;
  std::vector<long> selected_;
  bool loaded_ = false;
  struct Shown {
    long row = 0;
    long component = 0;
    std::shared_ptr<View> view;
  };
  std::vector<Shown> shown_;
  std::optional<Point> touchStart_;  // where the finger went down, in bounds
};

}  // namespace platform::ui
