/*
 * Checks the page on which a user picks a band or a watch: its marks for bound devices, its header
 * and footer, its language-dependent button, and where its rows and buttons lead. Bindings live in
 * the shared band and watch info, so a test writes them there and reads the result from the table
 * cells. The fixture opens the page in a navigation stack and keeps both, which lets a test cover
 * the page, change a binding and come back to it.
 */
#include "screens/devices/KVAddDeviceViewController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "base/Localization.h"
#include "platform/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "support/ui/ScreenWorld.h"
#include "web/WebScreens.h"
#include "DevicesTestSupport.h"

namespace {

using Add = KVAddDeviceViewController;
using tarlin::test::ScreenWorld;
using tarlin::test::UiQuery;

// Writes to the shared band info, not to a screen, so an open page shows the change when it next
// builds its rows.
void bindBand(bool bound) {
  auto info = KVBandInfo::defaultBandInfo();
  if (bound) {
    info->updateDeviceIDCurrentMACIDCurrentUUID("0F1E2D3C4B5A6978", "C80F10AABBCC", "");
  } else {
    info->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
  }
}

class KVAddDeviceViewControllerTest : public ::testing::Test {
 protected:
  // The screen world is a member and so exists before these registrations run. The web screens are
  // registered here as well, since the shared helper covers the band screens and the help pages.
  void SetUp() override {
    devices::test::registerDevicesScreensAlone();
    ASSERT_TRUE(web::registerWebScreens().ok());
    devices::test::startAnalytics();
  }
  void TearDown() override {
    // The page leaves the window first, then a second of virtual time lets what it started end
    // before the world is destroyed.
    world.keyWindow()->setRootViewController(nullptr);
    world.advance(1);
  }
  // The view type is set before the page is shown, because it decides what the page builds. A
  // further call replaces both the page and the navigation stack, so a loop starts each case with
  // a new page.
  std::shared_ptr<Add> open(int64_t viewType) {
    screen = std::make_shared<Add>();
    screen->setViewType(viewType);
    navigation = world.showInNavigation(screen);
    world.settle();
    return screen;
  }
  // "(none)" tells a missing cell or label apart from a label that is there with no text, which is
  // how an unmarked row reads.
  std::string detail(size_t row) const {
    auto cell = screen->tableView->cellForRowAtIndexPath({0, row});
    auto label = cell ? std::dynamic_pointer_cast<platform::ui::Label>(cell->viewWithTag(Add::kDetailTag)) : nullptr;
    return label ? label->text() : "(none)";
  }
  std::string name(size_t row) const { return screen->tableView->cellForRowAtIndexPath({0, row})->textLabel()->text(); }

