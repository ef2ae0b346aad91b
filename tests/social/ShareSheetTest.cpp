/*
 * Drives the share sheet from the call that opens it to the handler that gets the share, on a
 * simulated screen whose clock moves when a test advances it. The fixture adds recording handlers
 * under the platform handler names, so a test can read two traces: the log of handler calls and
 * the states heard by the caller's block. A typical test opens the sheet, advances past the
 * slide-in, taps, and advances past the slide-out before reading either trace. Two tests without
 * the fixture check the target list behind the sheet and a button's adjustable touch area.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingHandlers.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Window.h"
#include "social/KVShareOperation.h"
#include "social/Social.h"
#include "social/UIButtonZRHitTestEdgeInsets.h"
#include "social/ZRShareActivityView.h"
#include "social/ZRShareActivityViewItem.h"
#include "social/ZRShareCollectionViewCell.h"
#include "social/ZRSocialShareHandler.h"
#include "support/TestSupport.h"
#include "support/ui/ScreenWorld.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using social::test::RecordingHandlers;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using Types = std::vector<uint64_t>;

// The content a screen shares: an image.
class ImageContent : public ZRSocialShareImageProtocol {
 public:
  std::string zrShareImageWithTitle() override { return "My run"; }
  // Three bytes that are no real picture are enough here, because the tests compare the content
  // object handed to the handler and decode nothing.
  std::optional<base::Bytes> zrShareImageWithImageData() override { return base::Bytes{1, 2, 3}; }
  std::string zrShareImageWithDescription() override { return ""; }
  std::string zrShareImageWithWebpageUrl() override { return "https://example.com"; }
};

// One call of the caller's block. The error is flattened to its message, empty when there was
// none, and the defaulted equality lets a test compare the whole sequence at once.
struct Heard {
  uint64_t platform;
  uint64_t scene;
  uint64_t state;
  std::string error;
  bool operator==(const Heard&) const = default;
};

class ShareSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // registered files.
    ASSERT_TRUE(social::registerInterfaceFiles().ok());
    base::setLocalizationRoot(tarlin::test::sourceDirectory() + "/resources");
    // The language is fixed because the tests compare drawn words such as "Cancel" and "Moments".
    base::setLocalizationLanguage("en");
    for (const char* name : {"ZRWeChatHandler", "ZRTencentHandler", "ZRSinaHandler", "ZRFacebookHandler"}) {
      handlers.add(name);
    }
    for (uint64_t platform : {4, 1, 3, 2, 6}) hub->registerPlatform(platform);
    // Cleared after the registrations, so a test's log holds just what its own share causes.
    handlers.log->clear();
    world.setRoot(screen);
  }
  // Starts a share from the screen and lets the sheet slide in.
  std::shared_ptr<ZRShareActivityView> share() {
    // The block captures this and appends to heard, so the fixture must outlive whatever keeps the
    // block.
    KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(
        *screen, content, ZRShareContentTypeImage,
        [this](uint64_t platform, uint64_t scene, uint64_t state, const std::optional<base::Error>& error) {
          heard.push_back({platform, scene, state, error ? error->message : ""});
        });
    // Settling brings the sheet up but does not finish the slide: the geometry test still finds
    // running animations afterwards. Tests that tap therefore advance by kSlideDuration first.
    world.settle();
    return sheet();
  }
  // Returns null when no sheet is on screen. The static cast relies on the query having filtered
  // by that very class.
  std::shared_ptr<ZRShareActivityView> sheet() const {
    auto found = world.query().kindOf("ZRShareActivityView").all();
    return found.empty() ? nullptr : std::static_pointer_cast<ZRShareActivityView>(found.front());
  }
  // The cells sit in section 0, and row is the position in the sheet, not the target's type bit:
  // row 3 is type 8. The result is null if the cell is missing or of another class.
  std::shared_ptr<ZRShareCollectionViewCell> cell(const ZRShareActivityView& shown, size_t row) const {
    return std::dynamic_pointer_cast<ZRShareCollectionViewCell>(
        shown.myCollectionView()->cellForItemAtIndexPath({0, row}));
  }
  std::vector<std::string> toastTexts() const { return UiDriver::drawnTexts(*ZRProgressHUD::sharedView()); }

  // Declared first, so it is built before the view controller and destroyed after the other
  // fields.
  ScreenWorld world;
  std::shared_ptr<platform::ui::ViewController> screen = platform::ui::ViewController::create();
  std::shared_ptr<ImageContent> content = std::make_shared<ImageContent>();
  // The hub is a shared instance that outlives a single test, which is why SetUp registers the
  // platforms again each time.
  std::shared_ptr<social::ZRSocialShareHandler> hub = social::ZRSocialShareHandler::sharedInstance();
  RecordingHandlers handlers;
  std::vector<Heard> heard;
};

TEST_F(ShareSheetTest, TheSheetSlidesInWithItsGeometry) {
  auto shown = share();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(UiDriver::runningAnimations(*shown).empty());
  world.advance(ZRShareActivityView::kSlideDuration);
  EXPECT_TRUE(UiDriver::runningAnimations(*shown).empty());
  // 375 x 667 points.
  EXPECT_EQ(shown->frame(), Rect::make(0, 0, 375, 667));
  // The panel keeps 8 points free at the left, right and bottom: 375 - 16 = 359 wide, and 431 +
  // 228 = 659, which is 8 short of 667. The list (178) and the cancel button (50) fill its 228
  // points.
  EXPECT_EQ(shown->contentView()->frame(), Rect::make(8, 667 - 236, 359, 228));
  EXPECT_EQ(shown->backgroundView()->alpha(), 1);
  EXPECT_EQ(shown->myCollectionView()->frame(), Rect::make(0, 0, 359, 178));
  EXPECT_EQ(shown->cancelButton()->frame(), Rect::make(0, 178, 359, 50));
  EXPECT_EQ(shown->cancelButton()->currentTitle(), "Cancel");
  EXPECT_EQ(cell(*shown, 0)->frame(), Rect::make(0, 24, 119, 77));
  // Three columns of 119 points, so item 4 is the second cell of the second row: x = 119 and y =
  // 24 + 77 = 101. Two rows below the top inset make 24 + 2 * 77 = 178, the height of the list.
  EXPECT_EQ(cell(*shown, 4)->frame(), Rect::make(119, 101, 119, 77));
  EXPECT_EQ(cell(*shown, 1)->titleLabel()->text(), "Moments");
}

TEST_F(ShareSheetTest, MomentsSharesWithPlatformOneAndSceneOneOnlyAfterTheSlideOut) {
  auto shown = share();
  world.advance(ZRShareActivityView::kSlideDuration);
  ASSERT_TRUE(world.driver().tap(cell(*shown, 1)));
  // Stops a hundredth of a second before the slide-out ends, when the sheet must still be attached
  // and no handler called. The next step of 0.02 crosses the end.
  world.advance(ZRShareActivityView::kSlideDuration - 0.01);
  EXPECT_TRUE(handlers.log->empty());
  EXPECT_NE(shown->superview(), nullptr);
  world.advance(0.02);
  EXPECT_EQ(*handlers.log, std::vector<std::string>{"ZRWeChatHandler share scene 1 kind 1"});
  EXPECT_EQ(shown->superview(), nullptr);
  auto wechat = handlers.latest("ZRWeChatHandler");
  EXPECT_EQ(wechat->content, content);
  // The handler holds the screen weakly, so it has to be locked for the comparison.
  EXPECT_EQ(wechat->screen.lock(), screen);
  // The flow passes the caller's block on: the platform's states reach it.
  wechat->shareHandler(1, 1, ZRSocialEventStateStarted, std::nullopt);
  wechat->shareHandler(1, 1, ZRSocialEventStateSucceeded, std::nullopt);
  EXPECT_EQ(heard, (std::vector<Heard>{{1, 1, 0, ""}, {1, 1, 1, ""}}));
}

TEST_F(ShareSheetTest, EachTargetSharesWithItsPlatformAndScene) {
  struct Row {
    size_t item;
    std::string line;
  };
  // The scene and platform come from the target's type bit: item 3 is type 8, which routes to
  // platform 2 and scene 2, and so to ZRTencentHandler.
  const Row rows[] = {{0, "ZRWeChatHandler share scene 0 kind 1"},
                      {2, "ZRSinaHandler share scene 4 kind 1"},
                      {3, "ZRTencentHandler share scene 2 kind 1"},
                      {4, "ZRFacebookHandler share scene 7 kind 1"}};  // the locale is en_US
  for (const Row& row : rows) {
    // The log is shared by the rows, and the comparison below expects exactly one line.
    handlers.log->clear();
    auto shown = share();
    world.advance(ZRShareActivityView::kSlideDuration);
    ASSERT_TRUE(world.driver().tap(cell(*shown, row.item)));
    world.advance(ZRShareActivityView::kSlideDuration);
    EXPECT_EQ(*handlers.log, std::vector<std::string>{row.line}) << row.item;
  }
  // Pairs a type bit with its {platform, scene}. The last two rows, 64 and 0, match no target and
  // fall back to {2, 2}, the route of type 8.
  const std::pair<uint64_t, std::pair<uint64_t, uint64_t>> routes[] = {
      {1, {1, 0}}, {2, {1, 1}}, {4, {3, 4}}, {8, {2, 2}}, {16, {2, 3}}, {32, {6, 7}}, {64, {2, 2}}, {0, {2, 2}}};
  for (const auto& [type, route] : routes) {
    EXPECT_EQ(KVShareOperation::platformWithType(type), route.first) << type;
    EXPECT_EQ(KVShareOperation::sceneWithType(type), route.second) << type;
  }
}

TEST_F(ShareSheetTest, CancellingCallsNobody) {
  auto shown = share();
  world.advance(ZRShareActivityView::kSlideDuration);
  ASSERT_TRUE(world.driver().tap(shown->cancelButton()));
  world.advance(ZRShareActivityView::kSlideDuration);
  EXPECT_EQ(shown->superview(), nullptr);

  auto second = share();
  // The point lies at y = 100, well above the panel's top edge at 431, so the tap lands on the
  // background and has to dismiss the sheet as the button does.
  world.advance(ZRShareActivityView::kSlideDuration);
  // The dimmed background above the panel.
  EXPECT_EQ(world.driver().tapAt({180, 100}), second->backgroundView());
  world.advance(ZRShareActivityView::kSlideDuration);
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_TRUE(handlers.log->empty());
  EXPECT_TRUE(heard.empty());
}

TEST_F(ShareSheetTest, AGreyedTargetShowsThePleaseInstallToastAndStays) {
  // Set before the sheet opens, so that its items are built with WeChat missing.
  handlers.setInstalled("ZRWeChatHandler", false);
  auto shown = share();
  world.advance(ZRShareActivityView::kSlideDuration);
  EXPECT_FALSE(shown->activityViewItem()->shareCCCellItems[1]->enable);
  EXPECT_EQ(cell(*shown, 1)->titleLabel()->textColor(), Color::black().withAlpha(0.36));
  EXPECT_EQ(cell(*shown, 1)->iconImageView()->image()->name(), "zr_share_friends_dis_icon");
  // A greyed cell has no highlighted picture, while its usable neighbour in row 2 keeps one.
  EXPECT_EQ(cell(*shown, 1)->highlightedImage(), nullptr);
  EXPECT_EQ(cell(*shown, 2)->highlightedImage()->name(), "zr_share_weibo_highlighted_icon");
  ASSERT_TRUE(world.driver().tap(cell(*shown, 1)));
  world.advance(0.5);
  // The toast view may draw more than one text, so the message is searched for rather than
  // compared with the whole list.
  const std::vector<std::string> texts = toastTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Please install WeChat first"), texts.end())
      << ::testing::PrintToString(texts);
  EXPECT_NE(shown->superview(), nullptr);
  EXPECT_TRUE(handlers.log->empty());
}

TEST_F(ShareSheetTest, ContentGoneBeforeThePickIsAFormatErrorNotSilence) {
  auto shown = share();
  world.advance(ZRShareActivityView::kSlideDuration);
  // Drops the fixture's reference while the sheet is open. The share flow does not keep the
  // content alive, so the pick finds none: the block hears state 2 for platform 1, scene 0, and no
  // handler is called.
  content.reset();
  ASSERT_TRUE(world.driver().tap(cell(*shown, 0)));
  world.advance(ZRShareActivityView::kSlideDuration);
  EXPECT_EQ(heard, (std::vector<Heard>{{1, 0, 2, "share format error"}}));
  EXPECT_TRUE(handlers.log->empty());
}

TEST_F(ShareSheetTest, ASecondShareReplacesWhatTheFirstKept) {
  share();
  auto other = platform::ui::ViewController::create();
  auto page = std::make_shared<ImageContent>();
  // Started while the first sheet is still up. The null block must replace the first caller's
  // block too, or that caller would hear about a share it did not start.
  KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(*other, page, ZRShareContentTypeWebPage,
                                                                         nullptr);
  auto operation = KVShareOperation::sharedInstance();
  EXPECT_EQ(operation->viewController(), other);
  EXPECT_EQ(operation->shareProtocol(), page);
  EXPECT_EQ(operation->contentType(), ZRShareContentTypeWebPage);
  EXPECT_FALSE(operation->shareEventHandler());
  // 63 is 1 + 2 + 4 + 8 + 16 + 32, the six target types together.
  EXPECT_EQ(operation->shareActivityType(), 63u);
}

TEST_F(ShareSheetTest, TheInstalledMaskFollowsTheHandlerClasses) {
  auto operation = KVShareOperation::sharedInstance();
  // The mask is worked out at each call: 47 is 1 + 2 + 4 + 8 + 32. Taking away three handlers
  // removes 44 and leaves 3, and without WeChat the 2 goes as well. Bit 1 stays set with none of
  // the four installed.
  EXPECT_EQ(operation->shareActivityPlatform(), 47u);
  for (const char* name : {"ZRTencentHandler", "ZRSinaHandler", "ZRFacebookHandler"}) {
    handlers.setInstalled(name, false);
  }
  EXPECT_EQ(operation->shareActivityPlatform(), 3u);
  handlers.setInstalled("ZRWeChatHandler", false);
  EXPECT_EQ(operation->shareActivityPlatform(), 1u);
}

// The targets shown and usable by wanted mask, installed mask and region.
TEST(ZRShareActivityViewItemTest, TargetsFollowTheMasksAndTheRegion) {
  struct Row {
    const char* locale;
    uint64_t wanted;
    uint64_t installed;
    Types types;
    std::vector<bool> usable;
  };
  // Wanted bits and installed bits are numbered differently. Types 1 and 2 need installed bit 2,
  // type 4 needs bit 8, types 8 and 16 need bit 4, and type 32 needs bit 32. In the first row 1 |
  // 4 therefore enables just 8 and 16. The Chinese locales drop type 32 and the others drop type
  // 16, whatever is installed.
  const Row rows[] = {
      {"zh_CN", 63, 1 | 4, {1, 2, 4, 8, 16}, {false, false, false, true, true}},
      {"en_US", 63, 1 | 2 | 32, {1, 2, 4, 8, 32}, {true, true, false, false, true}},
      {"zh_Hans_CN", 63, 63, {1, 2, 4, 8, 16}, {true, true, true, true, true}},
      {"en_US", 3, 63, {1, 2}, {true, true}},
      {"zh_CN", 32, 63, {}, {}},
      {"ko_KR", 16 | 32, 1, {32}, {false}},
      {"en_US", 0, 63, {}, {}},
  };
  // The default locale is global, so it is put back after the loop. The loop uses EXPECT and not
  // ASSERT, because an early return would leave the last row's locale in force.
  const std::string previous = base::Calendar::defaultLocale();
  for (const Row& row : rows) {
    base::Calendar::setDefaultLocale(row.locale);
    auto item = ZRShareActivityViewItem::initWithShareActivityTypeEnablePlatform(row.wanted, row.installed);
    Types types;
    std::vector<bool> usable;
    for (const auto& target : item->shareCCCellItems) {
      types.push_back(target->type);
      usable.push_back(target->enable);
      EXPECT_EQ(target->iconImageName(), target->enable ? target->imageName : target->disableImageName);
      EXPECT_EQ(target->titleColor(), target->enable ? Color::black() : Color::black().withAlpha(0.36));
    }
    EXPECT_EQ(types, row.types) << row.locale << " " << row.wanted;
    EXPECT_EQ(usable, row.usable) << row.locale << " " << row.wanted;
  }
  base::Calendar::setDefaultLocale(previous);
}

TEST(UIButtonZRHitTestEdgeInsetsTest, InsetsWidenTheTouchAreaOfAnEnabledShownButton) {
  auto button = UIButtonZRHitTestEdgeInsets::create(Rect::make(0, 0, 60, 60));
  // Eight points left of the button: outside its 60 x 60 bounds, but inside them once they are
  // widened by 10.
  const platform::ui::Point outside{-8, 30};
  EXPECT_FALSE(button->pointInside(outside));
  button->setHitTestEdgeInsets({-10, -10, -10, -10});
  EXPECT_TRUE(button->pointInside(outside));
  // Positive insets shrink the area instead: x now starts at 5, so a point at x = 2 misses
  // although it lies on the button.
  button->setHitTestEdgeInsets({5, 5, 5, 5});
  EXPECT_FALSE(button->pointInside({2, 30}));
  // Widened again, so that the two refusals below come from the disabled and the hidden state and
  // not from the insets.
  button->setHitTestEdgeInsets({-10, -10, -10, -10});
  button->setEnabled(false);
  EXPECT_FALSE(button->pointInside(outside));
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_FALSE(button->pointInside(outside));
}

}  // namespace
