/*
 * Registers sample screens of the day and week activity charts with the gallery, all fed from
 * fixed data so that a screen looks the same on each run. Adding an entry draws nothing: it only
 * stores a builder. When the gallery later calls that builder with a window, a new white screen
 * becomes the window's root, and its loading runs the entry's own function on the empty view. The
 * helpers in between turn an hourly step table and a list of sleep stages into the JSON the charts
 * take, and place the charts by the root view's width.
 */
#include "activity/ActivityGallery.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailTipsView.h"
#include "activity/KVDayHistogramView.h"
#include "activity/KVWeekHistogramView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"
#include "ui/style/UIColorExtension.h"

namespace activity {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using Build = std::function<void(platform::ui::View& root)>;

// A white screen whose content the entry builds once loaded.
class ChartScreen final : public platform::ui::ViewController {
 public:
  explicit ChartScreen(Build build) : build_(std::move(build)) {}

 protected:
  void viewDidLoad() override {
    view()->setBackgroundColor(platform::ui::Color::white());
    // The helpers read the root's bounds during this call, so the charts get the width the view
    // has at loading.
    build_(*view());
  }

 private:
  Build build_;
};

// An entry that names no instants gets the single instant 0.5; the tapped ones pass an earlier
// one.
ui::GalleryEntry entry(std::string name, std::string screen, std::string state, Build build,
                       std::vector<double> instants = {0.5}) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.screen = std::move(screen);
  made.state = std::move(state);
  made.instants = std::move(instants);
  // The function is copied into each new screen, not moved, so an entry can be built more than
  // once. The screen is returned so that the caller can hold it too.
  made.build = [build = std::move(build)](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<ChartScreen>(build);
    window->setRootViewController(screen);
    return screen;
  };
  return made;
}

// Hourly steps of a day that walks to work, runs at noon and walks home.
std::vector<double> daySteps(size_t hours) {
  // The index is the hour, so 5200 is the step count from 12:00. There are 24 values, and hours
  // must not exceed that, or the copy would read past the table.
  static const double kSteps[] = {0,    0,   0,   0,   0,   0,    120,  2400, 3100, 800, 400, 650,
                                  5200, 900, 300, 420, 650, 1800, 2900, 700,  350,  220, 90,  0};
  return std::vector<double>(std::begin(kSteps), std::begin(kSteps) + static_cast<std::ptrdiff_t>(hours));
}