  ScreenWorld world;
  std::shared_ptr<Add> screen;
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

// View type 2 marks what is bound and has no header or footer; view type 0
// marks nothing and has both.
TEST_F(KVAddDeviceViewControllerTest, ViewTypesChooseTheMarksOrTheHeaderAndFooter) {
  struct Case {
    int64_t viewType;
    bool band, watch;
    std::string bandDetail, watchDetail;
    bool headerAndFooter;
    double topInset;
  };
  const std::string bound = base::localized("allready_binded");
  const Case cases[] = {
      {Add::kViewTypeCompact, true, false, bound, "", false, -20},
      {Add::kViewTypeCompact, false, true, "", bound, false, -20},
      {Add::kViewTypePlain, true, true, "", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewType);
    // Both bindings are written for each case, so nothing carries over from the case before.
    bindBand(c.band);
    KVWatchInfo::defaultWatchInfo()->updateWatchHasBind(c.watch);
    open(c.viewType);
    EXPECT_EQ(name(0), base::localized("mydevice_zentrix_band"));
    EXPECT_EQ(name(1), base::localized("watch_zentrix_sport_watch"));
    EXPECT_EQ(detail(0), c.bandDetail);
    EXPECT_EQ(detail(1), c.watchDetail);
    EXPECT_EQ(screen->tableView->contentInset().top, c.topInset);
    EXPECT_EQ(screen->tableView->headerViewForSection(0)->bounds().size.height, c.headerAndFooter ? 45 : 0);
    const auto header = world.query().identifier(Add::kHeaderLabelId).all();
    const auto footer = world.query().identifier(Add::kFooterLabelId).all();
    // These stop the test on a wrong count, because front() below must not be called on an empty
    // list.
    ASSERT_EQ(header.size(), c.headerAndFooter ? 1u : 0u);
    ASSERT_EQ(footer.size(), c.headerAndFooter ? 1u : 0u);
    if (c.headerAndFooter) {
      EXPECT_EQ(UiQuery::shownText(*header.front()), base::localized("mydevice_slect_device"));
      EXPECT_EQ(UiQuery::shownText(*footer.front()), base::localized("mydevice_donot_support_rv"));
    }
  }
}

// The rows are built again each time the page shows: a bind or an unbind
// made meanwhile shows on return.
TEST_F(KVAddDeviceViewControllerTest, MarksFollowABindAndAnUnbindMadeWhileAway) {
  bindBand(false);
  open(Add::kViewTypeCompact);
  EXPECT_EQ(detail(0), "");
  // The change is made while a plain screen covers the page; the pop is what makes the page show
  // again and rebuild its rows.
  auto away = [&](bool bound) {
    navigation->pushViewController(platform::ui::ViewController::create(), false);
    world.settle();
    bindBand(bound);
    navigation->popViewControllerAnimated(false);
    world.settle();
  };
  away(true);
  EXPECT_EQ(detail(0), base::localized("allready_binded"));
  away(false);
  EXPECT_EQ(detail(0), "");
}

TEST_F(KVAddDeviceViewControllerTest, TheIntroductionButtonOnlyInSimplifiedChinese) {
  struct Case {
    const char* language;
    bool shown;
  };
  for (const Case& c : {Case{"en", false}, Case{"zh-Hans", true}, Case{"zh-Hant", false}}) {
    SCOPED_TRACE(c.language);
    // Set before the page opens, so that the new page finds the language. "zh-Hant" shows that a
    // shared "zh" prefix is not enough for the button.
    ASSERT_TRUE(platform::Preferences::standard().setObjectForKey(base::json::array({c.language}), "AppleLanguages"));
    open(Add::kViewTypePlain);
    EXPECT_EQ(UiQuery::isShown(*screen->bottomButtonView), c.shown);
    EXPECT_EQ(screen->tableViewBottomConstraint(), c.shown ? 80 : 0);
    // The constraint lifts the table's lower edge to make room for the button: in a view 600 high
    // the table ends at 520 with it and at 600 without.
    EXPECT_EQ(screen->tableView->frame().maxY(), screen->view()->bounds().size.height - (c.shown ? 80 : 0));
  }
}

TEST_F(KVAddDeviceViewControllerTest, RowsOpenTheBandSettingsAndTheWatchGuideTheButtonTheIntroduction) {
  open(Add::kViewTypePlain);
  struct Case {
    size_t row;
    const char* opened;
  };
  for (const Case& c : {Case{0, "KVBandViewController"}, Case{1, "KVWatchGuideController"}}) {
    SCOPED_TRACE(c.opened);
    ASSERT_TRUE(world.driver().selectRow(screen->tableView, {0, c.row}));
    world.advance(1);
    EXPECT_STREQ(navigation->topViewController()->className(), c.opened);
    navigation->popViewControllerAnimated(false);
    world.settle();
  }
  // Called directly instead of tapped: the button shows for "zh-Hans", a language this test does
  // not set.
  screen->supportDevice();
  world.advance(1);
  EXPECT_STREQ(navigation->topViewController()->className(), "KVDevicesIntroductionViewController");
  navigation->popViewControllerAnimated(false);
  world.settle();
  ASSERT_TRUE(world.driver().tap(screen->backButton));
  world.advance(1);
  EXPECT_NE(navigation->topViewController(), screen);
}

}  // namespace
