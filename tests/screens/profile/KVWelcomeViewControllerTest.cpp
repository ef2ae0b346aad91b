/*
 * Runs the welcome screen on a simulated phone, first with a signed-in user to follow the fill
 * button to the form and back, then on several screen sizes to check its layout constants. The
 * first test puts its own health store in the process-wide slot and empties that slot at the end.
 * The second takes its phones from a table whose rows carry the constants expected there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "banddata/health/KVAppleHealth.h"
#include "platform/health/HealthStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "ProfileWorld.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVWelcomeViewController.h"

namespace {

using platform::ui::DeviceProfile;
using tarlin::test::ScreenWorld;

TEST(KVWelcomeViewControllerTest, FillLeadsToTheFormAndEachAppearanceAsksForSharing) {
  ScreenWorld world(ScreenWorld::Options{.signedInWeek = true});
  auto store = std::make_shared<platform::health::InMemoryHealthStore>();
  platform::health::HealthStore::install(store);
  // Reset once the new store is in place, so the shared object starts afresh with it.
  KVAppleHealth::resetShared();
  auto welcome = std::make_shared<KVWelcomeViewController>();
  auto navigation = world.showInNavigation(welcome);
  world.advance(1);
  EXPECT_EQ(welcome->buttonBottomConstant->constant(), 50);
  // The count after the first appearance is the baseline; coming back from the form must leave it
  // unchanged.
  const int asked = store->authorizationRequests();
  EXPECT_GE(asked, 1);
  ASSERT_TRUE(world.driver().tap(welcome->fillButton()));
  world.advance(1);
  auto form = std::dynamic_pointer_cast<KVProfileDetailViewController>(navigation->topViewController());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->viewType, 1u);
  navigation->popViewControllerAnimated(false);
  world.advance(1);
  // Granted earlier in the run: nothing more is asked.
  EXPECT_EQ(store->authorizationRequests(), asked);
  platform::health::HealthStore::install(nullptr);
}

struct PhoneCase {
  DeviceProfile profile;
  // The 5.5-inch row has the other rows' 60 and 110 scaled by 1.1, giving 66 and 121.
  double bottom, iconTop, iconWidth;
};

class WelcomePhoneTest : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(WelcomePhoneTest, ConstraintsFollowThePhoneAndStayOnOthers) {
  const PhoneCase& c = GetParam();
  ScreenWorld world(ScreenWorld::Options{.profile = c.profile});
  auto welcome = std::make_shared<KVWelcomeViewController>();
  world.setRoot(welcome);
  EXPECT_EQ(welcome->buttonBottomConstant->constant(), c.bottom);
  EXPECT_EQ(welcome->iconImageTopConstant->constant(), c.iconTop);
  EXPECT_EQ(welcome->iconImageWidthConstant->constant(), c.iconWidth);
  // Measured on the laid-out button as well, so a constant that is set but does not move the
  // button fails.
  EXPECT_NEAR(welcome->view()->bounds().size.height - welcome->fillButton()->frame().maxY(), c.bottom, 1e-9);
}

// Just the size and the model name differ from the 4.7-inch phone; the rest of the profile is
// kept.
DeviceProfile tablet() {
  DeviceProfile made = DeviceProfile::phone4Point7Inch();
  made.portraitSize = {768, 1024};
  made.model = "iPad 2";
  return made;
}

INSTANTIATE_TEST_SUITE_P(Phones, WelcomePhoneTest,
                         ::testing::Values(PhoneCase{DeviceProfile::phone3Point5Inch(), 24, 60, 110},
                                           PhoneCase{DeviceProfile::phone4Inch(), 40, 60, 110},
                                           PhoneCase{DeviceProfile::phone5Point5Inch(), 48, 66, 121},
                                           PhoneCase{tablet(), 40, 60, 110}));

}  // namespace
