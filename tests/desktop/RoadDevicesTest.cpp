// The devices road: my devices, the band's page (a firmware update first, as
// the band runs older firmware than the application carries), find band,
// the wear position, an alarm added by turning the wheels, switched off and
// deleted, the call reminder's delay, then the band unbound and bound again.
// What reaches the band is read back from the simulated band each time, and
// each page is looked at once the application is idle.
#include <unistd.h>

#include <string>

#include "Road.h"

namespace desktoptest {
namespace {

// "band firmware 6.16.8.10" -> "6.16.8.10".
std::string lastWord(const std::string& answer) { return answer.substr(answer.rfind(' ') + 1); }

TEST_F(Road, Devices) {
  ASSERT_TRUE(begin({"--older-firmware"}));
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "状态"));
  const std::string older = lastWord(ask("band firmware"));

  // The band's page first updates the band to the carried firmware.
  ASSERT_TRUE(clickOnce("status.deviceButton"));
  ASSERT_TRUE(waitForController("KVMyDevicesViewController"));
  ASSERT_TRUE(showsText("Zentrix 手环")) << app().recentLines();
  look("my devices");
  ASSERT_TRUE(clickOnce("Zentrix 手环"));
  ASSERT_TRUE(waitForController("KVFirmwareUpdateViewController")) << "the update starts" << app().recentLines();
  EXPECT_TRUE(showsText("手环升级中"));
  ASSERT_TRUE(waitForController("KVBandViewController", kStartSeconds)) << "the update ends" << app().recentLines();
  const std::string updated = lastWord(ask("band firmware"));
  EXPECT_NE(updated, older) << "the band runs the carried firmware";
  EXPECT_TRUE(showsText(updated)) << "the page shows the band's firmware " << updated;
  EXPECT_NE(log().find("firmware upgrade succeeded"), std::string::npos);
  look("the band's page");

  // Find band: the band is asked to vibrate, the battery comes back.
  ASSERT_TRUE(clickOnce("查找手环"));
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (log().find("find band ok") == std::string::npos && Clock::now() < deadline) ::usleep(250 * 1000);
  EXPECT_NE(log().find("find band ok"), std::string::npos) << "the band vibrated";
  EXPECT_TRUE(waitForView("labelConnectedPowerNumber")) << "the battery shows again";

  // The wear position, from its sheet, to the neck and back to the wrist.
  for (const char* position : {"项链", "手腕"}) {
    ASSERT_TRUE(clickOnce("佩戴方式"));
    ASSERT_TRUE(clickOnce(position));
    ASSERT_TRUE(showsText(position)) << "the row shows " << position;
    EXPECT_FALSE(waitForView("取消", 1)) << "the sheet closed";
  }
  ASSERT_TRUE(clickOnce("buttonBack"));
  ASSERT_TRUE(waitForController("KVMyDevicesViewController"));

  // An alarm at 06:45 set by turning the two wheels (a clock of 24 hours,
  // each wheel half the width) from their first rows.
  ASSERT_EQ(ask("band alarms").find(":06:45:"), std::string::npos) << "no alarm at 06:45 yet";
  ASSERT_TRUE(clickOnce("闹钟"));
  ASSERT_TRUE(waitForController("KVAlarmClockViewController"));
  ASSERT_TRUE(clickOnce("alarmList.add"));
  auto picker = waitForView("alarmDetail.picker");
  ASSERT_TRUE(picker);
  EXPECT_EQ(shownController(app()), "KVAlarmClockDetailViewController");
  const double middle = picker->second;
  const double hourX = kPointsWide / 4.0, minuteX = kPointsWide * 3 / 4.0;
  turnWheel(hourX, middle, -25);
  turnWheel(minuteX, middle, -60);
  turnWheel(hourX, middle, 6);
  turnWheel(minuteX, middle, 45);
  auto hour = waitForView("06", 2);
  auto minute = waitForView("45", 2);
  const bool turned = hour && minute && std::abs(hour->first - hourX) <= 1 && std::abs(hour->second - middle) <= 1 &&
                      std::abs(minute->second - middle) <= 1;
  ASSERT_TRUE(turned) << "the wheels did not turn to 06:45";
  ASSERT_TRUE(clickOnce("alarmDetail.save"));
  // The first saved alarm is explained once.
  if (waitForView("知道了", 10)) ASSERT_TRUE(clickOnce("知道了"));
  auto row = waitForView("上午 6:45");
  ASSERT_TRUE(row) << "the list shows the new alarm" << app().recentLines();
  ASSERT_TRUE(waitForController("KVAlarmClockViewController")) << "the explanation closed";
  auto bandHas = [&](const std::string& slot) {
    const auto until = Clock::now() + std::chrono::duration<double>(kStepSeconds);
    std::string alarms;
    while ((alarms = ask("band alarms")).find(slot) == std::string::npos && Clock::now() < until) ::usleep(250 * 1000);
    return ::testing::AssertionResult(alarms.find(slot) != std::string::npos) << "the band's alarms: " << alarms;
  };
  EXPECT_TRUE(bandHas(":on:06:45:00")) << "the band rings at 06:45, once";
  // Each change shows its progress until the band confirmed it.
  constexpr const char* kSaving = "正在保存…";
  EXPECT_TRUE(waitUntilGone(kSaving));
  look("the alarm list");

