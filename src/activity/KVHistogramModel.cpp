/*
 * Draws a row of bars, grows them one after another on a timer, and answers taps and slides with
 * the set of bars that overlap in time and belong together. Creation stores the models, works out
 * each bar's group, then builds a bar and a button per model, so one index reads the models, bars,
 * buttons and groups alike. Showing either sets the full heights at once or starts the growth,
 * which changes the bar at its current index. A touch finds an index through a button and hands
 * that index's group to the delegate.
 */
#include "activity/KVHistogramModel.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ShapeLayer.h"

namespace activity {

// For placeY 100 and height 40 the upward origin is y 60, the top of the finished bar, even though
// the view starts 0 high.
platform::ui::Point HistogramBars::pillarPlace(const KVHistogramModel& model) {
  if (model.pillarDirection == 1) return {model.placeX, model.placeY};
  return {model.placeX, model.placeY - model.height};
}

std::shared_ptr<platform::ui::View> HistogramBars::makePillarView(const KVHistogramModel& model) {
  auto bar = platform::ui::View::create({pillarPlace(model), {std::max(0.0, model.width), 0}});
  bar->setBackgroundColor(model.color);
  bar->setClipsToBounds(false);
  bar->setAlpha(model.alpha == 0 ? 1 : model.alpha);
  bar->setUserInteractionEnabled(false);
  return bar;
}

double HistogramBars::totalTime(const std::vector<KVHistogramModel>& models, double step, double interval) {
  double heights = 0;
  for (const KVHistogramModel& model : models) heights += model.height;
  // Heights 40 and 20 with step 4 and interval 0.005 give 60 / 4 × 0.005 = 0.075 s. A step of 0 or
  // less answers 0 instead of being divided by.
  return step > 0 ? heights / step * interval : 0;
}

void HistogramBars::setRoundCornerDirection(platform::ui::View& bar, uint64_t direction) {
  const platform::ui::Rect b = bar.bounds();
  // The radius shrinks to half the shorter side so that the curves of two corners cannot cross: a
  // bar 10 wide and 1 high gets 0.5, and one 0 high gets 0.
  const double r = std::min({1.0, b.size.width / 2, b.size.height / 2});
  const double x0 = b.origin.x, y0 = b.origin.y, x1 = b.maxX(), y1 = b.maxY();
  // Which corners are rounded: top-left, top-right, bottom-right, bottom-left.
  bool round[4] = {false, false, false, false};
  switch (direction) {
    case 0:
      round[0] = round[1] = true;
      break;
    case 1:
      round[2] = round[3] = true;
      break;
    case 2:
      round[0] = round[3] = true;
      break;
    default:
      round[1] = round[2] = true;
      break;
  }
  platform::graphics::Path path;
  path.moveTo({x0 + (round[0] ? r : 0), y0});
  path.lineTo({x1 - (round[1] ? r : 0), y0});
  if (round[1]) path.quadCurveTo({x1, y0}, {x1, y0 + r});
  path.lineTo({x1, y1 - (round[2] ? r : 0)});
  if (round[2]) path.quadCurveTo({x1, y1}, {x1 - r, y1});
  path.lineTo({x0 + (round[3] ? r : 0), y1});
  if (round[3]) path.quadCurveTo({x0, y1}, {x0, y1 - r});
  path.lineTo({x0, y0 + (round[0] ? r : 0)});
  if (round[0]) path.quadCurveTo({x0, y0}, {x0 + r, y0});
  path.closeSubpath();
  // An existing shape mask is reused, since this runs again as a bar grows. Its frame and path
  // must follow each height change, or the bar would stay clipped to its earlier size.
  auto mask = std::dynamic_pointer_cast<platform::ui::ShapeLayer>(bar.layer()->mask());
  if (!mask) {
    mask = platform::ui::ShapeLayer::create();
    mask->setFillColor(platform::ui::Color::white());
    mask->setBackgroundColor(platform::ui::Color::clear());
    bar.layer()->setMask(mask);
  }
  mask->setFrame(b);
  mask->setPath(std::move(path));
}

size_t HistogramBars::growStep(const std::vector<KVHistogramModel>& models,
                               const std::vector<std::shared_ptr<platform::ui::View>>& bars, size_t index,
                               double step) {
  if (index >= models.size() || index >= bars.size()) return index;
  const KVHistogramModel& model = models[index];
  platform::ui::View& bar = *bars[index];
  const platform::ui::Rect frame = bar.frame();
  // A bar already past its model (shown at once before) is done: the growth moves on.
  if (model.height < frame.size.height) return index + 1;
  // With height 10 and step 4 the bar becomes 4, 8, then 10 high over three ticks; the last one is
  // cut to the model's height and moves the index on.
  double height = frame.size.height + step;
  if (model.height <= height) {
    height = model.height;
    ++index;
  }
  height = std::max(0.0, height);
  if (model.pillarDirection == 1) {
    bar.setFrame({frame.origin, {frame.size.width, height}});
  } else {
    bar.setFrame({{frame.origin.x, model.placeY - height}, {frame.size.width, height}});
  }
  setRoundCornerDirection(bar, model.pillarDirection);
  return index;
}

void HistogramBars::showAtOnce(const std::vector<KVHistogramModel>& models,
                               const std::vector<std::shared_ptr<platform::ui::View>>& bars) {
  for (size_t k = 0; k < models.size() && k < bars.size(); ++k) {
    const platform::ui::Rect frame = bars[k]->frame();
    // The origin is left as it is, so this relies on upward bars still standing where
    // makePillarView put them, with the full height already subtracted.
    bars[k]->setFrame({frame.origin, {frame.size.width, std::max(0.0, models[k].height)}});
    setRoundCornerDirection(*bars[k], models[k].pillarDirection);
  }
}

void HistogramGrowth::start(std::weak_ptr<void> owner, const std::vector<KVHistogramModel>* models,
                            const std::vector<std::shared_ptr<platform::ui::View>>* bars, double step,
                            double interval) {
  // The earlier timer is ended first, so two timers cannot advance the same index. Heights are not
  // reset: a bar already full spends one tick being passed.
  stop();
  index_ = 0;
  // The callback holds this object and both lists by plain pointer. The weakly held owner is what
  // guards them, so this object too must live as long as the owner does.
  timer_ = platform::ui::Timer::scheduled(interval, true, std::move(owner),
                                          [this, models, bars, step](platform::ui::Timer& timer) {
                                            if (index_ >= models->size() || index_ >= bars->size()) {
                                              timer.invalidate();
                                              return;
                                            }
                                            index_ = HistogramBars::growStep(*models, *bars, index_, step);
                                          });
}

void HistogramGrowth::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

}  // namespace activity

