/*
 * Runs `tarlin app` on an X server of its own and drives it two ways: clicks and drags go to its
 * window, while control commands go to the application and are answered by lines that begin with
 * the command. begin has to succeed before any step on a screen, as it fills the server,
 * application and window which those steps use; TearDown releases them even when a road stops
 * halfway. Waiting helpers poll until a deadline and answer true or false, whereas the checks of a
 * screen's texts add test failures and let the road go on.
 */
#include "Road.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace desktoptest {

namespace {

// A text that is a string table's key rather than its value ("public_cancel").
bool looksLikeAKey(const std::string& text) {
  // The whole text must match and hold at least one underscore between letters or digits, so
  // "00:00" or a sentence with spaces is no key. Static, so the expression is compiled once.
  static const std::regex key("[A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+");
  return std::regex_match(text, key);
}

// The JSON array after a control answer's name; empty when there is none.
nlohmann::json arrayIn(const std::optional<std::string>& answer) {
  if (!answer) return nlohmann::json::array();
  const size_t open = answer->find('[');
  if (open == std::string::npos) return nlohmann::json::array();
  // With exceptions off, broken JSON gives a discarded value, which is no array and so ends as an
  // empty one. Callers that must tell a missing answer from an empty list have to test the answer
  // first.
  auto parsed = nlohmann::json::parse(answer->substr(open), nullptr, false);
  return parsed.is_array() ? parsed : nlohmann::json::array();
}

// Texts that run out of their views by design (a marquee, say), each with
// its reason; none so far. Every other overflow a road meets fails it.
struct IntendedOverflow {
  std::string controller;
  std::string text;
  std::string reason;
};
const std::vector<IntendedOverflow> kIntendedOverflows{};

bool intended(const nlohmann::json& found) {
  return std::any_of(kIntendedOverflows.begin(), kIntendedOverflows.end(), [&found](const IntendedOverflow& allowed) {
    return found.value("controller", "") == allowed.controller && found.value("text", "") == allowed.text;
  });
}

// The local date `back` days before today.
std::tm localDay(int back) {
  // Widened to time_t before the multiplication, so that the seconds are not counted in an int.
  const std::time_t day = std::time(nullptr) - std::time_t{back} * 24 * 3600;
  std::tm local{};
  ::localtime_r(&day, &local);
  return local;
}

}  // namespace

// The values are matched to Speech's fields by position alone: a field added or moved there has to
// be added or moved in both languages here. The two empty lists are the options and the taps on
// the sign-in screen.
const Speech kChinese = {"Chinese on the 4.7-inch phone",
                         {},
                         {},
                         "性别",
                         "男",
                         "生日",
                         "身高",
                         "体重",
                         "每日步数目标",
                         "步",
                         "千卡",
                         "(步)",
                         "(千卡)",
                         "昨晚睡得不错",
                         "00:00",
                         "07:00",
                         [](int back) {  // "12月5日"
                           const std::tm day = localDay(back);
                           // tm_mon counts from 0, so December's 11 is written as 12.
                           return std::to_string(day.tm_mon + 1) + "月" + std::to_string(day.tm_mday) + "日";
                         }};
const Speech kEnglishOn4Inch = {"English on the 4-inch phone",
                                {"--language", "en", "--profile", "4in"},
                                {"Agree and continue", "Other options"},
                                "Sex",
                                "Male",
                                "Birthday",
                                "Height",
                                "Weight",
                                "Daily step goal",
                                "steps",
                                "kcal",
                                "(steps)",
                                "(kcal)",
                                "You slept well last night",
                                "12:00 AM",
                                "7:00 AM",
                                [](int back) {  // "Dec 5"
                                  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                                  const std::tm day = localDay(back);
                                  return std::string(kMonths[day.tm_mon]) + " " + std::to_string(day.tm_mday);
                                }};

std::string figureBefore(const std::vector<std::string>& texts, const std::string& label) {
  // Starts at 1, since a label that comes first has nothing before it. The first label with a text
  // before it wins: {"6150", "steps"} gives "6150" for "steps".
  for (size_t i = 1; i < texts.size(); ++i) {
    if (texts[i] == label) return texts[i - 1];
  }
  return "(no " + label + ")";
}

std::string textAfter(const std::vector<std::string>& texts, const std::string& label) {
  // Written as i + 1 < size, because size() - 1 would wrap round for an empty list. A label that
  // comes last has no text after it and is passed over.
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    if (texts[i] == label) return texts[i + 1];
  }
  return "(no " + label + ")";
}

std::vector<long> numbersIn(const std::string& line) {
  std::vector<long> numbers;
  const size_t colon = line.find(": ");
  if (colon == std::string::npos) return numbers;
  // In "steps: 6150 11100; every day" the colon is at 5 and the semicolon at 17, so 10 characters
  // from 7 on are kept. Without a semicolon the count stays huge and substr stops at the line's
  // end.
  std::istringstream in(line.substr(colon + 2, line.find(';') - colon - 2));
  for (long n; in >> n;) numbers.push_back(n);
  return numbers;
}

