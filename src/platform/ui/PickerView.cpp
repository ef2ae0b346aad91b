/*
 * Shows each component as a wheel turned to a fractional row: offset 2.5 puts the band midway
 * between rows 2 and 3. A drag writes the offset directly; a lift hands it to spinTo, and a
 * display link calls step until rest snaps to a whole row, stores the selection and tells the
 * delegate. placeRows turns the offset into views, reusing those that left sight. Each component's
 * state lives in wheels_, which loadCounts sizes from the data source before anything else can
 * index it, and grab_ holds the one finger followed.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerActivity.h"

namespace platform::ui {

namespace {

constexpr Color kBandLine{0.8, 0.8, 0.8, 1};
constexpr Color kOffBandText{0.6, 0.6, 0.6, 1};
// Only the last tenth of a second of a drag tells its speed at the lift.
constexpr double kSpeedWindowSeconds = 0.1;
// Rows at the drum's very edge are seen edge on: they are left out.
constexpr double kLastAngle = std::numbers::pi / 2 - 0.05;

// A pull of `beyond` rows past an end moves the wheel less and less, never
// a whole row.
double givingWay(double beyond) { return beyond / (1 + beyond); }

// Starts at three times the even pace and ends at a standstill: halfway through the time, 0.875 of
// the way is done. The lift in touchesEnded counts on that starting factor of 3.
double easeOut(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

// The finger on a wheel: where it went down, and its recent places.
struct PickerView::Grab {
  int touch = 0;
  long component = 0;
  double startY = 0;
  double startOffset = 0;
  // Stays false until the finger has moved more than kTapMovement, then stays true; at the lift it
  // tells a drag from a tap.
  bool dragging = false;
  struct Sample {
    double time;
    double y;
  };
  std::vector<Sample> samples;

  // Old samples go from the front, but the newest always stays, even after a long pause.
  void keep(double time, double y) {
    samples.push_back({time, y});
    while (samples.size() > 1 && time - samples.front().time > kSpeedWindowSeconds) samples.erase(samples.begin());
  }
  // Points a second, down positive.
  double speed() const {
    // One sample, or two with the same time, gives no speed. From y 100 to 130 in 0.1 seconds is
    // 300 points a second.
    if (samples.size() < 2) return 0;
    const double seconds = samples.back().time - samples.front().time;
    return seconds > 0 ? (samples.back().y - samples.front().y) / seconds : 0;
  }
};

PickerView::PickerView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

PickerView::~PickerView() {
  if (link_) link_->invalidate();
}

long PickerView::numberOfRowsInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return wheels_[static_cast<size_t>(component)].rows;
}

// Gives -1 both for a component out of range and for a wheel without rows.
long PickerView::selectedRowInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return -1;
  return wheels_[static_cast<size_t>(component)].selected;
}

// A finger resting on a wheel counts as turning even before it moves.
bool PickerView::isTurning() const {
  return grab_ != nullptr ||
         std::any_of(wheels_.begin(), wheels_.end(), [](const Wheel& wheel) { return wheel.spinning; });
}

bool PickerView::valid(long row, long component, const char* what) const {
  if (component >= 0 && component < numberOfComponents() && row >= 0 && row < numberOfRowsInComponent(component)) {
    return true;
  }
  Console::write(std::string(what) + ": row " + std::to_string(row) + " of component " + std::to_string(component) +
                 " is out of range");
  return false;
}

// Rereads all counts, stops every spin and puts each wheel on its selection, without telling the
// delegate. A missing data source or a negative count is taken as zero. A wheel that was empty and
// gets rows again goes from -1 to row 0.
void PickerView::loadCounts() {
  auto source = dataSource.lock();
  const long components = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
  // The views of components that are gone must leave before resize discards the records that hold
  // them.
  for (size_t i = static_cast<size_t>(components); i < wheels_.size(); ++i) {
    for (const auto& shown : wheels_[i].shown) shown.view->removeFromSuperview();
  }
  wheels_.resize(static_cast<size_t>(components));
  for (long c = 0; c < components; ++c) {
    Wheel& wheel = wheels_[static_cast<size_t>(c)];
    wheel.rows = std::max(0L, source->pickerViewNumberOfRowsInComponent(*this, c));
    // A selection past a shrunk wheel moves to its last row.
    wheel.selected = wheel.rows == 0 ? -1 : std::clamp(wheel.selected, 0L, wheel.rows - 1);
    wheel.spinning = false;
    wheel.offset = static_cast<double>(std::max(0L, wheel.selected));
  }
  // A finger on a component that is gone is let go, since its index would run past wheels_.
  if (grab_ && grab_->component >= components) grab_.reset();
  loaded_ = true;
  updateMotion();
}

void PickerView::reloadAllComponents() {
  loadCounts();
  rebuildRows();
}

void PickerView::reloadComponent(long component) {
  if (component < 0 || component >= numberOfComponents()) {
    Console::write("reloadComponent: component " + std::to_string(component) + " is out of range");
    return;
  }
  // Counts and rows of all components are read again, not just the named one, so spins on the
  // others stop too.
  loadCounts();
  rebuildRows();
}

// The wheel jumps to the row whatever the animated flag says, and the delegate's selection
// callback is not called.
void PickerView::selectRowInComponentAnimated(long row, long component, bool /*animated*/) {
  // Lets a selection made before the first layout be checked against real counts.
  if (!loaded_) loadCounts();
  if (!valid(row, component, "selectRow")) return;
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  wheel.spinning = false;
  wheel.selected = row;
  wheel.offset = static_cast<double>(row);
  updateMotion();
  rebuildRows();
}

