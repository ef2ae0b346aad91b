// The goal-reached card on the signed-in week: its texts and comparison, the shared
// picture with the QR code and no buttons, and the share mission recorded on success.
#include "screens/home/KVStatusGoalShareVC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "banddata/query/KVBandDataManager.h"
#include "devcloud/GoalEncourageService.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVGoalEncourage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/home/HomeScreens.h"
#include "support/ui/ScreenWorld.h"
#include "ui/style/UIColorExtension.h"

namespace {

using tarlin::test::ScreenWorld;

// The world is built with the signed-in week, so the step and calorie figures on the card come
// from stored band data.
class KVStatusGoalShareVCTest : public ::testing::Test {
 protected:
  KVStatusGoalShareVCTest()
      : world_(ScreenWorld::Options{platform::ui::DeviceProfile::phone4Point7Inch(), false, true}) {}

  // Sets the kind of goal before the card is shown, because its texts and colours depend on it.
  // Each call makes a new card, which lets a test change the stored rows and then see their
  // effect.
  std::shared_ptr<KVStatusGoalShareVC> open(bool step) {
    auto card = std::make_shared<KVStatusGoalShareVC>();
    card->setIsStep(step);
    world_.showInNavigation(card);
    world_.settle();
    return card;
  }
  // Counts today's recorded missions with the share id, so a second record would show up as 2 and
  // not just as present.
  static int64_t shareMissions() {
    auto events = TLEnergyEventManager::localEventsToday();
    return std::count_if(events.begin(), events.end(), [](const TLEnergyEvent& e) { return e.eventId == "1000005"; });
  }

  ScreenWorld world_;
};

TEST_F(KVStatusGoalShareVCTest, TheCardsTextsComeFromTodayAndTheComparisonTable) {
  auto card = open(true);
  const int64_t steps = KVBandDataManager::shared()->stepsToday();
  EXPECT_EQ(card->labelCurrentNum->text(), std::to_string(steps));
  EXPECT_EQ(card->labelGoalType->text(), "reachStepGoal");
  EXPECT_EQ(card->startColor, "1662C7") << "no row yet: the card's own colours";
  EXPECT_FALSE(card->labelGoalEncorage->text().empty()) << "the built-in comparison";
  // The highlight tags are markup for styling and must not be left in the visible text.
  EXPECT_EQ(card->labelGoalEncorage->text().find("<hl>"), std::string::npos);
  EXPECT_TRUE(card->qrCode->isHidden());
  EXPECT_FALSE(card->shareBotton->isHidden());

  // A stored row with a picture that is no web address and colours that are no hex colours.
  auto stored = KVGoalEncourageCalory::initWithDictionary({{"title", "<hl>%s</hl> bowls of rice"},
                                                           {"unit", 1},
                                                           {"pictures", {{{"url", "file:///etc/hosts"}}}},
                                                           {"startcolor", "red"},
                                                           {"endcolor", "FFFFFF"}});
  ASSERT_TRUE(stored.ok());
  // Saved before the next card opens, since the comparison is taken from the stored rows.
  ASSERT_TRUE(foundation::ModelStore<KVGoalEncourageCalory>::saveToDB(stored.value()).ok());
  auto calories = open(false);
  const int64_t kcal = KVBandDataManager::shared()->caloriesToday();
  EXPECT_EQ(calories->labelGoalEncorage->text(), std::to_string(kcal) + " bowls of rice");
  EXPECT_EQ(calories->startColor, "FFAF3A") << "colours that are not hex keep the card's";
  EXPECT_TRUE(calories->imageBG->image()) << "the local illustration stays";
}

TEST_F(KVStatusGoalShareVCTest, ARowsPictureComesFromTheCloudsComparisonPictures) {
  auto& pictures = world_.data().development().goalEncourage();
  auto green = platform::graphics::Image::blank(2, 2).value();
  // A plain colour makes the check simple: a green value of 200 in the first pixel shows that this
  // picture was fetched and shown.
  green.fill({30, 200, 30, 255});
  pictures.setImage("track.png", green.pngData().value());
  auto stored = KVGoalEncourageStep::initWithDictionary(
      {{"title", "<hl>%s</hl> laps"}, {"unit", 400}, {"pictures", {{{"url", pictures.imageUrl("track.png")}}}}});
  ASSERT_TRUE(stored.ok());
  ASSERT_TRUE(foundation::ModelStore<KVGoalEncourageStep>::saveToDB(stored.value()).ok());
  auto card = open(true);
  world_.settle();
  ASSERT_TRUE(card->imageBG->image());
  EXPECT_EQ(card->imageBG->image()->pixel(0, 0).g, 200) << "the cloud's picture replaces the illustration";

  // A picture the cloud does not have leaves the view empty, with no illustration either.
  ASSERT_TRUE(foundation::ModelStore<KVGoalEncourageStep>::deleteWithWhere({}).ok());
  auto gone = KVGoalEncourageStep::initWithDictionary(
      {{"title", "<hl>%s</hl> laps"}, {"unit", 400}, {"pictures", {{{"url", pictures.imageUrl("gone.png")}}}}});
  ASSERT_TRUE(gone.ok());
  ASSERT_TRUE(foundation::ModelStore<KVGoalEncourageStep>::saveToDB(gone.value()).ok());
  auto missing = open(true);
  world_.settle();
  // With a usable address that finds nothing the view stays empty, whereas the address that was no
  // web address in the previous test kept the local illustration.
  EXPECT_FALSE(missing->imageBG->image());
}

TEST_F(KVStatusGoalShareVCTest, ThePictureCarriesTheQRCodeAndNoButtonsAndOnlyASuccessRecordsTheMission) {
  auto card = open(true);
  // Taking the picture changes the card for a moment, showing the code and hiding the buttons. The
  // checks after it make sure the card on screen is back as it was.
  auto png = card->kvShareButtonViewContentImageWithImageData();
  ASSERT_TRUE(png);
  auto picture = platform::graphics::Image::fromPngData(std::string(png->begin(), png->end()), 2);
  ASSERT_TRUE(picture.ok());
  // The picture is in pixels at scale 2: the 375 by 667 points of the 4.7-inch phone become 750 by
  // 1334.
  EXPECT_EQ(picture.value().pixelWidth(), 750);
  EXPECT_EQ(picture.value().pixelHeight(), 1334);
  EXPECT_TRUE(card->qrCode->isHidden()) << "hidden again after the picture";
  EXPECT_FALSE(card->closeBtn->isHidden());
  EXPECT_FALSE(card->shareBotton->isHidden());
  EXPECT_EQ(card->kvShareButtonViewContentImageWithDescription(), "");

  const int64_t before = shareMissions();
  // The first argument is the share status. Values 0 and 3 leave the count alone and 1 records the
  // mission; the second argument stays the same in all three calls, so it cannot be what makes the
  // difference.
  card->kvShareButtonViewContentSharedStatusWithshareScene(0, 1);
  card->kvShareButtonViewContentSharedStatusWithshareScene(3, 1);
  EXPECT_EQ(shareMissions(), before) << "starting or cancelling is no share";
  card->kvShareButtonViewContentSharedStatusWithshareScene(1, 1);
  EXPECT_EQ(shareMissions(), 1);
}

}  // namespace