void Road::TearDown() {
  // The pid must be above 0: kill would take 0 or a negative number as a group of processes.
  if (app_ && app_->pid > 0) {
    ::kill(app_->pid, SIGINT);
    app_->finish(kStepSeconds);
  }
  // The window was made on the server's display, so it goes first and the server last.
  window_.reset();
  app_.reset();
  x_.reset();
  AppDriverTest::TearDown();
}

bool Road::begin(const std::vector<std::string>& extra, const std::string& ready) {
  x_ = std::make_unique<XServer>();
  if (!x_->start()) {
    ADD_FAILURE() << "Xvfb did not start";
    return false;
  }
  app_.emplace(startApp(x_->name(), extra));
  // One deadline for the whole start, not for each line: a talkative application gets no extra
  // time.
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStartSeconds);
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    // Asked for with an empty text, so that the lines before the ready one come back too and are
    // kept in story_. No process, no time left and no line all end in the failure below.
    auto line = app_->pid > 0 && left > 0 ? app_->waitFor("", left) : std::nullopt;
    if (!line) {
      std::string told;
      for (size_t i = story_.size() > 10 ? story_.size() - 10 : 0; i < story_.size(); ++i) told += "\n  " + story_[i];
      ADD_FAILURE() << "the application did not come to \"" << ready << "\"; its last lines:" << told;
      return false;
    }
    story_.push_back(*line);
    if (line->rfind(ready, 0) == 0) break;
  }
  window_.emplace(x_->display());
  if (!window_->find()) {
    ADD_FAILURE() << "no window named tarlin";
    return false;
  }
  return true;
}

std::string Road::storyLine(const std::string& prefix) const {
  for (const std::string& line : story_) {
    // Leading spaces are skipped before the comparison, so an indented line is found by its words
    // and returned without the indent.
    const size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line.compare(at, prefix.size(), prefix) == 0) return line.substr(at);
  }
  return {};
}

void Road::end() {
  ASSERT_TRUE(app_ && app_->pid > 0);
  ::kill(app_->pid, SIGINT);
  // Waits for the closing line before the exit status is taken, so a hang while closing shows up
  // as its own failure.
  EXPECT_TRUE(app_->waitFor("tarlin app: closed", kStepSeconds)) << app_->recentLines();
  EXPECT_EQ(app_->finish(kStepSeconds), 0);
}

bool Road::walk(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // An empty tap goes straight to the check of the screen, which lets a road begin with the
    // screen already in front.
    if (!step.tap.empty() && !tapOn(app(), window(), step.tap)) return false;
    ::testing::AssertionResult shows = showsScreen(app(), step.controller, step.visible);
    if (!shows) {
      ADD_FAILURE() << "after a tap on \"" << step.tap << "\": " << shows.message();
      return false;
    }
    // An overflow is recorded as a failure but does not end the walk.
    checkTextsFit(step.controller + " after a tap on \"" + step.tap + "\"");
  }
  return true;
}

bool Road::clickOnce(const std::string& name) {
  auto place = whereIs(app(), name, kStepSeconds);
  if (!place) {
    ADD_FAILURE() << "nothing named \"" << name << "\" is shown" << app().recentLines();
    return false;
  }
  ::usleep(500 * 1000);
  place = whereIs(app(), name, kStepSeconds);
  if (!place) {
    ADD_FAILURE() << "\"" << name << "\" went away" << app().recentLines();
    return false;
  }
  window().click(place->first, place->second);
  return true;
}

void Road::turnWheel(double x, double middle, int rows, double rowHeight) {
  for (int left = rows; left != 0;) {
    // Clamping keeps the sign, so 6 rows become drags of 5 and 1, and -25 become five of -5; 0
    // rows drag nothing.
    const int step = std::clamp(left, -5, 5);
    // A drag starts 2.5 rows from the band, on the side it moves away from. With rows of 32
    // points, 5 rows up run from 80 below the middle to 80 above it.
    const double from = middle + (step > 0 ? 2.5 : -2.5) * rowHeight;
    window().drag(x, from, x, from - step * rowHeight);
    // The wheel comes to rest on the application's clock, which a loaded
    // machine keeps late: the next drag waits for it, not for a time.
    if (!settle(app())) ADD_FAILURE() << "the wheel did not come to rest: " << busyReason(app());
    left -= step;
  }
}

bool Road::waitUntilGone(const std::string& name, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  // Looks before it tests the deadline, so there is one look even with 0 seconds. A name that was
  // never shown counts as gone at once: wait for it to show first where that matters.
  while (whereIs(app(), name, 0)) {
    if (Clock::now() > deadline) return false;
    ::usleep(250 * 1000);
  }
  return true;
}