void PickerView::userSelectRowInComponent(long row, long component) {
  if (!loaded_) loadCounts();
  if (!valid(row, component, "pick")) return;
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  wheel.spinning = false;
  wheel.offset = static_cast<double>(row);
  wheel.selected = row;
  updateMotion();
  rebuildRows();
  // Heard even when the row was selected already. It comes last because the delegate may reload,
  // which can resize wheels_ and leave the reference above dangling.
  if (auto d = delegate.lock()) d->pickerViewDidSelectRowInComponent(*this, row, component);
}

// Adds up widths from the left: with widths 100 and 60, x = 120 is component 1 and x = 160 is past
// the end, -1.
long PickerView::componentAt(double x) const {
  double right = 0;
  for (long component = 0; component < numberOfComponents(); ++component) {
    right += rowSizeForComponent(component).width;
    if (x < right) return component;
  }
  return -1;
}

// At least 1, so the divisions by it hold for a view without height.
double PickerView::radius() const { return std::max(1.0, bounds().size.height / 2); }

// With 32-point rows in a view 200 high the radius is 100 and a row takes 0.32 radians. The cap
// keeps very tall rows below a quarter turn.
double PickerView::rowAngle(long component) const {
  // A row covers its own height of the drum's round.
  return std::min(kLastAngle, rowSizeForComponent(component).height / radius());
}

void PickerView::touchesBegan(const std::vector<Touch>& touches) {
  // One finger at a time: another touch is ignored until the first lifts or is cancelled.
  if (touches.empty() || grab_) return;
  const Point at = touches.front().locationInView(this);
  const long component = componentAt(at.x);
  if (component < 0 || numberOfRowsInComponent(component) <= 0) return;
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  // A finger on a spinning wheel catches it where it is.
  wheel.spinning = false;
  grab_ = std::make_unique<Grab>();
  grab_->touch = touches.front().id;
  grab_->component = component;
  grab_->startY = at.y;
  grab_->startOffset = wheel.offset;
  grab_->keep(touches.front().timestamp, at.y);
  // Stops the display link when the caught wheel was the only one spinning.
  updateMotion();
}

void PickerView::touchesMoved(const std::vector<Touch>& touches) {
  if (!grab_ || touches.empty()) return;
  const Point at = touches.front().locationInView(this);
  grab_->keep(touches.front().timestamp, at.y);
  const double moved = at.y - grab_->startY;
  // Small movements leave it a tap; once it is a drag, coming back near the start does not undo
  // that.
  if (!grab_->dragging && std::abs(moved) <= kTapMovement) return;
  grab_->dragging = true;
  Wheel& wheel = wheels_[static_cast<size_t>(grab_->component)];
  const double last = static_cast<double>(wheel.rows - 1);
  // Worked out from where the drag began, so the give at the ends does not add up from move to
  // move. Down lowers the offset: from 5, a pull of 64 points over 32-point rows gives 3.
  double offset = grab_->startOffset - moved / rowSizeForComponent(grab_->component).height;
  // A raw offset of -1 becomes -0.5; with 9 as the last row, a raw 12 becomes 9.75.
  if (offset < 0) offset = -givingWay(-offset);
  if (offset > last) offset = last + givingWay(offset - last);
  wheel.offset = offset;
  placeRows(grab_->component, false);
}

