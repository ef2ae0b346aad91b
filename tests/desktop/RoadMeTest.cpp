// The Me road: the units changed and saved (and read back where a weight
// shows), help (a page with content, a link followed), about, then sign out
// and back in (through WeChat on the phone, to the welcome page).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Road.h"

namespace desktoptest {
namespace {

TEST_F(Road, Me) {
  ASSERT_TRUE(begin());
  const std::string scale = storyLine("Scale: someone steps on it");
  double kilograms = 0;
  ASSERT_EQ(std::sscanf(scale.c_str(), "Scale: someone steps on it, %lf kg", &kilograms), 1) << scale;
  char inKilograms[32];
  std::snprintf(inKilograms, sizeof inKilograms, "%.1f 公斤", kilograms);

  ASSERT_TRUE(walk({{"status.avatarButton", "KVProfileViewController", "我的目标"}}));
  EXPECT_TRUE(showsText("Demo", 0)) << "the demo user's name" << textsShown();
  look("the Me page");

  // Weights in kilograms: the save button comes with the change.
  ASSERT_TRUE(walk({{"单位", "KVUnitChooseViewController", "公斤"}}));
  EXPECT_FALSE(waitForView("units.save", 0)) << "nothing to save yet";
  ASSERT_TRUE(tapOn(app(), window(), "公斤"));
  // Saved with the cloud, then the page closes.
  ASSERT_TRUE(tapOn(app(), window(), "units.save"));
  ASSERT_TRUE(waitForController("KVProfileViewController")) << textsShown();
  // The page closes a second after the save, under the success toast, which
  // stays a little longer and takes the touches until it goes (on its timer,
  // which idle does not wait for).
  EXPECT_TRUE(waitUntilGone("保存成功")) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVProfileViewController", "我的目标")) << textsShown();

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
  ASSERT_TRUE(walk({{"weight.back", "KVAboutViewController", "隐私政策"},
                    {"about.back", "KVProfileViewController", "退出登录"}}));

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
