// The energy road: the missions screen from the run mission's timeline row,
// its total the development cloud's; the run mission claimed, the energy
// figure grown by that mission's credit on the cloud; the energy history
// showing the claim as the cloud recorded it.
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "Road.h"

namespace desktoptest {
namespace {

// The control's "cloud energy 5 claimable 1000001:5 1100000:10": the
// signed-in user's energy on the cloud and the missions it would let claim.
struct CloudEnergy {
  long total = -1;
  std::map<std::string, long> claimable;  // mission -> credit
};
CloudEnergy cloudEnergy(const std::string& answer) {
  CloudEnergy energy;
  std::istringstream words(answer);
  std::string cloud, name, claimable;
  words >> cloud >> name >> energy.total >> claimable;
  if (cloud != "cloud" || name != "energy" || claimable != "claimable") return CloudEnergy{};
  for (std::string mission; words >> mission;) {
    const size_t colon = mission.find(':');
    if (colon != std::string::npos) energy.claimable[mission.substr(0, colon)] = std::atol(mission.c_str() + colon + 1);
  }
  return energy;
}

TEST_F(Road, Energy) {
  ASSERT_TRUE(begin());
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "状态"));

  // The run mission, done by the world's 5 km, opens the missions; the
  // timeline is pushed up first, as the row may lie under the tab bar.
  window().drag(kPointsWide / 2.0, 560, kPointsWide / 2.0, 360);
  ASSERT_TRUE(walk({{"完成 勇往直前 任务，可获得5能量", "KVEnergyMissionViewController", "我的能量"}}));
  // The screen told the cloud which missions are done; the total is the cloud's.
  const CloudEnergy before = cloudEnergy(ask("cloud energy"));
  ASSERT_GE(before.total, 0) << ask("cloud energy");
  ASSERT_FALSE(before.claimable.empty()) << "the world's run and steps made missions claimable";
  EXPECT_EQ(textOf("energy.mission.total"), std::to_string(before.total)) << "the cloud's energy";
  look("the missions");

  // The run mission's claim button lies on its row, at the right.
  const auto title = waitForView("勇往直前");
  const auto button = waitForView("energy.mission.cell.get");
  const auto firstTitle = waitForView("言出必行");
  ASSERT_TRUE(title && button && firstTitle) << textsShown();
  window().click(button->first, title->second + (button->second - firstTitle->second));
  ASSERT_TRUE(waitForView("已完成")) << "the row says claimed" << textsShown();
  ASSERT_TRUE(settle(app()));
  const CloudEnergy after = cloudEnergy(ask("cloud energy"));
  std::string claimed;
  for (const auto& [mission, credit] : before.claimable) {
    if (after.claimable.count(mission) == 0) claimed = mission;
  }
  ASSERT_FALSE(claimed.empty()) << "no mission was claimed on the cloud: " << ask("cloud energy");
  EXPECT_EQ(after.claimable.size() + 1, before.claimable.size()) << "one mission claimed";
  const long credit = before.claimable.at(claimed);
  EXPECT_EQ(after.total, before.total + credit) << "the cloud's energy grew by the mission's credit";
  EXPECT_EQ(textOf("energy.mission.total"), std::to_string(after.total)) << "the cloud's energy after the claim";
  look("the missions after the claim");

  // The history: the claim on top as the cloud recorded it.
  ASSERT_TRUE(walk({{"energy.mission.total", "KVEnergyDetailViewController", "energy.detail.cell.count"}}));
  EXPECT_TRUE(showsText("获得 " + std::to_string(credit) + " 能量", 0)) << textsShown();
  EXPECT_TRUE(showsText("任务 " + claimed, 0)) << "the cloud's description of the claim" << textsShown();
  EXPECT_EQ(textOf("energy.detail.total"), std::to_string(after.total)) << "the cloud's energy";
  look("the energy history");

  ASSERT_TRUE(walk({{"energy.detail.back", "KVEnergyMissionViewController", "我的能量"},
                    {"energy.mission.back", "KVStatusViewController", "状态"}}));
  end();
}

}  // namespace
}  // namespace desktoptest
