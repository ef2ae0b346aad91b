/*
 * Drives the home screen's energy bar and the conversion of energy into credit, against a
 * simulated cloud and band. The fixture opens the screen, has the band synchronise a fresh walk so
 * that there is energy to convert, and replaces the cloud's credit replies where a test needs
 * other answers. A conversion reads the credit with a GET, sends the transfer with a POST, and
 * ends in a progress message or in an overlay showing the gain. The energy centre, the bar's value
 * and the progress indicator are shared state, so the looping tests reset what they use before
 * each case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "StatusWorld.h"
#include "devcloud/DevCloud.h"
#include "devworld/DataWorld.h"
#include "devworld/Development.h"
#include "devworld/Steps.h"
#include "band/sync/BandLogic.h"
#include "energy/GlowLabel.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyConvertView.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/ui/UiQuery.h"
#include "ui/hud/ZRProgressHUD.h"

namespace home::test {
namespace {

using tarlin::test::UiQuery;

class KVStatusEnergyTest : public StatusScreenTest {
 protected:
  devcloud::DevCloud& cloud() const { return world().data().development().cloud(); }
  std::string creditPath() const { return "/users/" + KVUserInfo::defaultUserInfo()->getUserId() + "/credit"; }
  // Counts exact matches of method and path, each comparison adding 0 or 1. Requests made since
  // the last clearRequests() are what the callers compare with.
  size_t requests(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& r : cloud().requests()) count += r.method == method && r.path == path;
    return count;
  }
  // The message the progress indicator shows now ("" when it shows none).
  std::string hudText() const {
    // The label can still hold the text of an earlier message, so it counts only while the
    // indicator itself is shown.
    auto label = ZRProgressHUD::sharedView()->existingStatusLabel();
    return label && UiQuery::isShown(*ZRProgressHUD::sharedView()) ? label->text() : "";
  }
  std::shared_ptr<TLEnergyConvertView> overlay() const {
    auto root = world().keyWindow()->rootViewController()->view();
    // Returns from inside the loop, so this is the first overlay found under the root view, or
    // null when there is none.
    for (const auto& view : UiQuery(root).kindOf("TLEnergyConvertView").all()) {
      return std::dynamic_pointer_cast<TLEnergyConvertView>(view);
    }
    return nullptr;
  }
  // The screen with the energy feature and its bar, and energy to convert: a
  // walk since the last synchronisation, brought by one. Null when one fails.
  std::shared_ptr<KVStatusViewController> showWithEnergyToConvert() {
    open({}, "zh-Hans", "zh_Hans_CN");
    auto screen = show();
    if (!runUntil([&] { return screen->energyBar != nullptr; })) return nullptr;
    // The walk is stored on the band before the synchronisation starts, so that this
    // synchronisation is the one that carries it over.
    devworld::storeWalkEndingNow(*world().data().band(), 40);
    BandLogic::shareInstance()->startSyncData();
    // Waits for the synchronisation to begin and only then for it to end. Waiting for the end
    // alone could succeed at once, before it had started, and the walk would not have arrived.
    if (!runUntil([&] { return screen->isSyncZenTrixData(); }, 30)) return nullptr;
    if (!runUntil([&] { return !screen->isSyncZenTrixData(); }, 120)) return nullptr;
    world().advance(2);
    return screen;
  }
  // The total is passed as JSON rather than as a number, so a test can also send one that is not
  // numeric.
  static devcloud::Reply credit(const base::json& total) {
    return devcloud::Reply::json(200,
                                 {{"totalCredit", total}, {"step", 0}, {"runDistance", 0}, {"energyExchangeTime", 1}});
  }
};

TEST_F(KVStatusEnergyTest, WithTheFeatureTheBarSitsInTheHeadersCornerAndTheBandBoundMissionIsRecorded) {
  open({}, "zh-Hans", "zh_Hans_CN");
  ASSERT_TRUE(TLEnergyCenter::isEnergyEnabled());
  auto screen = show();
  ASSERT_TRUE(runUntil([&] { return screen->energyBar != nullptr; }));
  world().advance(1);
  EXPECT_EQ(screen->energyBar->superview(), screen->statusHeaderView);
  const auto bar = screen->energyBar->frame();
  const auto header = screen->statusHeaderView->bounds();
  // The bar is 48 wide and ends 21 short of both the right and the bottom edge of the header.
  // Measuring from the header's own bounds keeps the check independent of the screen's width.
  EXPECT_NEAR(bar.size.width, 48, 1e-4);
  EXPECT_NEAR(header.size.width - bar.maxX(), 21, 1e-4);
  EXPECT_NEAR(header.size.height - bar.maxY(), 21, 1e-4);
  // Goes through today's events and needs one with this id, whatever else has been recorded and in
  // whatever order.
  bool bound = false;
  for (const TLEnergyEvent& event : TLEnergyEventManager::localEventsToday()) bound |= event.eventId == "1100000";
  EXPECT_TRUE(bound);
}

// A finger on the bar, as a person taps it: with today's energy exchanged
// already the bar reads 0 and the tap says there is nothing to convert.
TEST_F(KVStatusEnergyTest, ATapOnTheBarReadingZeroSaysThereIsNothingToConvert) {
  open({}, "zh-Hans", "zh_Hans_CN");
  auto screen = show();
  ASSERT_TRUE(runUntil([&] { return screen->energyBar != nullptr; }));
  world().advance(1);
  auto center = TLEnergyCenter::shareInstance();
  // Spent: the steps and the run's metres are all behind the base already.
  center->setStep(1000000000);
  center->setRunDistance(1e9f);
  // The exchange time is kept in milliseconds, so the clock's seconds are multiplied by 1000.
  center->setEnergyExchangeTime(static_cast<int64_t>(platform::Clock::current().now().timeIntervalSince1970() * 1000));
  TLEnergyBar::updateEnergyBarValue();
  ASSERT_EQ(TLEnergyBar::currentValue(), 0u);
  EXPECT_EQ(screen->energyBar->label->text(), "0");
  // Marks the place in the event log, so that only events recorded after the tap are compared.
  const size_t from = eventCount();
  ASSERT_TRUE(world().driver().tap(screen->energyBar));
  world().advance(0.3);
  EXPECT_EQ(events(from), (std::vector<std::string>{"HomeEnergyButton"}));
  EXPECT_EQ(hudText(), "没有可用的能量，赶快行动起来吧");
}

TEST_F(KVStatusEnergyTest, AConversionEndsInOneOfFourMessagesOrTheOverlayWithTheCreditGained) {
  auto screen = showWithEnergyToConvert();
  ASSERT_NE(screen, nullptr);
  auto center = TLEnergyCenter::shareInstance();
  struct Case {
    const char* name;
    bool offline;
    bool spent;  // today's energy exchanged already
    // An absent reply leaves the cloud's normal handler in place, so each case breaks at most one
    // of the two requests.
    std::optional<devcloud::Reply> read, transfer;
    const char* message;  // "" for the overlay
    // Whether the POST goes out at all. It is true only for the failing transfer; the other three
    // cases must stop before sending anything.
    bool sent;
  };
  const Case cases[] = {
      {"offline", true, false, std::nullopt, std::nullopt, "网络异常，请检查", false},
      {"nothing to convert", false, true, std::nullopt, std::nullopt, "没有可用的能量，赶快行动起来吧", false},
      {"the credit cannot be read", false, false, devcloud::Reply::json(500, {{"message", "down"}}), std::nullopt,
       "能量获取失败，请稍后重试", false},
      {"the transfer fails", false, false, std::nullopt, devcloud::Reply::json(500, {{"message", "down"}}),
       "能量获取失败，请稍后重试", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous message first. The last two cases expect the same text, so a leftover
    // from one could pass for the result of the next.
    ZRProgressHUD::dismiss();
    world().advance(1);
    cloud().clearRequests();
    platform::Reachability::sharedManager().setStatus(c.offline ? platform::Reachability::kStatusNotReachable
                                                                : platform::Reachability::kStatusReachableViaWiFi);
    // Spent: the steps and the run's metres are all behind the base already.
    center->setStep(c.spent ? 1000000000 : 0);
    center->setRunDistance(c.spent ? 1e9f : 0);
    center->setEnergyExchangeTime(
        c.spent ? static_cast<int64_t>(platform::Clock::current().now().timeIntervalSince1970() * 1000) : 0);
    TLEnergyBar::updateEnergyBarValue();
    if (c.read) cloud().setHandler("GET", creditPath(), [reply = *c.read](const devcloud::Request&) { return reply; });
    if (c.transfer)
      cloud().setHandler("POST", creditPath(), [reply = *c.transfer](const devcloud::Request&) { return reply; });
    world().settle();
    screen->convertEnergy();
    // The cover is gone once the conversion has finished, whichever way it ended, so the message
    // and the requests are read only after that.
    ASSERT_TRUE(runUntil([&] { return screen->convertingCover() == nullptr; }));
    world().settle();
    EXPECT_EQ(hudText(), c.message);
    EXPECT_EQ(requests("POST", creditPath()), c.sent ? 1u : 0u);
    EXPECT_EQ(overlay(), nullptr);
    cloud().restoreAllHandlers();
  }
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWiFi);
}

TEST_F(KVStatusEnergyTest, WhileConvertingTheScreenTakesNoTouchesAndTheOverlayShowsTheCreditGained) {
  auto screen = showWithEnergyToConvert();
  ASSERT_NE(screen, nullptr);
  auto center = TLEnergyCenter::shareInstance();
  struct Case {
    const char* name;
    base::json total;
    const char* digits;
    int64_t held;  // the credit afterwards, from 30
  };
  // The overlay shows the gain and not the total: the credit is read as 30 and the transfer
  // answers 42, so it shows 12 and the centre holds 42. With "lots" no gain can be worked out, so
  // the digits are empty and the credit stays at the 30 just read, although the first case had
  // left it at 42.
  const Case cases[] = {{"12 more", 42, "  12  ", 42}, {"no whole total", "lots", "", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud().setHandler("GET", creditPath(), [](const devcloud::Request&) { return credit(30); });
    cloud().setHandler("POST", creditPath(), [total = c.total](const devcloud::Request&) { return credit(total); });
    center->setStep(0);
    center->setEnergyExchangeTime(0);
    TLEnergyBar::updateEnergyBarValue();
    ASSERT_GT(TLEnergyBar::currentValue(), 0u);
    // No clock time passes between this call and the checks on the cover, so the cover has to be
    // put up by the call itself and not by a reply.
    screen->convertEnergy();
    // Before any reply: the cover lies over the whole screen and takes the touches.
    auto cover = screen->convertingCover();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->frame(), screen->view()->bounds());
    // Tests the spot of a real button: a touch there must reach the cover and not the button
    // beneath it.
    EXPECT_EQ(screen->view()->hitTest(screen->buttonMessage->center()), cover);
    ASSERT_TRUE(runUntil([&] { return screen->convertingCover() == nullptr; }));
    world().settle();
    auto shown = overlay();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->label()->text(), c.digits);
    EXPECT_EQ(static_cast<int64_t>(center->totalCredic()), c.held);
    // overlay() returns the first one it finds, so this one is tapped and given two seconds before
    // the next case looks for its own.
    shown->bgTapped();
    world().advance(2);
    cloud().restoreAllHandlers();
  }
}

}  // namespace
}  // namespace home::test