base::json hourly(const std::vector<double>& steps) {
  base::json out = base::json::array();
  for (size_t h = 0; h < steps.size(); ++h) {
    // Times are minutes from midnight and the stop is the hour's last minute. Hour 7 with 2400
    // steps becomes 420 to 479 with 2400 / 25 + 60 = 156 calories; an hour without steps still has
    // 60.
    out.push_back(
        {{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", steps[h]}, {"calories", steps[h] / 25 + 60}});
  }
  return out;
}

// A night from 22:00 to 06:40 with deep, light and awake stretches.
base::json nightFrom22() {
  // Minutes from midnight, negative on the evening before: -120 is 22:00 and 400 is 06:40. A stage
  // normally starts one minute after the last one ends; the two gaps, 111 to 113 and 261 to 265,
  // belong to no stage.
  const double stages[][3] = {{-120, -61, 0}, {-60, 20, 1},  {21, 110, 0}, {114, 170, 1},
                              {171, 260, 0},  {266, 330, 1}, {331, 400, 0}};
  base::json out = base::json::array();
  for (const auto& s : stages) out.push_back({{"startTime", s[0]}, {"stopTime", s[1]}, {"isDeepSleep", s[2]}});
  return out;
}

// Adds a card at the top position and returns the chart inside it, not the card. A caller that
// wants to move the card goes through the chart's superview.
std::shared_ptr<KVDayHistogramView> histogramCard(platform::ui::View& root, const base::json& sleeps) {
  auto card = platform::ui::View::create({{0, 80}, {root.bounds().size.width, 270}});
  card->setBackgroundColor(UIColorExtension::colorWithHEXStr("F88B11"));
  root.addSubview(card);
  auto chart = KVDayHistogramView::initWithFrame(card->bounds());
  card->addSubview(chart);
  chart->drawHistogramViewWithStepsArrayWithSleepArray(hourly(daySteps(24)), sleeps);
  // Without animation, so the bars do not depend on the instant at which the screen is looked at.
  chart->runPillarActionWithAnimate(false);
  return chart;
}

std::shared_ptr<KVDayDetailCurveGraphView> curve(platform::ui::View& root, double top, size_t hours, bool calories) {
  auto graph = KVDayDetailCurveGraphView::initWithFrame({{0, top}, {root.bounds().size.width, 160}});
  graph->isConsumeType = calories;
  graph->dataArray = hourly(daySteps(hours));
  // The plotted values are picked from the same hours in the same order, so an index means the
  // same hour in both arrays. The key has to agree with isConsumeType, which is why one flag sets
  // both. All of it is filled in before addDrawViews.
  for (const auto& hour : graph->dataArray) graph->usePointsArray.push_back(hour[calories ? "calories" : "stepsNum"]);
  graph->addDrawViews();
  root.addSubview(graph);
  return graph;
}

std::shared_ptr<KVWeekHistogramView> week(platform::ui::View& root, double top, std::vector<double> values,
                                          int64_t type) {
  auto chart = KVWeekHistogramView::initWithFrameAndModelArrayHistogramViewType(
      {{10, top}, {root.bounds().size.width - 20, 158}}, std::move(values), type);
  root.addSubview(chart);
  chart->showWeekHisViewWithAnimated(false);
  return chart;
}

}  // namespace

base::Status addActivityGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries;
  entries.push_back(entry("day-histogram", "day-histogram", "a night from 22:00 and a day without sleep",
                          [](platform::ui::View& root) {
                            histogramCard(root, nightFrom22());
                            auto plain = histogramCard(root, base::json::array());
                            // Both cards are made at 80 and are 270 high. Moving the second to 370
                            // puts it 20 below the first, which ends at 350; otherwise it would
                            // cover it.
                            plain->superview()->setFrame({{0, 370}, {root.bounds().size.width, 270}});
                          }));
  entries.push_back(entry("day-histogram-tapped", "day-histogram",
                          "a step and sleep group tapped, with its description",
                          [](platform::ui::View& root) {
                            auto chart = histogramCard(root, nightFrom22());
                            auto bars = chart->histogramView.lock();
                            // The steps of 06:00 across the night's end, with the stage they overlap.
                            for (size_t k = 0; k < bars->dataList().size(); ++k) {
                              // 360 is 06:00 in minutes, an hour with 120 steps that the last
                              // stage, 331 to 400, runs into. The start time is tested together
                              // with the direction because a sleep bar could start at the same
                              // minute.
                              if (bars->dataList()[k].startTime == 360 && bars->dataList()[k].pillarDirection == 0) {
                                bars->pillarPressedUpInside(k);
                              }
                            }
                          },
                          {0.2}));
  entries.push_back(
      entry("day-curves-full-day", "day-curve", "steps and calories of a whole day", [](platform::ui::View& root) {
        curve(root, 90, 24, false);
        curve(root, 330, 24, true);
      }));
  entries.push_back(entry("day-curves-morning", "day-curve", "today at 09:xx with the ring and a held hour",
                          [](platform::ui::View& root) {
                            // Ten hours are indexes 0 to 9, so the curve ends with the hour from
                            // 09:00. The selected index 7 must lie within them; it is the hour
                            // with 2400 steps, and false keeps its selection from hiding by
                            // itself.
                            auto steps = curve(root, 90, 10, false);
                            steps->showSelectedViewWithIndexAutoHide(7, false);
                            curve(root, 330, 10, true);
                          }));
  entries.push_back(
      entry("week-histograms", "week-histogram", "steps with the crown, sleep with a tapped bar",
            [](platform::ui::View& root) {
              // The highest value, 12100, occurs twice in a row, so this also shows how the chart
              // treats a tie.
              week(root, 90, {8200, 11500, 6400, 12100, 12100, 3000, 900}, KVWeekHistogramView::kTypeSteps);
              auto sleep = week(root, 330, {420, 385, 510, 470, 300, 0, 0}, KVWeekHistogramView::kTypeSleep);
              // The index and the bar view must name the same day, here the second one with 385.
              sleep->tapViewAtIndexAtView(1, sleep->histogramView->pillarViewList()[1]);
            },
            {0.3}));
  entries.push_back(entry("day-tip-card", "day-tip-card", "a tip card over grid lines", [](platform::ui::View& root) {
    auto lines = KVDayDetailLineView::initWithFrame({{0, 100}, {root.bounds().size.width, 120}});
    root.addSubview(lines);
    root.addSubview(KVDayDetailTipsView::initWithFrameWithTipsInfo(
        {{0, 240}, {root.bounds().size.width, 140}},
        {{"KVDayDetailTipImage", "state_index_sleep_icon"},
         {"KVDayDetailTipTitle", "Go to bed a little earlier"},
         {"KVDayDetailTipContent",
          "Your deep sleep was short last night. A regular bedtime and a dark, quiet room help you sleep deeper."}}));
  }));
  ui::Registrations registrations;
  // The loop goes through all entries whatever an earlier add returned, and the outcome is
  // reported once through the status. Each entry is moved out, so the vector holds nothing usable
  // afterwards.
  for (auto& made : entries) registrations.keep(gallery.add(std::move(made)));
  return registrations.status();
}

}  // namespace activity
