/*
 * Puts the home timeline, the sleep stage chart and the goal share cards into the gallery, with
 * literal data in place of a synchronised account. The list functions supply the rows, and
 * timelineEntry() and goalCard() wrap them in entries whose build closures run later, against the
 * window handed to them, so the screens are made at build time and not at registration. The goal
 * cards share the stored KVGoalEncourageCalory rows: their builds clear those rows before showing
 * a card, and their tear-downs clear them again for whatever is built next.
 */
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/ActivityTimelineItems.h"
#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailSleepModel.h"
#include "base/Localization.h"
#include "foundation/KVGoalEncourage.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/home/gallery/TimelineGallery.h"
#include "screens/home/HomeTimelineTable.h"
#include "screens/home/KVStatusGoalShareVC.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::home {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// A night from 23:10 to 07:02 in light, deep and awake stages.
std::shared_ptr<const KVDayDetailSleepModel> galleryNight() {
  // Each row is first minute, last minute and stage code, in minutes from midnight, so -50 is
  // 23:10. The last minute is inclusive and the next row starts one later (44, then 45); keep the
  // rows free of gaps and overlaps when editing. The final 421 therefore goes with a sleepStopTime
  // of 422, and the eleven stages add up to 472 minutes.
  const std::vector<std::array<int64_t, 3>> stages = {{-50, -1, 0},  {0, 44, 1},    {45, 119, 0},  {120, 129, 2},
                                                      {130, 189, 1}, {190, 279, 0}, {280, 289, 2}, {290, 339, 1},
                                                      {340, 399, 0}, {400, 409, 2}, {410, 421, 0}};
  base::json array = base::json::array();
  // The third number goes under "isDeepSleep" but is a stage code with three values, not a flag: 1
  // marks the deep stages and 2 the short awake ones.
  for (const auto& s : stages) array.push_back({{"startTime", s[0]}, {"stopTime", s[1]}, {"isDeepSleep", s[2]}});
  return KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(
      {{"sleepArray", array}, {"sleepQualityIndex", 84}, {"sleepStartTime", -50}, {"sleepStopTime", 422}}, nullptr);
}

// Times are minutes from midnight, negative for the evening before. Callers pass 0 as the end of
// an item that marks a moment, such as a goal reached, and not a span.
template <class T>
std::shared_ptr<T> item(float start, float end) {
  auto made = std::make_shared<T>();
  made->timeStart = start;
  made->timeEnd = end;
  return made;
}

// Start and end follow item(), so walk(480, 509, ...) is a walk from 08:00 to 08:29.
std::shared_ptr<ActivitySteps> walk(float start, float end, int64_t steps, double metres, int64_t kcal) {
  auto made = item<ActivitySteps>(start, end);
  made->walkStepCount = steps;
  made->walkDistance = metres;
  made->walkCalories = kcal;
  return made;
}

// The key is looked up when the row is made, which is during an entry's build, so the text follows
// the language in force then. No time is set on the row; its place comes from its position in the
// list alone.
std::shared_ptr<ActivitySingleWord> word(const std::string& key, const std::string& icon, const std::string& picture) {
  auto made = std::make_shared<ActivitySingleWord>();
  made->word = base::localized(key);
  made->setIconName(icon);
  made->detailImageName = picture;
  return made;
}

struct Shown {
  std::shared_ptr<HomeTimelineTable> table;
};

// The rows come as a function pointer and not as a finished list, so each build makes its own
// items and changes to one table's models cannot leak into the next entry. withSleep attaches the
// stages of galleryNight() to the sleep rows, and unfold opens the folded groups.
ui::GalleryEntry timelineEntry(std::string name, std::string state, std::vector<ActivityTimelineItem> (*items)(),
                               bool unfold, bool withSleep, bool onDataWorld) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "home-timeline";
  entry.state = std::move(state);
  entry.opensOnDataWorld = onDataWorld;
  entry.build = [items, unfold, withSleep](const WindowPtr& window) -> std::shared_ptr<void> {
    auto host = std::make_shared<HomeTimelineTable>(items());
    // The sleep row's item carries times and totals only; the stages are attached to the cell
    // model, which exists once the table has grouped its items into sections. Both this and the
    // unfolding are done before the table becomes the window's root.
    if (withSleep) {
      for (const auto& section : host->sections()) {
        for (const auto& model : section) {
          if (model->itemType == KVStatusCellModel::kSleep) model->sleepModel = galleryNight();
        }
      }
    }
    // Keeps the length the table worked out for its rows and changes only the values.
    if (unfold) host->folded.assign(host->folded.size(), false);
    window->setRootViewController(host);
    return host;
  };
  return entry;
}