bool Road::waitForController(const std::string& controller, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (shownController(app()) != controller) {
    if (Clock::now() > deadline) return false;
    ::usleep(250 * 1000);
  }
  return true;
}

bool Road::skipUntil(const std::function<bool()>& done, int seconds, int every) {
  for (int skipped = 0; skipped < seconds; ++skipped) {
    // With 12 seconds and every 5, done is asked before any skip, after 5 and 10, and once more
    // after the 12th at the end. `every` must not be 0, as it divides.
    if (skipped % every == 0 && done()) return true;
    if (ask("clock forward 1") != "clock forward 1 s") {
      ADD_FAILURE() << "the clock did not skip" << app().recentLines();
      return false;
    }
  }
  return done();
}

bool Road::bringUp(const std::string& name) {
  for (int drags = 0;; ++drags) {
    // A list still gliding would give a place that is out of date by the time it is used.
    if (!settle(app())) return false;
    const auto place = waitForView(name, 0);
    if (place && place->second < kPointsHigh * 0.75) return true;
    // Tested after the look, so the fifth drag's result is still seen: six looks for five drags.
    if (drags == 5) return false;
    window().drag(kPointsWide / 2.0, 550, kPointsWide / 2.0, 350);
  }
}

std::string Road::ask(const std::string& command) {
  app().send(command);
  return app().waitFor(command, kStepSeconds).value_or("(no answer to " + command + ")");
}

bool Road::showsText(const std::string& text, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto shown = texts();
    // The whole text must be equal; a part of a longer one does not count.
    if (std::find(shown.begin(), shown.end(), text) != shown.end()) return true;
    if (Clock::now() > deadline) return false;
    ::usleep(250 * 1000);
  }
}

std::string Road::textOf(const std::string& name) {
  app().send("text " + name);
  const auto answer = app().waitFor("text " + name + " ", kStepSeconds);
  if (!answer) return {};
  // Skips "text ", the name and one space, 5 + 1 characters beside the name: for "hour" the JSON
  // starts at 10. Anything but a JSON string gives an empty text.
  auto parsed = nlohmann::json::parse(answer->substr(name.size() + 6), nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string();
}

std::vector<std::string> Road::texts() {
  app().send("texts");
  std::vector<std::string> list;
  for (const auto& text : arrayIn(app().waitFor("texts ", kStepSeconds))) {
    if (text.is_string()) list.push_back(text.get<std::string>());
  }
  return list;
}

std::string Road::textsShown() {
  std::string line = "\nthe texts shown:";
  for (const std::string& text : texts()) line += " \"" + text + "\"";
  return line;
}

void Road::checkTextsFit(const std::string& where) {
  app().send("overflow");
  const auto answer = app().waitFor("overflow ", kStepSeconds);
  // Tested here because arrayIn would turn a missing answer into an empty list, which would pass
  // as no overflow.
  if (!answer) {
    ADD_FAILURE() << where << ": no overflow answer" << app().recentLines();
    return;
  }
  for (const auto& found : arrayIn(answer)) {
    if (!intended(found)) ADD_FAILURE() << where << ": a text runs out of its view " << found.dump();
  }
}

void Road::look(const std::string& where, bool unsettled) {
  // Only the comparison of window and frame needs a screen at rest; the checks below run on
  // unsettled screens too.
  if (!unsettled) EXPECT_TRUE(checkWindowShowsTheFrame(app(), window()).has_value()) << where;
  checkTextsFit(where);
  for (const std::string& text : texts())
    EXPECT_FALSE(looksLikeAKey(text)) << where << ": a raw key \"" << text << "\"";
  app().send("placeholders");
  const nlohmann::json standIns = arrayIn(app().waitFor("placeholders ", kStepSeconds));
  EXPECT_TRUE(standIns.empty()) << where << ": stand-in pictures " << standIns.dump();
}

void Road::keep(const std::string& name) {
  app().send("png " + (folder / (name + ".png")).string());
  EXPECT_TRUE(app().waitFor("png ", kStepSeconds));
}

std::string Road::log() const { return errors(); }

bool Road::pullToSynchronise() {
  const auto synchronised = [&] {
    size_t count = 0;
    const std::string log = this->log();
    // Moving on by one after each match keeps find from returning the same place for ever.
    for (size_t at = 0; (at = log.find("sync band data suc", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  // Counted before the pull, since the log keeps the lines of earlier synchronisations and only a
  // higher count proves a new one.
  const size_t before = synchronised();
  window().drag(wide() / 2, 300, wide() / 2, 450);
  const auto deadline = Clock::now() + std::chrono::duration<double>(kStepSeconds);
  while (synchronised() == before && Clock::now() < deadline) ::usleep(250 * 1000);
  return synchronised() > before;
}

// A sixth of the width is the middle of the first third: 60 points on a screen of 360.
void Road::tapHomeTab() { window().click(wide() / 6.0, high() - kTabBarPoints / 2.0); }

}  // namespace desktoptest