void PickerView::touchesEnded(const std::vector<Touch>& touches) {
  if (!grab_ || touches.empty()) return;
  const Point at = touches.front().locationInView(this);
  grab_->keep(touches.front().timestamp, at.y);
  // Copied and let go before spinTo, which can reach the delegate at once through rest; by then
  // the finger no longer counts as turning the wheel.
  const Grab grab = *grab_;
  grab_.reset();
  const long component = grab.component;
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  const long last = wheel.rows - 1;
  const auto nearest = [last](double offset) { return std::clamp(std::lround(offset), 0L, last); };
  if (!grab.dragging) {
    // A tap: the row it lands on, seen round the drum, comes to the band.
    const double across = std::clamp((at.y - bounds().size.height / 2) / radius(), -1.0, 1.0);
    // asin undoes the sine that placeRows sets rows by. With radius 100 and 0.32 radians a row, a
    // tap 60 below the middle is asin(0.6) / 0.32, about 2 rows further on.
    spinTo(component, nearest(wheel.offset + std::asin(across) / rowAngle(component)), kSettleSeconds);
    return;
  }
  // The sign turns because a finger moving up goes to higher rows: -320 points a second over
  // 32-point rows is 10 rows a second.
  const double rowsASecond = -grab.speed() / rowSizeForComponent(component).height;
  // Aims where the lift speed, held for kFlingSeconds, would take the wheel, kept within its rows.
  const long target = nearest(wheel.offset + rowsASecond * kFlingSeconds);
  const double distance = std::abs(static_cast<double>(target) - wheel.offset);
  // The product is positive only when the target lies the way the finger was going; past an end it
  // can lie behind, and the wheel then just settles. easeOut starts at 3 times the even pace, so 6
  // rows at 10 rows a second take 3 * 6 / 10 = 1.8 seconds, before the limits.
  const bool flingsThere = std::abs(rowsASecond) > 1 && (static_cast<double>(target) - wheel.offset) * rowsASecond > 0;
  // Eased out, a fling leaves the finger at the finger's own speed.
  spinTo(component, target,
         flingsThere ? std::clamp(3 * distance / std::abs(rowsASecond), kSettleSeconds, kLongestSpinSeconds)
                     : kSettleSeconds);
}

// Settles on the nearest row as a slow lift would, so the delegate may still hear a new selection.
void PickerView::touchesCancelled(const std::vector<Touch>&) {
  if (!grab_) return;
  const long component = grab_->component;
  grab_.reset();
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  spinTo(component, std::clamp(std::lround(wheel.offset), 0L, wheel.rows - 1), kSettleSeconds);
}

void PickerView::spinTo(long component, long row, double seconds) {
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  // Already on the row: it comes to rest now, without starting a display link. spinning is cleared
  // first, as rest may call the delegate.
  if (std::abs(wheel.offset - static_cast<double>(row)) < 1e-9) {
    wheel.offset = static_cast<double>(row);
    wheel.spinning = false;
    rest(component);
    updateMotion();
    return;
  }
  wheel.spinning = true;
  wheel.from = wheel.offset;
  wheel.to = row;
  wheel.start = currentMediaTime();
  wheel.seconds = seconds;
  updateMotion();
}

void PickerView::step() {
  const double now = currentMediaTime();
  // rest may call a delegate that reloads, so the count is read again on each turn and the wheel
  // looked up afresh.
  for (long c = 0; c < numberOfComponents(); ++c) {
    Wheel& wheel = wheels_[static_cast<size_t>(c)];
    if (!wheel.spinning) continue;
    // Progress follows the clock, not the number of frames, so late frames do not lengthen a spin.
    // A spin of no duration is finished at once.
    const double t = wheel.seconds > 0 ? (now - wheel.start) / wheel.seconds : 1;
    if (t >= 1) {
      wheel.offset = static_cast<double>(wheel.to);
      wheel.spinning = false;
      rest(c);
    } else {
      // From row 2 to row 6, halfway through the time gives 2 + 4 * 0.875 = 5.5.
      wheel.offset = wheel.from + (static_cast<double>(wheel.to) - wheel.from) * easeOut(std::max(0.0, t));
      placeRows(c, false);
    }
  }
  updateMotion();
}

