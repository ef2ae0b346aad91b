// The first start: the partner account signed in on the loopback passport
// (password, a wrong then the right captcha, the one-time code), the welcome
// page, the profile form (the sex sheet, the rulers), the band search and
// bind, the first synchronisation, and home: nothing from before the bind,
// then the steps of a walk the band recorded, once synchronised.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Road.h"
#include "devworld/Steps.h"

#include <X11/keysym.h>

namespace desktoptest {

void Road::walkFirstStart(const Speech& speech) {
  SCOPED_TRACE(speech.name);
  std::vector<std::string> options = speech.options;
  options.push_back("--signed-out");
  ASSERT_TRUE(begin(options, "tarlin app: signed out"));
  const double w = wide(), h = high();
  ASSERT_TRUE(showsScreen(app(), "KVLoginViewController",
                          speech.toPartnerSignIn.empty() ? std::string("login.rv") : speech.toPartnerSignIn.front()));
  look("the sign-in screen");
  for (const std::string& tap : speech.toPartnerSignIn) ASSERT_TRUE(tapOn(app(), window(), tap));
  ASSERT_TRUE(walk({{"login.rv", "ZRRVLoginViewController", "zrrv.login.account"}}));
  look("the partner sign-in");
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.account"));
  window().type(devworld::kWalkerAccount.user);
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.password"));
  window().type(devworld::kWalkerAccount.password);
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.login"));

  // The passport wants the captcha: the screen gains its row. A wrong code
  // shows the error line; the right one passes.
  ASSERT_TRUE(waitForView("zrrv.login.code")) << "the captcha's row" << textsShown();
  look("the captcha");
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.code"));
  window().type("0000");
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.login"));
  EXPECT_TRUE(waitForView("zrrv.login.error")) << "the error line" << textsShown();
  EXPECT_EQ(shownController(app()), "ZRRVLoginViewController") << "refused";
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.code"));
  for (int i = 0; i < 4; ++i) window().pressKey(XK_BackSpace);
  window().type(devworld::kWalkerAccount.captcha);
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.login.login"));

  // The one-time code, on a device to be trusted.
  ASSERT_TRUE(waitForController("ZRRVVerifyLoginViewController")) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "ZRRVVerifyLoginViewController", "zrrv.verify.code"));
  look("the one-time code");
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.verify.code"));
  window().type(devworld::kWalkerAccount.code);
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.verify.trust"));
  ASSERT_TRUE(tapOn(app(), window(), "zrrv.verify.confirm"));

  // The authorisation page answers by itself and closes over the welcome
  // page, which is in front before it can be touched.
  ASSERT_TRUE(waitForView("welcome.fill")) << shownController(app()) << textsShown();
  ASSERT_TRUE(showsScreen(app(), "KVWelcomeViewController", "welcome.fill"));
  look("the welcome page");
  ASSERT_TRUE(walk({{"welcome.fill", "KVProfileDetailViewController", "profile.finish"}}));
  look("the profile form");

  // The sex sheet; the row then shows the choice.
  EXPECT_NE(textAfter(texts(), speech.sex), speech.male) << "nothing chosen yet";
  ASSERT_TRUE(tapOn(app(), window(), speech.sex));
  ASSERT_TRUE(waitForView(speech.male)) << "the sex sheet" << textsShown();
  look("the sex sheet");
  ASSERT_TRUE(tapOn(app(), window(), speech.male));
  ASSERT_TRUE(settle(app()));
  EXPECT_EQ(textAfter(texts(), speech.sex), speech.male) << textsShown();

  // The rulers open under their rows (72 points down). The birthday's,
  // dragged right, goes back about a year; the height's and the weight's,
  // dragged left, go up.
  ASSERT_TRUE(tapOn(app(), window(), speech.birthday));
  ASSERT_TRUE(settle(app()));
  const std::string born = textAfter(texts(), speech.birthday);
  auto row = waitForView(speech.birthday);
  ASSERT_TRUE(row);
  window().drag(w * 0.27, row->second + 72, w * 0.27 + 156, row->second + 72);
  ASSERT_TRUE(settle(app()));
  const std::string bornEarlier = textAfter(texts(), speech.birthday);
  EXPECT_LT(std::atoi(bornEarlier.c_str()), std::atoi(born.c_str())) << born << " -> " << bornEarlier;
  look("the birthday ruler");
  for (const std::string& ruler : {speech.height, speech.weight}) {
    ASSERT_TRUE(tapOn(app(), window(), ruler));
    ASSERT_TRUE(settle(app()));
    const std::string before = textAfter(texts(), ruler);
    row = waitForView(ruler);
    ASSERT_TRUE(row);
    window().drag(w * 0.78, row->second + 72, w * 0.4, row->second + 72);
    ASSERT_TRUE(settle(app()));
    const std::string after = textAfter(texts(), ruler);
    EXPECT_GT(std::atof(after.c_str()), std::atof(before.c_str())) << ruler << ": " << before << " -> " << after;
    look("the " + ruler + " ruler");
  }
  // The step goal's row lies under the rulers: the form is pushed up first.
  window().drag(w / 2, h - 68, w / 2, h * 0.45);
  ASSERT_TRUE(settle(app()));
  const std::string noGoal = textAfter(texts(), speech.stepGoal);
  ASSERT_TRUE(tapOn(app(), window(), speech.stepGoal));
  ASSERT_TRUE(settle(app()));
  EXPECT_NE(textAfter(texts(), speech.stepGoal), noGoal) << "a step goal chosen" << textsShown();
  look("the filled profile form");
  ASSERT_TRUE(tapOn(app(), window(), "profile.finish"));

  // The band search runs its animation (no idle while it does), finds the
  // simulated band, which is knocked, and binds it; then home, once the
  // first synchronisation settles (longer than a step on a loaded machine).
  ASSERT_TRUE(waitForView("search.title")) << "the band search" << app().recentLines();
  EXPECT_TRUE(waitForController("KVBandSearchViewController", 0)) << shownController(app());
  ASSERT_TRUE(waitForController("KVStatusViewController", kStartSeconds)) << app().recentLines();
  app().send("idle");
  if (!app().waitFor("idle ", kStartSeconds)) {
    ADD_FAILURE() << "the first synchronisation never settles: " << busyReason(app()) << app().recentLines();
  }
  EXPECT_NE(log().find("[Band bind] ZenTrix success!"), std::string::npos) << "the band was bound";
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));
  // A band new to its wearer brings nothing from before the bind.
  EXPECT_EQ(figureBefore(texts(), speech.steps), "0") << textsShown();
  look("home after the first start");
  keep("home-bound");

  // Worn on a walk, pulled to synchronise: home shows the walk's steps.
  int minutes = 0, steps = 0;
  const std::string walked = ask("band walk 5");
  ASSERT_EQ(std::sscanf(walked.c_str(), "band walk %d min, %d steps", &minutes, &steps), 2) << walked;
  ASSERT_TRUE(pullToSynchronise()) << app().recentLines();
  ASSERT_TRUE(showsScreen(app(), "KVStatusViewController", "status.circleButton"));
  EXPECT_EQ(figureBefore(texts(), speech.steps), std::to_string(steps)) << "the walk's steps" << textsShown();
  look("home after the walk");
  keep("home-walked");
  end();
}

TEST_F(Road, FirstStart) { walkFirstStart(kChinese); }

}  // namespace desktoptest
