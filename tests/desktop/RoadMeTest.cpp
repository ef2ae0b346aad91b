// The Me road: the profile's height changed on its ruler and saved (read
// back on the form and from the development cloud), the daily step goal
// turned on its wheel (read back on the home screen), WeChat bound in the
// connected apps, a feedback sent (the development cloud's helpdesk has it),
// the units changed and saved (and read back where a weight shows), help (a
// page with content, a link followed), about, then sign out and back in
// (through WeChat on the phone, to the welcome page).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Road.h"

namespace desktoptest {
namespace {

// A control answer past its name ("cloud profile {...}" -> "{...}").
std::string afterName(const std::string& answer) {
  const size_t at = answer.find_first_of("[{");
  return at == std::string::npos ? "" : answer.substr(at);
}

TEST_F(Road, Me) {
  ASSERT_TRUE(begin());
  const std::string scale = storyLine("Scale: someone steps on it");
  double kilograms = 0;
  ASSERT_EQ(std::sscanf(scale.c_str(), "Scale: someone steps on it, %lf kg", &kilograms), 1) << scale;
  char inKilograms[32];
  std::snprintf(inKilograms, sizeof inKilograms, "%.1f 公斤", kilograms);

  // The step goal the home screen shows under the ring ("目标 8000 步").
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));
  long goal = 0;
  for (const std::string& text : texts()) std::sscanf(text.c_str(), "目标 %ld 步", &goal);
  ASSERT_GT(goal, 0) << textsShown();

  ASSERT_TRUE(walk({{"status.avatarButton", "KVProfileViewController", "我的目标"}}));
  EXPECT_TRUE(showsText("Demo", 0)) << "the demo user's name" << textsShown();
  look("the Me page");

  // The profile: the height's ruler dragged two centimetres up (sixty
  // points each), saved on the way back, there on the form and the cloud.
  ASSERT_TRUE(walk({{"me.avatar", "KVProfileDetailViewController", "身高"}}));
  long height = 0;
  ASSERT_EQ(std::sscanf(textAfter(texts(), "身高").c_str(), "%ld 厘米", &height), 1) << textsShown();
  look("the profile");
  ASSERT_TRUE(tapOn(app(), window(), "身高"));
  ASSERT_TRUE(settle(app()));
  const auto pointer = waitForView(std::to_string(height));
  ASSERT_TRUE(pointer) << "the ruler under its row" << textsShown();
  window().drag(pointer->first + 60, pointer->second, pointer->first - 60, pointer->second);
  const std::string taller = std::to_string(height + 2) + " 厘米";
  ASSERT_TRUE(showsText(taller)) << "the shown height follows the ruler" << textsShown();
  look("the height's ruler");
  ASSERT_TRUE(walk({{"profile.back", "KVProfileViewController", "我的目标"}}));
  const auto stored = nlohmann::json::parse(afterName(ask("cloud profile")), nullptr, false);
  EXPECT_EQ(stored.value("height", 0.0), double(height + 2)) << stored.dump();
  ASSERT_TRUE(walk({{"me.avatar", "KVProfileDetailViewController", "身高"}}));
  EXPECT_EQ(textAfter(texts(), "身高"), taller) << "read back" << textsShown();
  ASSERT_TRUE(walk({{"profile.back", "KVProfileViewController", "我的目标"}}));

  // Goals: the home screen's, turned two rows up the wheel and confirmed.
  ASSERT_TRUE(walk({{"我的目标", "KVProfileTargetVC", "每日步数目标"}}));
  EXPECT_EQ(textAfter(texts(), "每日步数目标"), std::to_string(goal)) << textsShown();
  look("the goals");
  ASSERT_TRUE(walk({{"每日步数目标", "KVProfileTargetVC", "goal.confirm"}}));
  const auto wheel = waitForView(std::to_string(goal) + " 步");
  ASSERT_TRUE(wheel) << textsShown();
  turnWheel(wheel->first, wheel->second, 2);
  ASSERT_TRUE(walk({{"goal.confirm", "KVProfileTargetVC", std::to_string(goal + 2000)},
                    {"profile.back", "KVProfileViewController", "我的目标"},
                    {"me.back", "KVStatusViewController", "status.circleButton"}}));
  EXPECT_TRUE(showsText("目标 " + std::to_string(goal + 2000) + " 步")) << "the ring's goal" << textsShown();
  ASSERT_TRUE(walk({{"status.avatarButton", "KVProfileViewController", "我的目标"}}));

  // Connected apps: WeChat bound through the official account, the row then
  // says so with the WeChat name.
  ASSERT_TRUE(walk({{"第三方应用", "KVThirdAppViewController", "绑定微信"}}));
  look("the connected apps");
  ASSERT_TRUE(tapOn(app(), window(), "绑定微信"));
  std::string followed;
  const auto asked = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while ((followed = ask("wechat follow")).rfind("wechat follow ", 0) != 0 && Clock::now() < asked)
    ::usleep(250 * 1000);
  ASSERT_EQ(followed.rfind("wechat follow ", 0), 0u) << followed;
  ASSERT_TRUE(showsText("已绑定微信")) << textsShown();
  EXPECT_TRUE(showsText(followed.substr(std::string("wechat follow ").size()), 0)) << textsShown();
  look("WeChat bound");
  ASSERT_TRUE(walk({{"profile.back", "KVProfileViewController", "我的目标"}}));