void PickerView::rest(long component) {
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  const long row = std::clamp(std::lround(wheel.offset), 0L, wheel.rows - 1);
  wheel.offset = static_cast<double>(row);
  // A wheel that comes back to its selected row is only put in place; the delegate hears changes
  // alone.
  if (row == wheel.selected) {
    placeRows(component, false);
    return;
  }
  wheel.selected = row;
  rebuildRows();
  // Called last, with the selection stored and the rows rebuilt, because the delegate may reload
  // and replace the wheels.
  if (auto d = delegate.lock()) d->pickerViewDidSelectRowInComponent(*this, row, component);
}

// Keeps link_ and motion_ only while some wheel spins. It can be called repeatedly, and must be
// called after any change to a spinning flag, or the wheel would stand still or the link run on.
void PickerView::updateMotion() {
  const bool spinning = std::any_of(wheels_.begin(), wheels_.end(), [](const Wheel& w) { return w.spinning; });
  if (!spinning) {
    if (link_) link_->invalidate();
    link_.reset();
    motion_.reset();
    return;
  }
  if (!motion_) motion_ = std::make_unique<Motion>();
  if (!link_) {
    // The link's callback holds the picker weakly, so a spin does not keep it alive.
    auto weak = weakSelfAs<PickerView>();
    link_ = DisplayLink::create(std::weak_ptr<void>(weak), [weak](DisplayLink&) {
      if (auto self = weak.lock()) self->step();
    });
  }
}

Size PickerView::rowSizeForComponent(long component) const {
  // Also keeps the division below from meeting zero components.
  if (component < 0 || component >= numberOfComponents()) return {};
  auto d = delegate.lock();
  // Width and height fall back separately: without a width from the delegate, three components in
  // 300 points get 100 each.
  const double share = bounds().size.width / static_cast<double>(numberOfComponents());
  return {
      (d ? d->pickerViewWidthForComponent(const_cast<PickerView&>(*this), component) : std::nullopt).value_or(share),
      (d ? d->pickerViewRowHeightForComponent(const_cast<PickerView&>(*this), component) : std::nullopt)
          .value_or(kDefaultRowHeight)};
}

// Finds only rows now in sight; any other row gives null.
std::shared_ptr<View> PickerView::viewForRowForComponent(long row, long component) const {
  if (component < 0 || component >= numberOfComponents()) return nullptr;
  for (const auto& s : wheels_[static_cast<size_t>(component)].shown) {
    if (s.row == row) return s.view;
  }
  return nullptr;
}

void PickerView::layoutSubviews() {
  View::layoutSubviews();
  // The first layout loads the counts and places the rows itself; later ones only move rows to fit
  // the new bounds.
  if (!loaded_) {
    reloadAllComponents();
    return;
  }
  for (long c = 0; c < numberOfComponents(); ++c) placeRows(c, false);
}

void PickerView::rebuildRows() {
  // Every shown row is asked for again: a row's look may follow the selection.
  for (long c = 0; c < numberOfComponents(); ++c) placeRows(c, true);
  setNeedsDisplay();
}

