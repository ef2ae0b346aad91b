#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class DisplayLink;
class Motion;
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
  // Only when the user turned a wheel, once it came to rest on another row.
  virtual void pickerViewDidSelectRowInComponent(PickerView& /*p*/, long /*row*/, long /*component*/) {}
};

// Wheels (components) of rows. Each wheel is a drum seen from the front: its
// selected row sits in the middle band and the rows around it go round the
// drum above and below, narrower and fainter the further they are from the
// band, until they turn out of sight at the picker's edges. Rows come from
// the delegate's views or titles. Components share the width equally unless
// the delegate gives widths. Selecting in code tells the delegate nothing; a
// row or component out of range writes a console error and changes nothing.
//
// A finger turns the wheel it lands on as it moves (a pull past either end
// gives way less and less). Lifted while moving, the wheel flings on and
// slows down, coming to rest on the row nearest to where it would stop;
// lifted still, it settles on the nearest row. A tap (moving at most
// kTapMovement points) on a row above or below the band turns the wheel to
// it. When a wheel comes to rest on another row than it had, the delegate is
// told of the user's pick. The wheels move on the display's frames of the
// clock; while one moves it holds a platform::ui::Motion. Main thread only.
class PickerView : public View {
 public:
  UI_VIEW_CLASS(PickerView, View)
  static constexpr double kDefaultRowHeight = 32;
  static constexpr double kDefaultHeight = 216;
  static constexpr double kTapMovement = 10;
  // How far a fling goes: its speed at the lift times this (the platform's
  // normal deceleration rate, 0.998 a millisecond, comes to 0.499 s).
  static constexpr double kFlingSeconds = 0.499;
  // How long a wheel takes to settle on a row or to turn to a tapped one.
  static constexpr double kSettleSeconds = 0.25;
  static constexpr double kLongestSpinSeconds = 2.5;

  explicit PickerView(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight));
  ~PickerView() override;
  static std::shared_ptr<PickerView> create(const Rect& frame = Rect::make(0, 0, 320, kDefaultHeight)) {
    return std::make_shared<PickerView>(frame);
  }

  std::weak_ptr<PickerViewDataSource> dataSource;
  std::weak_ptr<PickerViewDelegate> delegate;

  long numberOfComponents() const { return static_cast<long>(wheels_.size()); }
  long numberOfRowsInComponent(long component) const;
  // -1 when the component has no rows or does not exist. While a wheel moves
  // it is the row it rested on last.
  long selectedRowInComponent(long component) const;
  void selectRowInComponentAnimated(long row, long component, bool animated);
  void reloadAllComponents();
  void reloadComponent(long component);
  Size rowSizeForComponent(long component) const;
  // The view shown for the row (null when it is not shown now).
  std::shared_ptr<View> viewForRowForComponent(long row, long component) const;
  // What a user's turn of the wheel to the row does, at once.
  void userSelectRowInComponent(long row, long component);
  // Whether a wheel is moving (under a finger, flinging or settling).
  bool isTurning() const;

  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesMoved(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void touchesCancelled(const std::vector<Touch>& touches) override;

 protected:
  void layoutSubviews() override;
  void drawRect(graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  struct Shown {
    long row = 0;
    std::shared_ptr<View> view;
    bool ownLabel = false;  // a title's label of our own, not the delegate's view
  };
  // One drum: `offset` is the row (fractional while it moves) in the band.
  struct Wheel {
    long rows = 0;
    long selected = -1;
    double offset = 0;
    std::vector<Shown> shown;
    // A spin under way: from `from` to the row `to` over `seconds`.
    bool spinning = false;
    double from = 0;
    long to = 0;
    double start = 0;
    double seconds = 0;
  };
  struct Grab;

  bool valid(long row, long component, const char* what) const;
  void loadCounts();
  void rebuildRows();
  void placeRows(long component, bool askAgain);
  long componentAt(double x) const;
  double radius() const;
  double rowAngle(long component) const;
  void spinTo(long component, long row, double seconds);
  void step();
  void rest(long component);
  void updateMotion();

  std::vector<Wheel> wheels_;
  bool loaded_ = false;
  std::unique_ptr<Grab> grab_;
  std::shared_ptr<DisplayLink> link_;
  std::unique_ptr<Motion> motion_;
};

}  // namespace platform::ui
