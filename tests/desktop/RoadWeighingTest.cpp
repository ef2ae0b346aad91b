// The weighing road: the weight screen (from the about page's debug menu,
// the one way to it in this build), the owner's latest weighing on the
// member's card as the development world stored it, the owner stepping onto
// the simulated scale (F2), the measuring pop-up, and the new weighing on the
// card and selected in the history. Then a family member added through the
// member form (each of its rows given), stored on the development cloud and
// shown on their own card; someone else steps on (F3), the screen asks who it
// was, and the weighing is the new member's, on their card and on the cloud.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Road.h"
#include "devworld/Steps.h"

#include <X11/keysym.h>

namespace desktoptest {
namespace {

// Kilograms as the card shows them, in jin: "136.8 斤".
std::string jin(double kilograms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f 斤", kilograms * 2);
  return text;
}

// The first number after `after` in the story line.
double numberAfter(const std::string& line, const std::string& after) {
  const size_t at = line.find(after);
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + after.size());
}

// A control answer past its name ("cloud members [...]" -> "[...]").
std::string afterName(const std::string& answer) {
  const size_t at = answer.find_first_of("[{");
  return at == std::string::npos ? "" : answer.substr(at);
}

TEST_F(Road, Weighing) {
  ASSERT_TRUE(begin());
  // The world: the owner stepped on while binding the scale (the newest
  // weighing), after two the scale had kept, the newest of them 69.3 kg.
  const double bound = numberAfter(storyLine("Scale: someone steps on it"), "steps on it, ");
  const double kept = numberAfter(storyLine("Scale: the facade shows"), "kept for the owner (");
  ASSERT_GT(bound, 0) << storyLine("Scale: someone steps on it");
  ASSERT_GT(kept, 0) << storyLine("Scale: the facade shows");

  ASSERT_TRUE(walk({{"status.avatarButton", "KVProfileViewController", "我的目标"}}));
  window().drag(kPointsWide / 2.0, 500, kPointsWide / 2.0, 300);
  ASSERT_TRUE(walk({{"关于", "KVAboutViewController", "隐私政策"}}));
  window().press(kPointsWide / 2.0, 400, 1.2);
  ASSERT_TRUE(walk({{"weightScreen", "KVWeightViewController", "历史"}}));
  auto shown = texts();
  EXPECT_EQ(textAfter(shown, "Demo"), jin(bound)) << "the newest weighing" << textsShown();
  EXPECT_TRUE(showsText(jin(kept - bound), 0)) << "less than the one before by " << jin(kept - bound) << textsShown();
  look("the weight screen");

  // The owner steps on: the dial follows, the weighing is kept and shown.
  window().pressKey(XK_F2);
  ASSERT_TRUE(app().waitFor("tarlin app: someone steps onto the simulated scale at", kStepSeconds));
  EXPECT_TRUE(waitForView("正在测量…")) << "the measuring pop-up" << app().recentLines();
  const double live = devworld::kOwnerLiveKg;
  ASSERT_TRUE(showsText(jin(live))) << "the card shows the new weighing" << textsShown();
  EXPECT_TRUE(waitUntilGone("正在测量…")) << "the pop-up closed";
  ASSERT_TRUE(showsScreen(app(), "KVWeightViewController", jin(live)));
  EXPECT_TRUE(showsText(jin(live - bound), 0)) << "more than the one before by " << jin(live - bound) << textsShown();
  look("the weight screen after the weighing");

  // The history opens on the new weighing.
  ASSERT_TRUE(tapOn(app(), window(), "历史"));
  ASSERT_TRUE(settle(app()));
  ASSERT_EQ(shownController(app()), "KVWeightHistoryViewController") << textsShown();
  EXPECT_TRUE(showsText(jin(live), 5)) << "the new weighing selected" << textsShown();
  look("the weighing history");

  // A family member: the list, the form with every row given, done.
  ASSERT_TRUE(walk({{"weight.history.back", "KVWeightViewController", "历史"},
                    {"weight.bar.add", "KVFamilyViewController", "添加家庭成员"},
                    {"添加家庭成员", "KVFamilyProfileViewController", "成员资料"},
                    {"昵称", "KVFamilyNickNameViewController", "familyNickname.save"}}));
  window().type("Mia");
  ASSERT_TRUE(walk({{"familyNickname.save", "KVFamilyProfileViewController", "Mia"},
                    {"性别", "KVFamilyProfileViewController", "女"},
                    {"女", "KVFamilyProfileViewController", "女"}}));
  // A ruler row opened takes the ruler's value; closed again, the next.
  for (const char* row : {"生日", "身高"}) {
    ASSERT_TRUE(tapOn(app(), window(), row));
    ASSERT_TRUE(tapOn(app(), window(), row));
  }
  ASSERT_TRUE(walk({{"活动类型", "KVFamilyProfileViewController", "脑力劳动"},
                    {"脑力劳动", "KVFamilyProfileViewController", "脑力劳动"},
                    {"目标体重", "KVFamilyProfileViewController", "目标体重"},
                    {"目标体重", "KVFamilyProfileViewController", "目标体重"}}));
  EXPECT_FALSE(showsText("请选择", 0)) << "every row given" << textsShown();
  look("the member form, filled");
  ASSERT_TRUE(tapOn(app(), window(), "member.finish"));
  ASSERT_TRUE(waitForController("KVFamilyViewController")) << textsShown();
  EXPECT_TRUE(waitUntilGone("添加成功")) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVFamilyViewController", "Mia"));
  const auto members = nlohmann::json::parse(afterName(ask("cloud members")), nullptr, false);
  ASSERT_TRUE(members.is_array() && members.size() == 1) << members.dump();
  EXPECT_EQ(members[0].value("nickname", ""), "Mia");
  EXPECT_EQ(members[0].value("careerType", -1), 1) << "mental work";
  const std::string mia = members[0].value("memberId", "");
  look("the family list");

  // Back on the weight screen, the new member's card, with no weighing yet.
  ASSERT_TRUE(walk({{"family.back", "KVWeightViewController", "Mia"}}));
  EXPECT_TRUE(showsText("还没有称重记录。站上体脂秤，即可在这里查看体重和身体成分。", 0)) << textsShown();
  look("the new member's card");

  // Someone else steps on: no member matches, the screen asks who it was.
  window().pressKey(XK_F3);
  ASSERT_TRUE(app().waitFor("tarlin app: someone steps onto the simulated scale at", kStepSeconds));
  ASSERT_TRUE(waitForView("刚才是谁在称重？")) << textsShown();
  // The figure stands apart from its unit there.
  const std::string figure = jin(devworld::kSomeoneElseLiveKg);
  EXPECT_TRUE(showsText(figure.substr(0, figure.find(' ')), 0)) << textsShown();
  look("who was weighed");
  ASSERT_TRUE(tapOn(app(), window(), "Mia"));
  ASSERT_TRUE(waitUntilGone("刚才是谁在称重？")) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVWeightViewController", jin(devworld::kSomeoneElseLiveKg)));
  EXPECT_EQ(textAfter(texts(), "Mia"), jin(devworld::kSomeoneElseLiveKg)) << "on the new member's card" << textsShown();
  look("the new member's weighing");
  const auto weighings = nlohmann::json::parse(afterName(ask("cloud weighings")), nullptr, false);
  size_t found = 0;
  for (const auto& member : weighings) {
    if (member.value("memberId", "") != mia) continue;
    for (const auto& record : member["records"]) {
      const auto summary = nlohmann::json::parse(record.value("summary", ""), nullptr, false);
      if (std::abs(summary.value("weight", 0.0) - devworld::kSomeoneElseLiveKg) < 0.01) ++found;
    }
  }
  EXPECT_EQ(found, 1u) << "the cloud keeps the weighing for the new member " << weighings.dump();
  end();
}

}  // namespace
}  // namespace desktoptest