  // Feedback: a question and a way back, sent; the helpdesk has the ticket.
  ASSERT_TRUE(walk({{"意见反馈", "KVFeedbackContainerViewController", "请描述你遇到的问题"}}));
  EXPECT_FALSE(showsText("提交成功，感谢你的反馈", 0));
  ASSERT_TRUE(tapOn(app(), window(), "feedback.question"));
  window().type("The band stopped syncing");
  ASSERT_TRUE(tapOn(app(), window(), "feedback.contact"));
  window().type("13800001234");
  look("the feedback form");
  ASSERT_TRUE(tapOn(app(), window(), "feedback.commit"));
  ASSERT_TRUE(waitForController("KVProfileViewController")) << textsShown();
  // The success message goes by itself; idle waits for it.
  ASSERT_TRUE(showsScreen(app(), "KVProfileViewController", "我的目标"));
  EXPECT_FALSE(showsText("提交成功，感谢你的反馈", 0)) << "read under the message" << textsShown();
  const auto tickets = nlohmann::json::parse(afterName(ask("cloud feedback")), nullptr, false);
  ASSERT_TRUE(tickets.is_array() && tickets.size() == 1) << tickets.dump();
  const auto request = tickets[0]["body"]["request"];
  EXPECT_EQ(request.value("title", ""), "The band stopped syncing") << tickets.dump();
  EXPECT_NE(request["comment"].value("content", "").find("13800001234"), std::string::npos) << tickets.dump();
  ASSERT_TRUE(showsScreen(app(), "KVProfileViewController", "我的目标"));

  // Weights in kilograms: the save button comes with the change.
  ASSERT_TRUE(walk({{"单位", "KVUnitChooseViewController", "公斤"}}));
  EXPECT_FALSE(waitForView("units.save", 0)) << "nothing to save yet";
  ASSERT_TRUE(tapOn(app(), window(), "公斤"));
  // Saved with the cloud, then the page closes.
  ASSERT_TRUE(tapOn(app(), window(), "units.save"));
  ASSERT_TRUE(waitForController("KVProfileViewController")) << textsShown();
  // The page closes a second after the save, under the success message,
  // which stays a little longer and takes the touches until it goes by
  // itself: idle waits for it.
  ASSERT_TRUE(showsScreen(app(), "KVProfileViewController", "我的目标")) << textsShown();
  EXPECT_FALSE(showsText("保存成功", 0)) << "read under the message" << textsShown();

  // Help: a heading of the help centre, a topic's link, back.
  window().drag(kPointsWide / 2.0, 500, kPointsWide / 2.0, 300);
  ASSERT_TRUE(walk({{"帮助", "KVWebViewController", "数据同步"},
                    {"同步失败怎么办", "KVWebViewController", "同步失败时请这样做"},
                    {"web.back", "KVProfileViewController", "帮助"}}));

  // About, and its debug menu's weight screen: the owner's weighing in kilograms.
  ASSERT_TRUE(walk({{"关于", "KVAboutViewController", "隐私政策"}}));
  EXPECT_TRUE(showsText("Tarlin", 0)) << textsShown();
  look("about");
  window().press(kPointsWide / 2.0, 400, 1.2);
  ASSERT_TRUE(walk({{"weightScreen", "KVWeightViewController", "历史"}}));
  EXPECT_TRUE(showsText(inKilograms, 0)) << "the weighing in the unit saved" << textsShown();
  ASSERT_TRUE(walk(
      {{"weight.back", "KVAboutViewController", "隐私政策"}, {"about.back", "KVProfileViewController", "退出登录"}}));

  // Sign out, confirmed; back in through WeChat, welcomed as a new account.
  ASSERT_TRUE(tapOn(app(), window(), "退出登录"));
  ASSERT_TRUE(waitForView("确定退出当前账号？"));
  ASSERT_TRUE(walk({{"确定", "KVLoginViewController", "微信登录"}}));
  look("the sign-in screen");
  ASSERT_TRUE(tapOn(app(), window(), "微信登录"));
  EXPECT_TRUE(app().waitFor("tarlin app: WeChat granted the sign-in", kStepSeconds)) << app().recentLines();
  // Signing in asks the cloud ("正在登录…"); then the welcome page.
  ASSERT_TRUE(waitForView("完善资料")) << textsShown();
  EXPECT_TRUE(waitUntilGone("正在登录…")) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVWelcomeViewController", "完善资料"));
  look("the welcome page");
  end();
}

}  // namespace
}  // namespace desktoptest
