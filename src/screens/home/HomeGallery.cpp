/*
 * Builds gallery entries that show the home header in fixed states, each with the instants at
 * which it is to be seen. An entry stores only a name, texts, instants and a build closure; when
 * that closure runs with a window, buildHeader lays out the header, and an optional drive function
 * then puts the ring or circle into its state. The layout runs from the goal page outwards: the
 * page is laid out first, and the circle and ring take their positions from its labels.
 * addHomeGalleryEntries adds the ring, circle and goal entries first, then the timeline and status
 * galleries, and stops at the first failure.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NibRegistry.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/home/HomeScreens.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/gallery/StatusGallery.h"
#include "screens/home/gallery/TimelineGallery.h"
#include "ui/Gallery.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/views/KVDrawnViews.h"

namespace screens::home {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;
using platform::ui::Rect;

// The header's design lengths for the 375-point phone, as the home screen
// converts them.
double convert(double length) { return KVDeviceHelper::deviceFloatWithFloat(length * 0.8533333539962769); }
// Taken off after conversion, so it is not scaled: the header's height is convert(432), which
// hands 432 × 0.85333 = 368.64 to the device conversion, minus 44.
constexpr double kReduceHeight = 44;
constexpr double kDesignHeaderHeight = 432;
// The ring's sync offset is convert(62) minus 15; 62 × 0.85333 is about 52.9 before the device
// conversion, and the 15 is again unscaled.
constexpr double kDesignThreshold = 62;
constexpr double kThresholdReduction = 15;
// Already contains the factor that convert applies (244 × 0.85333 = 208.213), so it goes straight
// to deviceFloatWithFloat; passing it through convert would shrink the circle twice.
constexpr double kDesignCircleSide = 208.21333837509155;
// The goal page's bottom distance with the timeline at rest.
constexpr double kDesignRestingBottom = 221.5;
constexpr double kBottomReduction = 10;
constexpr int64_t kStepGoal = 8000;
constexpr int64_t kCalorieGoal = 300;

// The home header as the home screen lays it out: the orange background, the
// circle's track and the circle behind a goal page, the ring on the page's
// title. It answers the ring as the home screen does with the timeline at rest.
struct Header : KVRotationViewHost, std::enable_shared_from_this<Header> {
  std::shared_ptr<platform::ui::ViewController> controller;
  // Stays null when the interface file cannot be loaded; circle and ring are then null too,
  // because buildHeader returns before making them.
  std::shared_ptr<KVStatusGoalView> page;
  std::shared_ptr<KVStatusBigCircleView> circle;
  std::shared_ptr<KVRotationView> ring;

  double getRotationViewAlpha() const override { return 1; }
  double getLabelAlpha() const override { return 1; }
  double tableViewContentOffsetY() const override { return 0; }
  // The ring gets this header as its controller only after page has been set, so it finds the page
  // here from the start.
  std::shared_ptr<KVStatusGoalView> stepGoalView() const override { return page; }
};

enum class Page { steps, calories };

// Puts the header into the window's root view and returns it with its parts. The steps have a
// fixed order, since the circle and ring are placed by the page's labels and the count text is
// read from the circle's progress.
std::shared_ptr<Header> buildHeader(const WindowPtr& window, Page kind, int64_t value) {
  auto header = std::make_shared<Header>();
  header->controller = platform::ui::ViewController::create();
  window->setRootViewController(header->controller);
  auto root = header->controller->view();
  root->setBackgroundColor(platform::ui::Color::white());
  const double width = root->bounds().size.width;
  const double height = convert(kDesignHeaderHeight) - kReduceHeight;
  auto background = KVGradientBackgroundView::create(Rect::make(0, 0, width, height));
  root->addSubview(background);

  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVStatusGoalView::kNibName);
  // The header comes back with just its controller and background; headerEntry checks page before
  // it drives anything.
  if (!loaded.ok()) return header;
  header->page = std::dynamic_pointer_cast<KVStatusGoalView>(loaded.value());
  auto& page = header->page;
  page->setFrame(Rect::make(0, 0, width, height));
  // The resting distance loses both the 44 by which the header is shortened and a further 10:
  // 221.5 × 0.85333 is about 189, so about 135 remains where the device conversion changes
  // nothing.
  page->setViewBottomDistance(convert(kDesignRestingBottom) - kReduceHeight - kBottomReduction);
  if (kind == Page::steps) {
    page->configAsStepGoal();
    page->setStepsTargetSteps(value, kStepGoal);
  } else {
    page->configAsConsumeGoal();
    page->setCalorieTargetCalorie(value, kCalorieGoal);
  }
  // The label rectangles read below are valid only after this layout pass; without it the circle
  // and ring would be placed from stale frames.
  page->layoutIfNeeded();

  const double side = KVDeviceHelper::deviceFloatWithFloat(kDesignCircleSide);
  // The rectangle is in the page's coordinates. They equal the root's because the page sits at (0,
  // 0), so it can place the circle, which is a subview of the root. The circle is centred across
  // the width and on the count label's middle.
  const Rect count = page->labelCount()->convertRectToView(page->labelCount()->bounds(), page.get());
  const Rect circleFrame =
      Rect::make((width - side) / 2, count.origin.y + count.size.height / 2 - side / 2, side, side);
  auto track = KVStatusBigCircleBackground::create(circleFrame);
  root->addSubview(track);
  header->circle = KVStatusBigCircleView::create(circleFrame);
  root->addSubview(header->circle);
  // Added after the track and the circle so that the page's labels are drawn over them.
  root->addSubview(page);
  header->circle->setProgressAnimated(page->progress(), false);
  // The count is worded from the circle's progress rather than from the raw value, so the circle
  // must have received its progress first.
  page->labelCount()->setText(page->countTextForRealTimeProgress(header->circle->realTimeProgress()));

  header->ring = KVRotationView::create();
  const double ringSide = header->ring->rotationViewHeight();
  // Same method as for the circle, but centred on the title label's middle.
  const Rect title = page->labelTitle()->convertRectToView(page->labelTitle()->bounds(), page.get());
  header->ring->setFrame(
      Rect::make((width - ringSide) / 2, title.origin.y + title.size.height / 2 - ringSide / 2, ringSide, ringSide));
  header->ring->setController(header);
  // The pull entries multiply this offset by their fraction, so it must be set before a drive
  // function runs.
  header->ring->setSyncOffsetY(convert(kDesignThreshold) - kThresholdReduction);
  header->ring->setIsInStatusViewController(true);
  // Lands directly under the page, and so above the circle and its track, which were added
  // earlier.
  root->insertSubviewBelow(header->ring, page);
  return header;
}

// Nothing is built here. The closure captures kind, value and drive by value, because it runs
// after this call and its arguments are gone.
ui::GalleryEntry headerEntry(std::string name, std::string screen, std::string state, std::vector<double> instants,
                             Page kind, int64_t value, std::function<void(Header&)> drive) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screen);
  entry.state = std::move(state);
  entry.instants = std::move(instants);
  entry.build = [kind, value, drive = std::move(drive)](const WindowPtr& window) -> std::shared_ptr<void> {
    auto header = buildHeader(window, kind, value);
    // An empty drive, passed as nullptr for entries that need no extra state, is skipped; calling
    // an empty std::function would throw.
    if (header->page && drive) drive(*header);
    // As a shared_ptr<void> it still destroys a Header, so whoever keeps the result keeps the
    // controller, page, circle and ring alive.
    return header;
  };
  return entry;
}

std::vector<ui::GalleryEntry> ringEntries() {
  std::vector<ui::GalleryEntry> entries;
  // Each fraction is a share of the ring's sync offset: 0.25 pulls a quarter of it, 1.0 reaches it
  // and 2.0 goes to twice the offset.
  for (const auto& [percent, fraction] : {std::pair{"25", 0.25}, {"50", 0.5}, {"100", 1.0}, {"200", 2.0}}) {
    entries.push_back(headerEntry(
        std::string("home-ring-pull-") + percent, "home-pull-ring",
        std::string("pulled ") + percent + " % of the threshold", {0.5}, Page::steps, 6420,
        [fraction = fraction](Header& header) { header.ring->appearing(fraction * header.ring->syncOffsetY()); }));
  }
  entries.push_back(headerEntry("home-ring-spinning", "home-pull-ring", "spinning at three instants", {0.1, 0.3, 0.6},
                                Page::steps, 6420, [](Header& header) {
                                  // Pulled to exactly the sync offset before the spin starts, so
                                  // the rotation begins from a full pull.
                                  header.ring->appearing(header.ring->syncOffsetY());
                                  header.ring->startRotate();
                                }));
  entries.push_back(headerEntry("home-ring-progress", "home-pull-ring", "the band reports 37 %", {0.5}, Page::steps,
                                6420, [](Header& header) {
                                  header.ring->startRotate();
                                  header.ring->setProgress(37);
                                }));
  entries.push_back(headerEntry("home-ring-check-mark", "home-pull-ring", "mid check mark", {0.2}, Page::steps, 6420,
                                [](Header& header) {
                                  // Goes through the whole sequence of spinning, 100 % and then a
                                  // successful close; the single instant at 0.2 is meant to fall
                                  // within the check mark.
                                  header.ring->startRotate();
                                  header.ring->setProgress(100);
                                  header.ring->closeWithBlockIsSuccess(nullptr, true);
                                }));
  return entries;
}

std::vector<ui::GalleryEntry> circleEntries() {
  std::vector<ui::GalleryEntry> entries;
  // Apart from "minimum", the labels are percentages of the 8000-step goal: 800 / 8000 is 10 % and
  // 12000 / 8000 is 150 %, which covers a value past the goal.
  for (const auto& [label, steps] : {std::pair{"minimum", int64_t{0}},
                                     {"10", int64_t{800}},
                                     {"20", int64_t{1600}},
                                     {"50", int64_t{4000}},
                                     {"90", int64_t{7200}},
                                     {"150", int64_t{12000}}}) {
    entries.push_back(headerEntry(std::string("home-circle-") + label, "home-progress-circle",
                                  std::to_string(steps) + " of 8000 steps", {0.5}, Page::steps, steps, nullptr));
  }
  // Half the goal (4000 of 8000), with one entry seen at two instants of the same wave.
  entries.push_back(headerEntry("home-circle-wave", "home-progress-circle", "the hint wave at 0.5 and 1.2 s",
                                {0.5, 1.2}, Page::steps, 4000,
                                [](Header& header) { header.circle->startWaveAnimation(); }));
  return entries;
}

std::vector<ui::GalleryEntry> goalEntries() {
  std::vector<ui::GalleryEntry> entries;
  struct Goal {
    const char* name;
    Page kind;
    int64_t value;
  };
  // 9999, 10000 and 100000 step from four to five to six digits, the lengths at which the count's
  // font may change. The calorie page gets the six-digit case only.
  for (const Goal& goal :
       {Goal{"steps-9999", Page::steps, 9999}, Goal{"steps-10000", Page::steps, 10000},
        Goal{"steps-100000", Page::steps, 100000}, Goal{"calories-100000", Page::calories, 100000}}) {
    entries.push_back(
        headerEntry(std::string("home-goal-") + goal.name, "home-goal-page",
                    std::string(goal.kind == Page::steps ? "steps " : "calories ") + std::to_string(goal.value), {0.5},
                    goal.kind, goal.value, nullptr));
  }
  return entries;
}

}  // namespace

// Entries added before a failure are not taken out again, so an error can leave the gallery partly
// filled.
base::Status addHomeGalleryEntries(ui::Gallery& gallery) {
  std::vector<ui::GalleryEntry> entries = ringEntries();
  // The elements of an initializer list are const, so these entries are copied; the loop below
  // moves them into the gallery.
  for (auto& more : {circleEntries(), goalEntries()}) entries.insert(entries.end(), more.begin(), more.end());
  for (auto& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  if (base::Status timeline = addTimelineGalleryEntries(gallery); !timeline.ok()) return timeline;
  return gallery::addStatusGalleryEntries(gallery);
}

}  // namespace screens::home