// Rebuilds wheel.shown for the present offset. Rows that stay keep their views unless askAgain is
// set; rows coming into sight, and all rows when it is set, get theirs from the delegate or from a
// label made here.
void PickerView::placeRows(long component, bool askAgain) {
  Wheel& wheel = wheels_[static_cast<size_t>(component)];
  auto d = delegate.lock();
  const Size size = rowSizeForComponent(component);
  double x = 0;
  for (long c = 0; c < component; ++c) x += rowSizeForComponent(c).width;
  const double middle = bounds().size.height / 2;
  const double r = radius();
  const double angle = rowAngle(component);
  // At 0.32 radians a row, rows less than about 4.75 from the offset are seen.
  const auto inSight = [&](long row) {
    return row >= 0 && row < wheel.rows && std::abs(static_cast<double>(row) - wheel.offset) * angle < kLastAngle;
  };

  // Rows that turned out of sight leave; their views are offered back for
  // the rows coming into sight.
  std::vector<Shown> former = std::exchange(wheel.shown, {});
  std::vector<Shown> spare;
  for (auto it = former.begin(); it != former.end();) {
    if (inSight(it->row)) {
      ++it;
      continue;
    }
    it->view->removeFromSuperview();
    spare.push_back(std::move(*it));
    it = former.erase(it);
  }
  // A slightly wide range that inSight then trims: at 0.32 radians reach is 5, so at offset 10
  // rows 5 to 15 are tried and 6 to 14 kept.
  const long reach = static_cast<long>(std::floor(kLastAngle / angle)) + 1;
  const long first = std::max(0L, static_cast<long>(std::floor(wheel.offset)) - reach);
  const long end = std::min(wheel.rows, static_cast<long>(std::ceil(wheel.offset)) + reach + 1);
  for (long row = first; row < end; ++row) {
    if (!inSight(row)) continue;
    auto old = std::find_if(former.begin(), former.end(), [row](const Shown& s) { return s.row == row; });
    Shown shown{row, nullptr, false};
    if (old != former.end() && !askAgain) {
      shown = *old;
    } else {
      // The row's own former view is offered for reuse first, otherwise one that has just left
      // sight.
      Shown offered{row, nullptr, false};
      if (old != former.end()) {
        offered = *old;
      } else if (!spare.empty()) {
        offered = spare.back();
        spare.pop_back();
      }
      shown.view =
          d ? d->pickerViewViewForRowForComponentReusingView(*this, row, component, offered.view).value_or(nullptr)
            : nullptr;
      if (!shown.view) {
        // Only a label made here is reused for a title; a label that came from the delegate is not
        // restyled.
        auto label = offered.ownLabel ? std::dynamic_pointer_cast<Label>(offered.view) : nullptr;
        if (!label) {
          label = Label::create();
          label->setTextAlignment(TextAlignment::center);
        }
        label->setText((d ? d->pickerViewTitleForRowForComponent(*this, row, component) : std::nullopt).value_or("?"));
        shown.view = label;
        shown.ownLabel = true;
      }
      // When another view takes the row, the one offered must leave or both would show.
      if (offered.view && offered.view != shown.view) offered.view->removeFromSuperview();
      if (shown.view->superview().get() != this) addSubview(shown.view);
    }
    // Dealt with; whatever is still in former at the end is taken out of the view.
    if (old != former.end()) former.erase(old);
    if (shown.ownLabel) {
      // Half a row either way, so the larger black text moves from row to row while the wheel
      // turns.
      const bool inBand = std::abs(static_cast<double>(row) - wheel.offset) < 0.5;
      auto& label = static_cast<Label&>(*shown.view);
      label.setFont(Font::systemFontOfSize(inBand ? 21 : 18));
      label.setTextColor(inBand ? Color::black() : kOffBandText);
    }
    // Round the drum: nearer the edges a row is lower and fainter.
    const double theta = (static_cast<double>(row) - wheel.offset) * angle;
    View& view = *shown.view;
    // Size and centre are set on an unscaled view; the squash comes after.
    view.setTransform(graphics::AffineTransform::identity());
    view.setBounds(Rect::make(0, 0, size.width, size.height));
    // With radius 100, a row 0.64 radians from the middle sits about 60 points away, at about 0.8
    // of its height and opacity.
    view.setCenter(Point{x + size.width / 2, middle + r * std::sin(theta)});
    view.setTransform(graphics::AffineTransform::scaling(1, std::cos(theta)));
    view.setAlpha(std::cos(theta));
    wheel.shown.push_back(std::move(shown));
  }
  for (const auto& s : former) s.view->removeFromSuperview();
}

void PickerView::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  // The selection band: a hairline above and below the middle row.
  const double h = numberOfComponents() > 0 ? rowSizeForComponent(0).height : kDefaultRowHeight;
  const double middle = bounds().size.height / 2;
  context.setFillColor(kBandLine);
  context.fillRect(Rect::make(0, middle - h / 2, rect.size.width, 0.5));
  context.fillRect(Rect::make(0, middle + h / 2, rect.size.width, 0.5));
}

}  // namespace platform::ui
