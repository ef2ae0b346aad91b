#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"

namespace platform::ui {

namespace {

constexpr Color kBandLine{0.8, 0.8, 0.8, 1};

}  // namespace

PickerView::PickerView(const Rect& frame) : View(frame) {}

long PickerView::numberOfRowsInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return 0;
  return rows_[static_cast<size_t>(component)];
}

long PickerView::selectedRowInComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return -1;
  return selected_[static_cast<size_t>(component)];
}

bool PickerView::valid(long row, long component, const char* what) const {
  if (component >= 0 && component < numberOfComponents() && row >= 0 && row < numberOfRowsInComponent(component)) {
    return true;
  }
  Console::write(std::string(what) + ": row " + std::to_string(row) + " of component " + std::to_string(component) +
                 " is out of range");
  return false;
}

void PickerView::loadCounts() {
  auto source = dataSource.lock();
  const long components = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
  rows_.resize(static_cast<size_t>(components));
  selected_.resize(static_cast<size_t>(components), 0);
  for (long c = 0; c < components; ++c) {
    const auto i = static_cast<size_t>(c);
    rows_[i] = std::max(0L, source->pickerViewNumberOfRowsInComponent(*this, c));
    // A selection past a shrunk wheel moves to its last row.
    selected_[i] = rows_[i] == 0 ? -1 : std::clamp(selected_[i], 0L, rows_[i] - 1);
  }
  loaded_ = true;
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
  loadCounts();
  rebuildRows();
}

void PickerView::selectRowInComponentAnimated(long row, long component, bool /*animated*/) {
  if (!loaded_) loadCounts();
  if (!valid(row, component, "selectRow")) return;
  selected_[static_cast<size_t>(component)] = row;
  rebuildRows();
}

void PickerView::userSelectRowInComponent(long row, long component) {
  if (!loaded_) loadCounts();
  if (!valid(row, component, "pick")) return;
  selected_[static_cast<size_t>(component)] = row;
  rebuildRows();
  if (auto d = delegate.lock()) d->pickerViewDidSelectRowInComponent(*this, row, component);
}

void PickerView::touchesBegan(const std::vector<Touch>& touches) {
  if (!touches.empty()) touchStart_ = touches.front().locationInView(this);
}

void PickerView::touchesCancelled(const std::vector<Touch>&) { touchStart_.reset(); }

void PickerView::touchesEnded(const std::vector<Touch>& touches) {
  if (!touchStart_ || touches.empty()) return;
  const Point start = *touchStart_;
  const Point end = touches.front().locationInView(this);
  touchStart_.reset();
  long component = 0;
  for (double right = 0; component < numberOfComponents(); ++component) {
    right += rowSizeForComponent(component).width;
    if (start.x < right) break;
  }
  const long rows = numberOfRowsInComponent(component);
  const long chosen = selectedRowInComponent(component);
  if (rows <= 0 || chosen < 0) return;
  const double height = rowSizeForComponent(component).height;
  const double moved = end.y - start.y;
  const double steps = std::abs(moved) > kTapMovement ? -moved / height : (end.y - bounds().size.height / 2) / height;
  const long row = std::clamp(chosen + std::lround(steps), 0L, rows - 1);
  if (row != chosen) userSelectRowInComponent(row, component);
}

Size PickerView::rowSizeForComponent(long component) const {
  if (component < 0 || component >= numberOfComponents()) return {};
  auto d = delegate.lock();
  const double share = bounds().size.width / static_cast<double>(numberOfComponents());
  return {(d ? d->pickerViewWidthForComponent(const_cast<PickerView&>(*this), component) : std::nullopt)
              .value_or(share),
          (d ? d->pickerViewRowHeightForComponent(const_cast<PickerView&>(*this), component) : std::nullopt)
              .value_or(kDefaultRowHeight)};
}

std::shared_ptr<View> PickerView::viewForRowForComponent(long row, long component) const {
  for (const auto& s : shown_) {
    if (s.row == row && s.component == component) return s.view;
  }
  return nullptr;
}

void PickerView::layoutSubviews() {
  View::layoutSubviews();
  if (!loaded_) reloadAllComponents();
}

void PickerView::rebuildRows() {
  std::vector<Shown> old = std::move(shown_);
  shown_.clear();
  for (const auto& s : old) s.view->removeFromSuperview();
  auto d = delegate.lock();
  const double middle = bounds().size.height / 2;
  double x = 0;
  for (long c = 0; c < numberOfComponents(); ++c) {
    const Size size = rowSizeForComponent(c);
    const long around = static_cast<long>(std::ceil(middle / size.height));
    const long chosen = selected_[static_cast<size_t>(c)];
    for (long row = std::max(0L, chosen - around); chosen >= 0 && row <= std::min(rows_[static_cast<size_t>(c)] - 1, chosen + around);
         ++row) {
      const Rect frame = Rect::make(x, middle - size.height / 2 + (row - chosen) * size.height, size.width, size.height);
      // A former view of the same row is offered back for reuse.
      std::shared_ptr<View> reusing;
      for (const auto& s : old) {
        if (s.row == row && s.component == c) reusing = s.view;
      }
      std::shared_ptr<View> view =
          d ? d->pickerViewViewForRowForComponentReusingView(*this, row, c, reusing).value_or(nullptr) : nullptr;
      if (!view) {
        auto label = Label::create();
        label->setTextAlignment(TextAlignment::center);
        label->setFont(Font::systemFontOfSize(row == chosen ? 21 : 18));
        label->setTextColor(row == chosen ? Color::black() : Color{0.6, 0.6, 0.6, 1});
        label->setText((d ? d->pickerViewTitleForRowForComponent(*this, row, c) : std::nullopt).value_or("?"));
        view = label;
      }
      view->setFrame(frame);
      addSubview(view);
      shown_.push_back({row, c, view});
    }
    x += size.width;
  }
  setClipsToBounds(true);
  setNeedsDisplay();
}

void PickerView::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  // The selection band: a hairline above and below the middle row.
  const double h = numberOfComponents() > 0 ? rowSizeForComponent(0).height : kDefaultRowHeight;
  context.setFillColor(kBandLine);
  context.fillRect(Rect::make(0, rect.midY() - h / 2, rect.size.width, 0.5));
  context.fillRect(Rect::make(0, rect.midY() + h / 2, rect.size.width, 0.5));
}

}  // namespace platform::ui
