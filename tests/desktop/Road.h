// A road a person takes across the screens of `tarlin app`, walked in the
// real window: each road its own X server and application, started on the
// development world, so that the roads run side by side.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppDriver.h"

namespace desktoptest {

// The language and phone a road is walked in, and the words a person looks
// for there: the first start and the home road are walked in Chinese on the
// 4.7-inch phone and in English on the 4-inch one.
struct Speech {
  std::string name;                  // for failure messages
  std::vector<std::string> options;  // the application's options for it (the phone, the language)
  // The taps on the sign-in screen that uncover the partner account's button.
  std::vector<std::string> toPartnerSignIn;
  // The profile form's rows and the sex sheet's choice.
  std::string sex, male, birthday, height, weight, stepGoal;
  // The unit after a figure: home's steps and calories, the day page's.
  std::string steps, calories, dayPageSteps, dayPageCalories;
  // The home timeline's sleep row: its title after a good night; the ends
  // of its chart, midnight and seven.
  std::string sleptWell, nightFrom, nightTo;
  // The day page's title for a day `back` days before today.
  std::function<std::string(int back)> dayTitle;
};
// The text shown just before `label` (a figure before its unit); "(no
// label)" when none is.
std::string figureBefore(const std::vector<std::string>& texts, const std::string& label);
// The text shown just after `label` (a row's value after its title); "(no
// label)" when none is.
std::string textAfter(const std::vector<std::string>& texts, const std::string& label);
// The numbers after the colon of a story line, up to its semicolon ("steps
// a day from 2026-12-19: 6150 11100 ...; every day ...").
std::vector<long> numbersIn(const std::string& line);

extern const Speech kChinese;
extern const Speech kEnglishOn4Inch;

class Road : public AppDriverTest {
 protected:
  // The roads walked in more than one language (RoadFirstStartTest.cpp,
  // RoadHomeTest.cpp).
  void walkFirstStart(const Speech& speech);
  void walkHome(const Speech& speech);

  void TearDown() override;

  // Starts Xvfb and `tarlin app --control` with `extra`, and waits for the
  // line that starts with `ready` (the main screen, or the sign-in screen
  // for a first start). Whether it came; a failure says why.
  bool begin(const std::vector<std::string>& extra = {}, const std::string& ready = "tarlin app: signed in");
  // Closes the window: the application ends on its own, with status 0.
  void end();

  Child& app() { return *app_; }
  // The line of the development world's story, told as it started, that
  // starts with `prefix` (say, "Run recorded"); empty when none did.
  std::string storyLine(const std::string& prefix) const;
  AppWindow& window() { return *window_; }

  // A step: a tap on a view by name (none when empty), then the controller
  // that must be in front and a text or identifier it must show.
  struct Step {
    std::string tap, controller, visible;
  };
  // Walks the steps in order; at the first that fails, a failure names it
  // and the answer is false.
  bool walk(const std::vector<Step>& steps);
  // Clicks the named view once it shows, and again where it is half a
  // second later (a page sliding in): for screens that are never idle (the
  // device pages keep a scale's connection going).
  bool clickOnce(const std::string& name);
  // Turns a picker's wheel at `x`, whose selection band lies at `middle`, by
  // `rows` rows of `rowHeight` (up the wheel, to later values, for rows
  // above 0): whole rows at a time, at most five a drag, the finger held
  // still before it lifts; each drag waits for the wheel to come to rest.
  void turnWheel(double x, double middle, int rows, double rowHeight = 32);
  // Waits for the named text or identifier, up to `seconds`.
  std::optional<Point> waitForView(const std::string& name, double seconds = kStepSeconds) {
    return whereIs(app(), name, seconds);
  }
  // Waits up to `seconds` until the named text or identifier is no longer
  // shown (a progress indicator's status); whether it went.
  bool waitUntilGone(const std::string& name, double seconds = kStepSeconds);
  // Waits until `controller` is in front, without waiting for idle.
  bool waitForController(const std::string& controller, double seconds = kStepSeconds);
  // What a person checks on any screen, as a failure naming `where`: the
  // window shows the frame the application presented (once the screen
  // settled; not on `unsettled` screens, which never do), no text is a raw
  // string key, no picture is a crossed box and no text runs out of its view.
  void look(const std::string& where, bool unsettled = false);
  // That no shown text runs out of its view (the control's "overflow") but
  // those meant to (Road.cpp lists them with their reasons); walk checks it
  // at every step.
  void checkTextsFit(const std::string& where);
  // Skips the application's clock ahead a second at a time (the control's
  // "clock forward 1": every timer due by then fires) until `done`, asked
  // after every `every` skips, answers true; at most `seconds` skips.
  // Whether it did.
  bool skipUntil(const std::function<bool()>& done, int seconds, int every = 5);
  // Drags the list under the middle of the screen up, 200 points at a time,
  // until the named text or identifier shows above the screen's lowest
  // quarter; at most five drags. Whether it shows.
  bool bringUp(const std::string& name);
  // A command of the development world's control ("band alarms"), its answer.
  std::string ask(const std::string& command);
  // Whether `text` is among the texts shown within `seconds`.
  bool showsText(const std::string& text, double seconds = kStepSeconds);
  // The text the named view shows (the control's "text"); empty when none.
  std::string textOf(const std::string& name);
  // The texts a person may see now (the control's "texts").
  std::vector<std::string> texts();
  // The same, for a failure message.
  std::string textsShown();
  // Keeps the last frame as `name`.png in the test's folder.
  void keep(const std::string& name);
  // The application's standard error so far.
  std::string log() const;
  // Pulls home's header down and waits until the band synchronised once
  // more; whether it did.
  bool pullToSynchronise();
  // Taps the home tab (the tab bar's first third).
  void tapHomeTab();
  // The window's size in the phone's points.
  double wide() const { return window_->width() / 2.0; }
  double high() const { return window_->height() / 2.0; }

 private:
  std::unique_ptr<XServer> x_;
  std::optional<Child> app_;
  std::optional<AppWindow> window_;
  std::vector<std::string> story_;
};

}  // namespace desktoptest
