/*
 * Registers entries with a gallery, renders them to PNG files in a temporary folder and reads the
 * pictures back to check what was drawn. An entry brings a name, the instants to picture, a build
 * that fills a window, and optionally a set-up and a tear-down. Rendering runs these for each of
 * two phones, 4in and 4.7in, so the counters and lists in the tests expect two of everything that
 * happens per phone. The drawing tests create a UiWorld before they render, and they find each
 * picture by joining the folder with the file name of its shot.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/graphics/Image.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Window.h"
#include "support/ui/UiWorld.h"
#include "ui/Gallery.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;
using platform::ui::Window;

// Makes an entry the gallery accepts as it stands: one instant and a build that draws nothing. A
// test then changes only the part it is about, so a refusal can be put down to that part.
ui::GalleryEntry entry(std::string name, std::vector<double> instants = {0.5}) {
  ui::GalleryEntry made;
  made.name = std::move(name);
  made.instants = std::move(instants);
  made.build = [](const std::shared_ptr<Window>&) -> std::shared_ptr<void> { return nullptr; };
  return made;
}

TEST(GalleryTest, RefusesEntriesItCannotNameOrDraw) {
  ui::Gallery gallery;
  ASSERT_TRUE(gallery.add(entry("hud-spinner")).ok());
  struct Case {
    const char* why;
    ui::GalleryEntry entry;
  };
  // Made separately because entry() gives every entry a build.
  ui::GalleryEntry noBuild = entry("no-build");
  noBuild.build = nullptr;
  // Each row breaks one rule. The taken name clashes with the entry added above, and passing {}
  // replaces the default instant with an empty list. The last two rows together show that instants
  // must strictly increase: {1, 0.5} and {1, 1} are both refused.
  const Case cases[] = {
      {"taken name", entry("hud-spinner")},
      {"empty name", entry("")},
      {"upper case", entry("Hud")},
      {"path", entry("../hud")},
      {"no build", noBuild},
      {"no instant", entry("none", {})},
      {"negative instant", entry("early", {-1})},
      {"instants out of order", entry("unordered", {1, 0.5})},
      {"repeated instant", entry("twice", {1, 1})},
  };
  for (const Case& c : cases) EXPECT_FALSE(gallery.add(c.entry).ok()) << c.why;
  // A refused entry must leave nothing behind, so only hud-spinner is counted.
  EXPECT_EQ(gallery.entries().size(), 1u);
}

// An entry whose square turns red one second after it was built: the
// pictures show what the screen shows at each instant, on each phone, and
// the tear-down runs once per phone.
TEST(GalleryTest, DrawsEachInstantOnEachPhoneAndTearsDown) {
  tarlin::test::UiWorld world;
  int tornDown = 0;
  ui::Gallery gallery;
  // The instants lie on either side of the timer's one second, so one picture shows the square
  // before the change and the other after it.
  ui::GalleryEntry changing = entry("square", {0.5, 1.5});
  changing.build = [](const std::shared_ptr<Window>& window) -> std::shared_ptr<void> {
    auto square = View::create(Rect::make(0, 0, 100, 100));
    square->setBackgroundColor(Color::black());
    window->addSubview(square);
    // The callback captures the square weakly and locks it when the timer fires, so the closure
    // does not prolong the square's life and does nothing once it has gone.
    platform::ui::Timer::scheduled(1, false, square, [weak = std::weak_ptr<View>(square)](platform::ui::Timer&) {
      if (auto shown = weak.lock()) shown->setBackgroundColor(Color{1, 0, 0, 1});
    });
    return square;
  };
  changing.tearDown = [&tornDown] { ++tornDown; };
  ASSERT_TRUE(gallery.add(std::move(changing)).ok());

  const std::string folder = platform::Files::tmpDirectory() + "/gallery";
  auto shots = gallery.render(folder);
  ASSERT_TRUE(shots.ok()) << shots.error().message;
  std::vector<std::string> files;
  for (const ui::GalleryShot& shot : shots.value()) files.push_back(shot.file);
  // Phones form the outer order and instants the inner one, and the instant is written with two
  // decimals: 0.5 becomes t0.50.
  EXPECT_EQ(files, (std::vector<std::string>{"square_4in_t0.50.png", "square_4in_t1.50.png", "square_4.7in_t0.50.png",
                                             "square_4.7in_t1.50.png"}));
  // Four pictures but two tear-downs, because both instants of a phone come from one build.
  EXPECT_EQ(tornDown, 2);
  for (const ui::GalleryShot& shot : shots.value()) {
    auto image = platform::graphics::Image::readPngFile(folder + "/" + shot.file);
    ASSERT_TRUE(image.ok()) << shot.file;
    EXPECT_EQ(image.value().pixelWidth(), shot.pixelWidth);
    EXPECT_EQ(shot.pixelWidth, shot.profile == "4in" ? 640 : 750) << shot.file;
    // Pixel (50, 50) falls inside the 100-point square on both phones, while the bottom right
    // pixel falls outside it and shows the bare window.
    const auto square = image.value().pixel(50, 50);
    const auto window = image.value().pixel(shot.pixelWidth - 1, shot.pixelHeight - 1);
    // Red is 0 in the black square at 0.5 and 255 in the red one at 1.5. Green is checked for the
    // window because both colours of the square have none.
    EXPECT_EQ(square.r, shot.instant < 1 ? 0 : 255) << shot.file;
    EXPECT_EQ(window.g, 255) << shot.file << ": the window is white";
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/" + ui::Gallery::kIndexFile));
  EXPECT_EQ(platform::ui::DeviceProfile::current(), world.profile()) << "the profile is restored";
}

// An entry's data is set up once per phone before its build and kept while
// its pictures are taken: the build and the tear-down find it, and it goes
// only once the entry's window has.
TEST(GalleryTest, AnEntrysDataIsSetUpBeforeItsBuildAndGoesAfterItsWindow) {
  tarlin::test::UiWorld world;
  // Counts itself while it lives and notes, as it dies, whether the window had already gone. It
  // holds references to the locals below, which are declared before the entry and the gallery and
  // so outlive every Data.
  struct Data {
    int& alive;
    std::weak_ptr<Window>& window;
    std::vector<bool>& windowGoneFirst;
    Data(int& a, std::weak_ptr<Window>& w, std::vector<bool>& gone) : alive(a), window(w), windowGoneFirst(gone) {
      ++alive;
    }
    ~Data() {
      --alive;
      windowGoneFirst.push_back(window.expired());
    }
  };
  int alive = 0;
  // Weak, so that watching the window does not keep it alive. The build points it at the new
  // window for each phone.
  std::weak_ptr<Window> built;
  std::vector<bool> windowGoneFirst;
  std::vector<int> seenByBuild, seenByTearDown;
  ui::GalleryEntry withData = entry("with-data");
  withData.setUp = [&] {
    // The cast to void keeps the original deleter, so ~Data still runs when the last pointer goes.
    return std::static_pointer_cast<void>(std::make_shared<Data>(alive, built, windowGoneFirst));
  };
  withData.build = [&](const std::shared_ptr<Window>& window) -> std::shared_ptr<void> {
    seenByBuild.push_back(alive);
    built = window;
    return nullptr;
  };
  withData.tearDown = [&] { seenByTearDown.push_back(alive); };
  ui::Gallery gallery;
  ASSERT_TRUE(gallery.add(std::move(withData)).ok());
  auto shots = gallery.render(platform::Files::tmpDirectory() + "/gallery-data");
  ASSERT_TRUE(shots.ok()) << shots.error().message;
  // A 1 for each phone means the data existed before the build and the previous phone's data was
  // already gone. A 0 would mean no set-up yet, a 2 an overlap.
  EXPECT_EQ(seenByBuild, (std::vector<int>{1, 1}));
  EXPECT_EQ(seenByTearDown, (std::vector<int>{1, 1}));
  EXPECT_EQ(windowGoneFirst, (std::vector<bool>{true, true}));
  EXPECT_EQ(alive, 0);
}

TEST(GalleryTest, AStepAfterSettlingFollowsTheWorkTheBuildBegan) {
  tarlin::test::UiWorld world;
  auto queue = platform::DispatchQueue::create("test.slow-load");
  ui::Gallery gallery;
  ui::GalleryEntry loaded = entry("loaded", {0.5});
  loaded.build = [queue](const std::shared_ptr<Window>& window) -> std::shared_ptr<void> {
    auto square = View::create(Rect::make(0, 0, 100, 100));
    square->setBackgroundColor(Color::black());
    window->addSubview(square);
    // Shared by the closures on the heap because the build returns before the load has landed.
    auto arrived = std::make_shared<bool>(false);
    // A load that takes real time on another thread, then lands on the main queue.
    queue->async([arrived] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      platform::mainQueue().async([arrived] { *arrived = true; });
    });
    // Paints the square red if the load had landed by the time the step ran, and blue if not.
    ui::afterSettling([weak = std::weak_ptr<View>(square), arrived] {
      if (auto shown = weak.lock()) shown->setBackgroundColor(*arrived ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
    });
    return square;
  };
  ASSERT_TRUE(gallery.add(std::move(loaded)).ok());
  const std::string folder = platform::Files::tmpDirectory() + "/settling";
  auto shots = gallery.render(folder);
  ASSERT_TRUE(shots.ok()) << shots.error().message;
  for (const ui::GalleryShot& shot : shots.value()) {
    auto image = platform::graphics::Image::readPngFile(folder + "/" + shot.file);
    ASSERT_TRUE(image.ok()) << shot.file;
    // Red 255 appears only when the step ran after the load. Blue, or the black of a step that
    // never ran, would give 0.
    EXPECT_EQ(image.value().pixel(50, 50).r, 255) << shot.file << ": the step came after the load";
  }
}

}  // namespace