namespace {

using Group = std::vector<size_t>;

// Styles pair as 3 with 4, and as 5 with 7 or 8, in either order; two bars of the same style do
// not pair.
bool belong(const KVHistogramModel& a, const KVHistogramModel& b) {
  const uint64_t x = a.detailStyle, y = b.detailStyle;
  if ((x == 3 && y == 4) || (x == 4 && y == 3)) return true;
  return (x == 5 && (y == 7 || y == 8)) || (y == 5 && (x == 7 || x == 8));
}

Group unite(Group a, const Group& b) {
  for (size_t member : b) {
    if (std::find(a.begin(), a.end(), member) == a.end()) a.push_back(member);
  }
  return a;
}

struct Grouping {
  const std::vector<KVHistogramModel>& m;
  double s(size_t i) const { return m[i].startTime; }
  double e(size_t i) const { return m[i].endTime; }
  bool has(size_t i) const { return i < m.size(); }

  Group forwardOne(size_t i) const {
    if (has(i + 1) && e(i) > s(i + 1) && belong(m[i], m[i + 1])) return {i, i + 1};
    return {i};
  }
  Group backwardOne(size_t i) const {
    if (i >= 1 && s(i) < e(i - 1) && belong(m[i], m[i - 1])) return {i - 1, i};
    return {i};
  }
  Group forwardTwo(size_t i) const {
    // The farther bar is tried first. For a bar from 60 to 120 with bar i + 2 starting at 100, a
    // matching i + 2 wins over i + 1; a start at exactly 120 is no overlap.
    if (has(i + 2) && e(i) > s(i + 2)) {
      if (belong(m[i], m[i + 2])) return {i, i + 2};
      // Overlap with i + 1 is not tested again, which holds only while the models are ordered by
      // startTime.
      if (belong(m[i], m[i + 1])) return {i, i + 1};
      return {i};
    }
    if (has(i + 1) && e(i) > s(i + 1)) return belong(m[i], m[i + 1]) ? Group{i, i + 1} : Group{i};
    return {i};
  }
  Group backwardTwo(size_t i) const {
    if (i >= 2 && s(i) < e(i - 2)) {
      if (belong(m[i], m[i - 2])) return {i - 2, i};
      if (belong(m[i], m[i - 1])) return {i - 1, i};
      return {i};
    }
    if (i >= 1 && s(i) < e(i - 1)) return belong(m[i], m[i - 1]) ? Group{i - 1, i} : Group{i};
    return {i};
  }

