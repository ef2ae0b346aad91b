#include "app/StandIns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devcloud/DevCloud.h"
#include "devworld/Development.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "shell/KVLoginManger.h"
#include "support/ui/ScreenWorld.h"

namespace {

using tarlin::test::ScreenWorld;

constexpr const char* kAddress = "ada@mail.example.com";
constexpr const char* kPassword = "password-12345";

// The sign-in stand-in on the development cloud, touched as a user would.
class SignInStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::StartUpOptions options;
    options.requestHealthSharing = false;
    auto started = devworld::Development::startUp(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().toString();
    development = std::move(started.value());
    world.settle();
    ASSERT_TRUE(development->cloud().accounts().createEmailAccount(kAddress, "Ada", kPassword).ok());
    screen = std::make_shared<app::SignInStandIn>();
    navigation = world.showInNavigation(screen);
  }
  // Queued work may still use the development world, so it is run before that world is destroyed.
  void TearDown() override {
    platform::runUntilIdle();
    development.reset();
  }

  // Typing names no field, so the tap has to come first to choose one. Old text is cleared,
  // because a second sign-in reuses the same fields. A failed assertion here leaves only this
  // helper, not the calling test.
  void fill(const std::string& id, const std::string& text) {
    auto field = world.one<platform::ui::TextField>(id);
    ASSERT_NE(field, nullptr) << id;
    ASSERT_TRUE(world.driver().tap(field)) << id;
    if (!field->text().empty()) ASSERT_TRUE(world.driver().clear());
    ASSERT_TRUE(world.driver().type(text));
  }
  std::string signIn(const std::string& password) {
    fill(app::SignInStandIn::kEmailId, kAddress);
    fill(app::SignInStandIn::kPasswordId, password);
    EXPECT_TRUE(world.driver().tap(world.one<platform::ui::Button>(app::SignInStandIn::kButtonId)));
    auto status = world.one<platform::ui::Label>(app::SignInStandIn::kStatusId);
    // An ellipsis in the status marks a sign-in under way. The wait ends after at most 600 steps
    // of 0.5 s, 300 s in all; a sign-in that hangs then returns its progress text, and the
    // caller's comparison fails.
    for (int i = 0; i < 600 && status->text().find("…") != std::string::npos; ++i) world.advance(0.5);
    return status->text();
  }

  ScreenWorld world;
  std::unique_ptr<devworld::Development> development;
  std::shared_ptr<app::SignInStandIn> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(SignInStandInTest, SignsInByEmailAndTheLoginManagerRoutesOn) {
  // The refusal must leave the user signed out and the screen usable, since the next attempt runs
  // on the same screen.
  EXPECT_EQ(signIn("wrong-password"), "The e-mail account service refused the sign-in.");
  EXPECT_FALSE(KVLoginManger::isLogin());

  EXPECT_EQ(signIn(kPassword), "Signed in.");
  EXPECT_TRUE(KVLoginManger::isLogin());
  EXPECT_EQ(KVLoginManger::currentLoginPlatform(), 5u);
  // A new user's profile is incomplete: the welcome screen comes a second later.
  world.advance(KVLoginManger::kRoutingDelay + 0.5);
  auto top = navigation->topViewController();
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->className(), "KVWelcomeViewController");
}

TEST_F(SignInStandInTest, AskedWithoutAnAddressOrPasswordItSaysWhatIsMissing) {
  // With both fields empty the address is complained about first; the password's turn comes once
  // the address is filled in.
  EXPECT_TRUE(world.driver().tap(world.one<platform::ui::Button>(app::SignInStandIn::kButtonId)));
  EXPECT_EQ(world.one<platform::ui::Label>(app::SignInStandIn::kStatusId)->text(), "Enter a valid e-mail address.");
  fill(app::SignInStandIn::kEmailId, kAddress);
  EXPECT_TRUE(world.driver().tap(world.one<platform::ui::Button>(app::SignInStandIn::kButtonId)));
  EXPECT_EQ(world.one<platform::ui::Label>(app::SignInStandIn::kStatusId)->text(), "Enter your password.");
  // The account's token request carries the address in its path, so finding no such request shows
  // that the screen stopped before calling the service.
  EXPECT_FALSE(development->cloud().lastRequest("/registrations/" + std::string(kAddress) + "/tokens").has_value())
      << "nothing was sent";
}

}  // namespace
