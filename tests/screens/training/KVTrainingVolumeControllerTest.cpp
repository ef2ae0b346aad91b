// The music volume page: the first opening's settings, the stored ones on
// later openings, each change told and written in order, and a delegate
// told only what it answers.
#include "screens/training/KVTrainingVolumeController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TrainingScreenWorld.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace trainingscreens {
namespace {

using base::json;
using Page = KVTrainingVolumeController;

// Records what the page tells it, in order. With declined set it answers for the volume call
// alone, so a page that skipped asking would leave extra entries.
struct Listener : KVTrainingVolumeControllerDelegate {
  bool answers(Call call) const override { return !declined || call == Call::volumeVaule; }
  void volumeEnableValue(bool enabled, double value) override { calls.push_back({"enable", enabled, value}); }
  void volumeVaule(double value) override { calls.push_back({"value", true, value}); }
  void volumePopFinished() override { calls.push_back({"popped", true, 0}); }
  // Calls without a flag are stored as on, and the closing call has value 0, so those fields mean
  // something only for the calls that pass them.
  struct Call_ {
    std::string what;
    bool on;
    double value;
  };
  bool declined = false;
  std::vector<Call_> calls;
};

class KVTrainingVolumeControllerTest : public TrainingScreenTest {
 protected:
  // Shows a new page with the same listener and the same preferences, so a second call in a test
  // is a reopening. Settling lets the page finish its first writes before anything is read.
  std::shared_ptr<Page> open() {
    auto page = std::make_shared<Page>();
    page->delegate = listener;
    navigation = world->showInNavigation(page);
    settle();
    return page;
  }
  // A key that was never stored gives no value, which is different from a stored false.
  static std::optional<json> stored(const char* key) { return platform::Preferences::standard().objectForKey(key); }
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(KVTrainingVolumeControllerTest, TheFirstOpeningStoresTheMusicOnAtASeventhAndLeavesTheSettingUnset) {
  auto page = open();
  EXPECT_TRUE(page->volumeSwitch.lock()->isOn());
  EXPECT_TRUE(page->silder.lock()->isEnabled());
  EXPECT_FLOAT_EQ(static_cast<float>(page->silder.lock()->value()), 0.14285715f);
  EXPECT_EQ(stored(Page::kEnableKey), json(true));
  ASSERT_TRUE(stored(Page::kVolumeKey));
  // Compared exactly on purpose. One seventh in double precision is a slightly different number
  // from the float widened to double, so this fails if the level is not rounded to a float before
  // storing.
  EXPECT_EQ(stored(Page::kVolumeKey)->get<double>(), static_cast<double>(0.14285715f)) << "single precision";
  // Opening the page stores defaults but does not count as the user having set anything, and the
  // delegate hears nothing either.
  EXPECT_FALSE(stored(Page::kSettingKey));
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_TRUE(platform::ui::Application::sharedApplication().isStatusBarHidden());
}

TEST_F(KVTrainingVolumeControllerTest, ChangesAreToldAtOnceAndStoredInTheirOrder) {
  auto page = open();
  auto slider = page->silder.lock();
  // Three changes follow each other without settling, so their writes may still be under way
  // together. The last one, 0.55, has to be the value that remains.
  for (double value : {0.3, 0.9, 0.55}) {
    slider->setValue(value);
    // The action is called by hand after the value is set, standing in for the user's drag.
    page->sliderAction();
  }
  page->volumeSwitch.lock()->setOn(false);
  page->switchAction();
  EXPECT_FALSE(slider->isEnabled()) << "the switch disables the slider";
  // Three volume calls and one switch call have arrived before any settling, so the delegate does
  // not wait for the writes.
  ASSERT_EQ(listener->calls.size(), 4u);
  EXPECT_EQ(listener->calls[2].value, 0.55);
  EXPECT_EQ(listener->calls[3].what, "enable");
  EXPECT_FALSE(listener->calls[3].on);
  EXPECT_EQ(listener->calls[3].value, 0.55) << "with the slider's value";
  // The stored values are read only after this, because writing finishes later than telling the
  // delegate.
  settle();
  EXPECT_EQ(stored(Page::kVolumeKey)->get<double>(), static_cast<double>(0.55f)) << "the last volume set is stored";
  EXPECT_EQ(stored(Page::kEnableKey), json(false));
  EXPECT_EQ(stored(Page::kSettingKey), json(true));

  page->backButtonAction();
  settle();
  EXPECT_EQ(listener->calls.back().what, "popped");
  EXPECT_FALSE(platform::ui::Application::sharedApplication().isStatusBarHidden());

  // Reopened: off, the slider disabled but showing the stored volume.
  auto again = open();
  EXPECT_FALSE(again->volumeSwitch.lock()->isOn());
  EXPECT_FALSE(again->silder.lock()->isEnabled());
  EXPECT_FLOAT_EQ(static_cast<float>(again->silder.lock()->value()), 0.55f);
  // storedMusic() must agree with the reopened page: the level survives although the music is off.
  const Page::Music music = Page::storedMusic();
  EXPECT_FALSE(music.on);
  EXPECT_FLOAT_EQ(music.level, 0.55f);
}

TEST_F(KVTrainingVolumeControllerTest, ADelegateHearsOnlyWhatItAnswers) {
  listener->declined = true;
  auto page = open();
  page->silder.lock()->setValue(0.2);
  page->sliderAction();
  page->switchAction();
  page->backButtonAction();
  settle();
  // Three actions were made but a single call arrives: the switch and the closing are not
  // answered. The size must be right before calls[0] is read.
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].what, "value");
}

TEST_F(KVTrainingVolumeControllerTest, StoredVolumesThatAreNoNumberOrOutOfRangeAreHeld) {
  struct Case {
    json stored;
    float level;
  };
  // Numbers outside 0 to 1 go to the nearer end, so 5.0 becomes 1 and -1.0 becomes 0. Text and
  // null are no numbers and give the default level.
  const Case cases[] = {{json("loud"), Page::kDefaultVolume},
                        {json(5.0), 1.0f},
                        {json(-1.0), 0.0f},
                        {json(0.25), 0.25f},
                        {json(nullptr), Page::kDefaultVolume}};
  platform::Preferences& standard = platform::Preferences::standard();
  // Marks the settings as already made, so the page takes the stored volume instead of writing a
  // first opening's defaults over it.
  ASSERT_TRUE(standard.setObjectsForKeys({{Page::kSettingKey, true}, {Page::kEnableKey, true}}));
  for (const Case& c : cases) {
    // The result is ignored for null alone; each other value must really be written, or the case
    // would read the one before it.
    ASSERT_TRUE(standard.setObjectForKey(c.stored, Page::kVolumeKey) || c.stored.is_null());
    EXPECT_FLOAT_EQ(Page::storedMusic().level, c.level) << c.stored.dump();
    auto page = open();
    // The slider is checked as well as storedMusic(), so the page and the reader of the settings
    // must hold the value in the same way.
    EXPECT_FLOAT_EQ(static_cast<float>(page->silder.lock()->value()), c.level) << c.stored.dump();
  }
}

}  // namespace
}  // namespace trainingscreens