  Group of(size_t i) const {
    const size_t n = m.size();
    // One or two bars get no grouping, even when they overlap.
    if (n <= 2) return {i};
    if (n == 3) {
      if (i == 0) return forwardTwo(i);
      if (i == 1) return unite(forwardOne(i), backwardOne(i));
      return backwardTwo(i);
    }
    if (n == 4) {
      if (i == 0) return forwardTwo(i);
      if (i == 1) return unite(forwardTwo(i), backwardOne(i));
      if (i == 2) return unite(forwardOne(i), backwardTwo(i));
      return backwardTwo(i);
    }
    if (i == 0) return forwardTwo(i);
    if (i == 1) return unite(forwardTwo(i), backwardOne(i));
    if (i == n - 2) return unite(forwardOne(i), backwardTwo(i));
    if (i == n - 1) return backwardTwo(i);
    // The backward side goes first, which puts i in the middle when each side adds a partner, as
    // in {i - 2, i, i + 2}.
    return unite(backwardTwo(i), forwardTwo(i));
  }

  // A group of three around a step bar of style 5 keeps the two closest.
  Group dropped(Group group) const {
    if (group.size() != 3 || m[group[1]].detailStyle != 5) return group;
    const double d1 = std::fabs(std::trunc(e(group[0]) - s(group[1])));
    const double d2 = std::fabs(std::trunc(e(group[1]) - s(group[1])));
    group.erase(d1 > d2 ? group.begin() + 2 : group.begin());
    return group;
  }
};

}  // namespace

std::vector<std::vector<size_t>> KVHistogramView::kvDetailComputeNeedBackViewsIndexs(
    const std::vector<KVHistogramModel>& models) {
  const Grouping grouping{models};
  std::vector<Group> groups;
  groups.reserve(models.size());
  for (size_t i = 0; i < models.size(); ++i) groups.push_back(grouping.dropped(grouping.of(i)));
  return groups;
}

std::shared_ptr<KVHistogramView> KVHistogramView::initWithFrameDataList(const platform::ui::Rect& frame,
                                                                        std::vector<KVHistogramModel> models) {
  auto view = std::make_shared<KVHistogramView>();
  // The frame comes before the bars because the button heights are taken from bounds, and the
  // models come before the total time, groups and bars that read them.
  view->setFrame(frame);
  view->setUserInteractionEnabled(true);
  view->dataList_ = std::move(models);
  view->totalTime_ = activity::HistogramBars::totalTime(view->dataList_, view->step_, view->interval_);
  view->groups_ = kvDetailComputeNeedBackViewsIndexs(view->dataList_);
  view->createPillarView();
  return view;
}