// The sleep item is left with its default values, as on an account with no night yet. The two
// prompts are made in lambdas called on the spot because they need link fields that word() does
// not set: the band row gets a title and a link, the guide row a link only.
std::vector<ActivityTimelineItem> firstDayTimeline() {
  return {std::make_shared<ActivitySleeps>(), word("status_betterMan", "state_timeline_pic_newday", ""),
          [] {
            auto band = word("status_band", "state_index_band_icon", "");
            band->wordLinkTitle = "Band shop";
            band->wordLinkURL = "https://shop.example.com/band";
            return band;
          }(),
          [] {
            auto guide = word("status_bind_guide", "me_binding_icon", "");
            guide->wordLinkURL = "bind://";
            return guide;
          }()};
}

// A default ActivitySleeps, without times or totals, is what gives the empty card; the walk and
// the greeting give it an ordinary day to stand in.
std::vector<ActivityTimelineItem> emptySleepTimeline() {
  return {std::make_shared<ActivitySleeps>(), walk(480, 509, 3150, 2290, 97),
          word("Welcome_Monday", "state_index_newsay_icon", "state_timeline_pic_newday")};
}

// The interactive chart in a card-sized host, its fourth bar tapped.
class HeldChartScreen final : public platform::ui::ViewController {
 protected:
  void viewDidLoad() override {
    view()->setBackgroundColor(platform::ui::Color::white());
    chart_ = KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable(
        {{0, 200}, {view()->bounds().size.width, 130}}, galleryNight(), true);
    view()->addSubview(chart_);
    // Counted from zero, element 4 of the list in galleryNight() is the deep stage from 130 to
    // 189, matching the entry's "deep-sleep bar". Reordering or removing stages there can change
    // which bar is held here. The selection method is called directly, with the bar's own index
    // and mode, so no touch has to be simulated.
    auto bar = chart_->stageBars()[4];
    chart_->cStageViewSelectedInViewAtIndexWithTageMode(*bar, bar->index, bar->mode);
  }

 private:
  std::shared_ptr<KVDayDetailChartSleepView> chart_;
};

// step picks the step or the calorie card, seededRow stores a comparison for it to use, and shared
// lays the picture made for sharing over the card. The stored rows are cleared at the start of the
// build as well as in the tear-down, so a row left by earlier use of the store does not replace
// the built-in comparison.
ui::GalleryEntry goalCard(std::string name, std::string state, bool step, bool seededRow, bool shared) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "goal-share";
  entry.state = std::move(state);
  entry.opensOnDataWorld = true;
  entry.build = [step, seededRow, shared](const WindowPtr& window) -> std::shared_ptr<void> {
    (void)foundation::ModelStore<KVGoalEncourageCalory>::deleteWithWhere({});
    if (seededRow) {
      // The title is a template: %s is the place for the number and the hl tags mark the part to
      // highlight. If the row cannot be made or saved the build still goes on, with no stored
      // comparison.
      auto row = KVGoalEncourageCalory::initWithDictionary(
          {{"title", "相当于跑了 <hl>%s</hl> 圈操场"}, {"unit", 40}, {"startcolor", "7B1FA2"}, {"endcolor", "E040FB"}});
      if (row.ok()) (void)foundation::ModelStore<KVGoalEncourageCalory>::saveToDB(row.value());
    }
    auto card = std::make_shared<KVStatusGoalShareVC>();
    // Set before the card is given to the window, so the choice is in place whenever its view
    // loads.
    card->setIsStep(step);
    window->setRootViewController(card);
    if (shared) {
      // Once laid out, the picture the share bar would send covers the window.
      std::weak_ptr<KVStatusGoalShareVC> weakCard = card;
      // Weak references let the entry be torn down within the 0.2 s wait: the task then finds
      // nothing to lock and returns, instead of keeping the card and window alive.
      std::weak_ptr<platform::ui::Window> weakWindow = window;
      platform::mainQueue().after(0.2, [weakCard, weakWindow] {
        auto shown = weakCard.lock();
        auto host = weakWindow.lock();
        if (!shown || !host) return;
        auto png = shown->kvShareButtonViewContentImageWithImageData();
        if (!png) return;
        // A missing or undecodable picture leaves the bare card on show. The picture is added to
        // the window and not to the card's view, so it lies over the whole screen.
        auto picture = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()),
                                                              platform::ui::Screen::main().scale());
        if (!picture.ok()) return;
        host->addSubview(platform::ui::ImageView::withImage(
            std::make_shared<const platform::graphics::Image>(std::move(picture.value()))));
      });
    }
    return card;
  };
  entry.tearDown = [] { (void)foundation::ModelStore<KVGoalEncourageCalory>::deleteWithWhere({}); };
  return entry;
}

}  // namespace