  // Switched off by its row's switch, at the right of its row (the time
  // lies 9 points above the row's middle, where the switch is).
  constexpr double kTimeAboveMiddle = 9;
  auto aSwitch = waitForView("alarmCell.switch");
  ASSERT_TRUE(aSwitch);
  row = waitForView("上午 6:45");
  ASSERT_TRUE(row);
  window().click(aSwitch->first, row->second + kTimeAboveMiddle);
  EXPECT_TRUE(bandHas(":off:06:45:00")) << "switched off on the band";
  EXPECT_TRUE(waitUntilGone(kSaving));

  // Deleted in the list's editing mode, after its confirmation: the band's
  // slot keeps the time, switched off, and the row is gone.
  ASSERT_TRUE(clickOnce("alarmList.edit"));
  ASSERT_TRUE(waitForView("alarmCell.delete"));
  ::usleep(600 * 1000);  // the delete buttons slide in
  auto remove = waitForView("alarmCell.delete");
  row = waitForView("上午 6:45");
  ASSERT_TRUE(remove && row);
  window().click(remove->first, row->second + kTimeAboveMiddle);
  ASSERT_TRUE(waitForView("删除这个闹钟？")) << app().recentLines();
  ASSERT_TRUE(clickOnce("删除"));
  EXPECT_TRUE(waitUntilGone("正在删除…"));
  EXPECT_TRUE(waitUntilGone("上午 6:45")) << "the row is gone" << textsShown();
  EXPECT_TRUE(bandHas(":off:06:45:00")) << "the slot stays off";
  ASSERT_TRUE(clickOnce("alarmList.back"));
  ASSERT_TRUE(waitForController("KVMyDevicesViewController"));

  // The call reminder's delay, turned from 3 to 10 seconds (3, 5, 10, ...),
  // reaches the band (which the world left without one).
  EXPECT_TRUE(showsText("来电3秒后手环振动提醒"));
  ASSERT_TRUE(clickOnce("来电提醒"));
  ASSERT_TRUE(waitForController("KVPhoneReminderViewController"));
  ASSERT_TRUE(clickOnce("震动延迟"));
  auto delays = waitForView("phoneReminder.picker");
  ASSERT_TRUE(delays);
  auto three = waitForView("3 秒");
  ASSERT_TRUE(three);
  turnWheel(kPointsWide / 2.0, three->second, 2);
  auto ten = waitForView("10 秒", 2);
  ASSERT_TRUE(ten && std::abs(ten->second - three->second) <= 1) << "the wheel did not turn to 10 seconds";
  ASSERT_TRUE(clickOnce("phoneReminder.confirm"));
  EXPECT_TRUE(showsText("10秒"));
  const auto written = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (ask("band calls") != "band calls on 10" && Clock::now() < written) ::usleep(250 * 1000);
  EXPECT_EQ(ask("band calls"), "band calls on 10");
  ASSERT_TRUE(clickOnce("phoneReminder.back"));
  ASSERT_TRUE(waitForController("KVMyDevicesViewController"));
  EXPECT_TRUE(showsText("来电10秒后手环振动提醒"));

  // Unbind, confirmed on the sheet: the page offers the bind.
  ASSERT_TRUE(clickOnce("Zentrix 手环"));
  ASSERT_TRUE(waitForController("KVBandViewController"));
  ASSERT_TRUE(clickOnce("解除绑定"));
  ASSERT_TRUE(waitForController("KVDevicesUnbindViewController"));
  ASSERT_TRUE(clickOnce("buttonUnbind"));
  ASSERT_TRUE(waitForView("数据已同步，确定解除绑定手环吗？")) << app().recentLines();
  ASSERT_TRUE(clickOnce("解除绑定")) << "the sheet's button, in front of the page's";
  ASSERT_TRUE(waitForController("KVBandViewController")) << app().recentLines();
  ASSERT_TRUE(waitForView("buttonBindNewBand")) << "the page offers a bind" << app().recentLines();
  look("the page without a band");

  // Bound again: the search finds the band, the wrist is chosen, and the
  // call reminder the old band had is kept for the new one.
  ASSERT_TRUE(clickOnce("buttonBindNewBand"));
  ASSERT_TRUE(waitForController("KVBandSearchViewController"));
  ASSERT_TRUE(waitForController("KVBandPairingModeViewController", kStartSeconds)) << app().recentLines();
  ASSERT_TRUE(clickOnce("pairing.wristButton"));
  ASSERT_TRUE(clickOnce("pairing.save"));
  ASSERT_TRUE(waitForController("KVReminderRecoverViewController")) << app().recentLines();
  ASSERT_TRUE(clickOnce("继续使用"));
  ASSERT_TRUE(waitForController("KVBandViewController"));
  EXPECT_TRUE(showsText("已连接")) << app().recentLines();
  EXPECT_TRUE(showsText("手腕"));
  EXPECT_TRUE(showsText(updated)) << "the band's firmware";
  EXPECT_EQ(ask("band calls"), "band calls on 10");
  ASSERT_TRUE(clickOnce("buttonBack"));
  ASSERT_TRUE(waitForController("KVMyDevicesViewController"));
  // Home, where the new band's first synchronisation may still run.
  ASSERT_TRUE(clickOnce("myDevices.back"));
  ASSERT_TRUE(waitForController("KVStatusViewController"));
  EXPECT_TRUE(waitForView("状态"));
  end();
}

}  // namespace
}  // namespace desktoptest