void KVHistogramView::createPillarView() {
  // The actions hold the view weakly: the view keeps its buttons, so a strong reference in their
  // actions would form a cycle and the view would not be freed.
  std::weak_ptr<KVHistogramView> weak = weakSelfAs<KVHistogramView>();
  for (size_t i = 0; i < dataList_.size(); ++i) {
    const KVHistogramModel& model = dataList_[i];
    auto bar = activity::HistogramBars::makePillarView(model);
    addSubview(bar);
    pillars_.push_back(bar);
    const bool wide = model.detailStyle == 5 || model.detailStyle == 6;
    const double x = bar->frame().origin.x - (wide ? 3 : 0);
    const double width = std::max(0.0, model.width + (wide ? 6 : 0));
    auto button = platform::ui::Button::create({{x, 0}, {width, std::max(0.0, bounds().size.height - 30)}});
    button->setTag(kButtonTagBase + static_cast<long>(i));
    button->addAction([weak, i] {
      if (auto self = weak.lock()) self->pillarPressedUpInside(i);
    });
    addSubview(button);
    buttons_.push_back(button);
  }
  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->minimumPressDuration = 0.3;
  press->allowableMovement = 0;
  press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto self = weak.lock()) self->longPressedOnView(recognizer);
  });
  addGestureRecognizer(press);
}

void KVHistogramView::setupPillarTimeMovePlace(double interval, double step) {
  interval_ = interval;
  step_ = step;
}

void KVHistogramView::showPillarViewWithAnimated(bool animated) {
  if (animated) {
    runPillarAction();
  } else {
    activity::HistogramBars::showAtOnce(dataList_, pillars_);
  }
}

void KVHistogramView::runPillarAction() {
  growth_.start(weakSelfAs<KVHistogramView>(), &dataList_, &pillars_, step_, interval_);
}

void KVHistogramView::restAllPillarViewColor() {
  for (size_t k = 0; k < pillars_.size() && k < dataList_.size(); ++k) {
    pillars_[k]->setBackgroundColor(dataList_[k].color);
  }
}

// An index without a group is ignored. The delegate gets the bar views themselves and copies of
// the models, all in group order, so position k in each list is the same bar.
void KVHistogramView::report(size_t index, bool slide) {
  if (index >= groups_.size()) return;
  std::vector<std::shared_ptr<platform::ui::View>> views;
  std::vector<KVHistogramModel> models;
  for (size_t member : groups_[index]) {
    views.push_back(pillars_[member]);
    models.push_back(dataList_[member]);
  }
  auto told = delegate.lock();
  if (!told) return;
  if (slide && told->answersTapViewSlide())
    told->tapViewSlideAtViesAtIndexWithIndexsModels(views, groups_[index], models);
  if (!slide && told->answersTapViews()) told->tapViewsWithIndexsWithIndexsModels(views, groups_[index], models);
}

void KVHistogramView::pillarPressedUpInside(size_t index) {
  // Colours are put back before the report, so a highlight the delegate sets on the views it is
  // handed is not wiped.
  restAllPillarViewColor();
  report(index, false);
}

void KVHistogramView::longPressedOnView(platform::ui::GestureRecognizer& recognizer) {
  if (recognizer.state() == platform::ui::GestureRecognizer::State::ended) {
    auto told = delegate.lock();
    if (told && told->answersTapViewSlideEnd()) {
      restAllPillarViewColor();
      told->tapViewSlideEnd();
    }
    return;
  }
  const double x = recognizer.locationInView(this).x;
  for (size_t k = 0; k < buttons_.size(); ++k) {
    const platform::ui::Rect frame = buttons_[k]->frame();
    // The edges are excluded, and widened buttons can overlap: with frames 47 to 57 and 55 to 60,
    // an x of 56 reports both groups in index order.
    if (x > frame.minX() && x < frame.maxX()) report(k, true);
  }
}