// The rows are given in display order. After the night, which leads although it began first, they
// run by falling start time: 1173.4, 1140, 1110.2, 1101.5, 1080, 1000, 720, 480. The mission at
// 1101.5 falls inside the walk from 1080 to 1109 but stands above it because it starts later. The
// walks at 1080 and 1000 must stay neighbours, as they are the pair the folded and unfolded
// entries differ in; the one at 480 is cut off by the band run.
std::vector<ActivityTimelineItem> weekEndTimeline() {
  auto sleep = item<ActivitySleeps>(-50, 422);
  // The totals are literals in minutes, independent of the stages in galleryNight(); changing one
  // does not update the other.
  sleep->sleepTime = 452;
  sleep->sleepDeepTime = 160;
  sleep->sleepLightTime = 262;
  auto gps = item<ActivityRunWithGPS>(1140, 1172);
  gps->runDistance = 5210;
  // Agrees with the other figures: 32 minutes over 5210 m is 1920 s / 5.21 = 368.5 s a kilometre,
  // or 6'09". Change the pace together with the times or the distance.
  gps->paceStr = "6'09\"";
  gps->runCalories = 318;
  auto mission = item<ActivityEventFinish>(1101.5f, 0);
  mission->event = TLEnergyEvent::initWithEventId("1000003");
  auto band = item<ActivityRunWithBand>(720, 749);
  band->runStepCount = 4950;
  band->runDistance = 4120;
  band->runCalories = 246;
  return {sleep,
          item<ActivityBurnReachGoal>(1173.4f, 0),
          gps,
          item<ActivityStepsReachGoal>(1110.2f, 0),
          mission,
          walk(1080, 1109, 3150, 2280, 98),
          walk(1000, 1019, 2100, 1515, 64),
          band,
          walk(480, 509, 3150, 2290, 97),
          word("Welcome_Monday", "state_index_newsay_icon", "state_timeline_pic_newday")};
}

// The add() calls are arguments of a chain, so they run in the order written, and a failed one
// does not stop those after it from being tried; keep() takes in each result and status() gives
// the outcome.
base::Status addTimelineGalleryEntries(ui::Gallery& gallery) {
  ui::GalleryEntry held;
  held.name = "home-sleep-chart-held";
  held.screen = "sleep-stage-chart";
  held.state = "interactive, a deep-sleep bar held with its pop-up";
  held.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto screen = std::make_shared<HeldChartScreen>();
    window->setRootViewController(screen);
    return screen;
  };
  return ui::Registrations()
      .keep(gallery.add(timelineEntry("home-timeline-week-end-folded", "last day of the week, walks folded",
                                      &weekEndTimeline, false, true, true)))
      .keep(gallery.add(timelineEntry("home-timeline-week-end-unfolded", "last day of the week, walks unfolded",
                                      &weekEndTimeline, true, true, true)))
      .keep(gallery.add(timelineEntry("home-timeline-first-day", "the account's first day with its prompts",
                                      &firstDayTimeline, false, false, false)))
      .keep(gallery.add(timelineEntry("home-timeline-empty-sleep", "a night without sleep", &emptySleepTimeline, false,
                                      false, false)))
      .keep(gallery.add(std::move(held)))
      .keep(gallery.add(goalCard("home-goal-share-step", "step card, built-in comparison", true, false, false)))
      .keep(gallery.add(goalCard("home-goal-share-step-shared", "step card as shared", true, false, true)))
      .keep(
          gallery.add(goalCard("home-goal-share-calorie-row", "calorie card, a stored comparison", false, true, false)))
      .keep(gallery.add(goalCard("home-goal-share-calorie-row-shared", "calorie card as shared", false, true, true)))
      .status();
}

}  // namespace screens::home
