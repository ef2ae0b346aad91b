/*
 * Checks how launch campaigns are stored, chosen and deleted. A campaign lives in two places, an
 * entry in a property list and an image in the web image cache under a key made from its id, and
 * the tests check that both go together. The virtual clock decides what is current: it stands
 * still unless a test moves it, so times built from now() at different moments in a test agree.
 */
#include "shell/LaunchModelManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/web/WebImageCache.h"
#include "support/TestSupport.h"

namespace {

using Ids = std::vector<std::string>;

// A small but real PNG, made by the image code itself, so the stored bytes can be decoded.
std::string png() {
  auto image = platform::graphics::Image::blank(2, 2).value();
  image.fill({10, 20, 30, 255});
  return image.pngData().value();
}

class LaunchModelManagerTest : public tarlin::test::TempHome {
 protected:
  int64_t now() const { return static_cast<int64_t>(platform::Clock::current().now().secondsSince1970); }
  // Start and end are offsets in seconds from the present virtual time, so a negative start means
  // the campaign has already begun.
  LaunchModel model(const std::string& id, int64_t start, int64_t end) const {
    return {id, "http://img.example/" + id + ".png", now() + start, now() + end};
  }
  LaunchModelManager manager;
};

TEST_F(LaunchModelManagerTest, ChoosesTheCampaignOfNowAndDeletesTheExpired) {
  struct Case {
    const char* name;
    std::vector<LaunchModel> stored;
    std::optional<std::string> shown;
    Ids left;
  };
  // A campaign runs from its start up to but not including its end: start 0 is shown, end 0 is
  // deleted. Among running ones the latest start wins, so -10 beats -20 and -30. Asking for the
  // campaign also deletes expired entries, while one that starts a second from now is kept.
  const Case cases[] = {
      {"a start equal to now is shown", {model("a", 0, 60)}, "a", {"a"}},
      {"an end equal to now is deleted", {model("a", -60, 0)}, std::nullopt, {}},
      {"not yet started stays", {model("a", 1, 60)}, std::nullopt, {"a"}},
      {"the later start wins", {model("a", -30, 60), model("b", -10, 60), model("c", -20, 60)}, "b", {"a", "b", "c"}},
      {"equal starts: the last listed", {model("a", -10, 60), model("b", -10, 60)}, "b", {"a", "b"}},
      {"expired among valid", {model("a", -100, -1), model("b", -10, 60)}, "b", {"b"}},
      {"nothing stored", {}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No list of ids deletes every entry, which empties the store between rows. The last row
    // depends on it, since the row before leaves b behind.
    manager.deleteInvalidModelFromNewIDs(std::nullopt);
    for (const auto& m : c.stored) manager.insertLaunchModelWithImage(m, png());
    auto shown = manager.getLaunchModelToShowFromFile();
    EXPECT_EQ(shown ? std::optional<std::string>(shown->launchID) : std::nullopt, c.shown);
    EXPECT_EQ(manager.getModelIDsFromPlist(), c.left);
  }
}

TEST_F(LaunchModelManagerTest, KeepsItsFileAndImagesAndDeletesWhatTheServerNoLongerNames) {
  manager.insertLaunchModelWithImage(model("7", 0, 3600), png());
  manager.insertLaunchModelWithImage(model("8", 0, 7200), png());
  const base::json file = platform::PropertyList::readFile(LaunchModelManager::modelPlistPath());
  // Building the model again gives the same times only because the clock has not moved since the
  // insert.
  EXPECT_EQ(file["7"], LaunchModelManager::creatDicFromModel(model("7", 0, 3600)));
  EXPECT_FALSE(manager.isNewModel("7"));
  EXPECT_TRUE(manager.isNewModel("9"));
  auto& cache = platform::web::WebImageCache::shared();
  EXPECT_TRUE(cache.diskImageExistsWithKey("lauchImgKey8"));

  // The ids are those to keep: 7 is in both lists and stays, 8 is not named and goes, and 9 is
  // named but not stored, so nothing is added for it.
  manager.deleteInvalidModelFromNewIDs(Ids{"7", "9"});
  EXPECT_EQ(manager.getModelIDsFromPlist(), Ids{"7"});
  EXPECT_FALSE(cache.diskImageExistsWithKey("lauchImgKey8")) << "its image went too";
  EXPECT_TRUE(cache.diskImageExistsWithKey("lauchImgKey7"));

  manager.deleteInvalidModelFromNewIDs(Ids{});
  EXPECT_TRUE(manager.getModelIDsFromPlist().empty()) << "an empty list deletes all";
}

TEST_F(LaunchModelManagerTest, TheImageExpiresAtTheCampaignsEndNotAtTheCachesAge) {
  manager.insertLaunchModelWithImage(model("7", 0, 30 * 86400), png());
  auto& cache = platform::web::WebImageCache::shared();
  ASSERT_TRUE(cache.storeImageDataToDisk(png(), "http://img.example/other.png"));
  tarlin::test::virtualClock().setNow(base::Date{static_cast<double>(now() + 20 * 86400)});
  EXPECT_TRUE(cache.diskImageExistsWithKey("lauchImgKey7")) << "three weeks on, the month's campaign still shows";
  // now() already includes the first 20 days, so this adds 10 more and lands exactly on the
  // campaign's end at day 30, where the image counts as expired.
  tarlin::test::virtualClock().setNow(base::Date{static_cast<double>(now() + 10 * 86400)});
  EXPECT_FALSE(cache.diskImageExistsWithKey("lauchImgKey7"));
  EXPECT_TRUE(cache.diskImageExistsWithKey("http://img.example/other.png")) << "other entries keep no expiry";
}

TEST_F(LaunchModelManagerTest, AFileOfTheWrongShapeReadsAsEmptyOrExpired) {
  const std::string path = LaunchModelManager::modelPlistPath();
  // The text breaks off inside the dictionary, so it cannot be parsed; the manager answers with an
  // empty list.
  ASSERT_TRUE(platform::Files::writeFileAtomically(path, "<plist><dict><key>x</key>").ok());
  EXPECT_TRUE(manager.getModelsFromPlist().empty());
  ASSERT_TRUE(platform::PropertyList::writeFileAtomically(
                  path, {{"5", {{"startTime", "soon"}, {"endTime", 1.5}}}, {"6", "text"}})
                  .ok());
  // Listing the ids does not look at the values, so both malformed entries are still named. The
  // call after it reads their times as zero, and an end of zero lies before now, which removes
  // them.
  EXPECT_EQ(manager.getModelIDsFromPlist(), (Ids{"5", "6"}));
  EXPECT_FALSE(manager.getLaunchModelToShowFromFile());
  EXPECT_TRUE(manager.getModelIDsFromPlist().empty()) << "read with zero times, so expired";
}

}  // namespace
