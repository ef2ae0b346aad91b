#include "demo/Demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "base/Calendar.h"
#include "support/TestSupport.h"

namespace {

// Whether the line holds a run of ten or more hexadecimal byte pairs, as a
// byte dump does ("0A 1B ..", "0a:1b:..", "0a1b2c.."); identities (an 8-byte
// device id, a 6-byte address) stay below that.
bool holdsByteDump(const std::string& line) {
  int pairs = 0;
  size_t i = 0;
  while (i + 1 < line.size()) {
    if (std::isxdigit(static_cast<unsigned char>(line[i])) && std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
      if (++pairs >= 10) return true;
      i += 2;
      if (i < line.size() && (line[i] == ' ' || line[i] == ':')) ++i;
    } else {
      pairs = 0;
      ++i;
    }
  }
  return false;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DemoTest : public tarlin::test::TempHome {
 protected:
  // Runs the whole demo on the virtual clock; the story's lines in order.
  std::vector<std::string> runDemo() {
    const std::string root = platform::Files::root();
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<int> outcome{-1};
    demo::DemoOptions options;
    options.logFile = logFile();
    options.say = [&](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
    // The log's console echo stays out of the test's output.
    platform::ConsoleCapture quiet = platform::Console::capture();
    demo::startDemo(options, [&](bool ok) { outcome = ok ? 1 : 0; });
    // The story takes about half an hour of the phone's time (the run alone 29 minutes).
    for (int i = 0; i < 7200 && outcome < 0; ++i) platform::runFor(1);
    console_ = quiet.text();
    // The demo's own home is gone; late work must not make it again.
    EXPECT_EQ(platform::Files::root(), root) << "the demo kept its removed home as the process's root";
    EXPECT_EQ(outcome, 1) << "the demo did not finish well";
    std::lock_guard lock(mutex);
    return lines;
  }
  std::string logFile() const { return home() + "/demo.log"; }
  std::string console_;  // what the demo wrote on the console
};

// Lower-case hexadecimal digits of `text` with the separators of dumps and
// addresses (" ", ":", "-") taken out, so an identity is found however it was
// printed.
std::string hexRun(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == ':' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

std::string hexOf(const uint8_t* bytes, size_t size, bool reversed) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[reversed ? size - 1 - i : i]);
    out += pair;
  }
  return out;
}

bool isAddressChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '+' || c == '-';
}

// "name@host.tld", the "@" possibly percent-encoded.
bool holdsEmailAddress(const std::string& line) {
  for (size_t at = 0; at < line.size(); ++at) {
    size_t after = line[at] == '@' ? at + 1 : line.compare(at, 3, "%40") == 0 ? at + 3 : 0;
    if (after == 0 || at == 0 || !isAddressChar(line[at - 1])) continue;
    size_t end = after;
    while (end < line.size() && isAddressChar(line[end])) ++end;
    std::string host = line.substr(after, end - after);
    size_t dot = host.rfind('.');
    if (dot != std::string::npos && dot > 0 && host.size() - dot > 2) return true;
  }
  return false;
}

// A random UUID (8-4-4-4-12 hexadecimal digits, version 4): a peripheral's
// identifier.
bool holdsDeviceUuid(const std::string& line) {
  static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};
  for (size_t start = 0; start + 36 <= line.size(); ++start) {
    size_t i = start;
    bool uuid = true;
    for (size_t g = 0; g < 5 && uuid; ++g) {
      for (size_t k = 0; k < kGroups[g] && uuid; ++k, ++i) uuid = std::isxdigit(static_cast<unsigned char>(line[i]));
      if (uuid && g < 4) uuid = line[i++] == '-';
    }
    // The central hands out random (version 4) identifiers; services and
    // characteristics carry other forms.
    if (uuid && line[start + 14] == '4' && std::strchr("89abAB", line[start + 19]) != nullptr) return true;
  }
  return false;
}

// The development ID service numbers its users from 1000000001 (China) and
// 2000000001 (elsewhere); the partner's service numbers its users in the
// thousands and millions and hands out codes and tokens "ac_<n>", "at_<n>",
// "pt_<n>" and "st_<n>"; an account's identifier at its provider follows
// "thirdId:" or "third_id". A user's or member's number is caught wherever
// it is named, the partner's short ones included.
bool holdsAccountIdentifier(const std::string& line) {
  static const std::regex kUserId(R"((^|[^0-9])[12]0{5}[0-9]{4}([^0-9]|$))");
  static const std::regex kNamedUser(R"(\b(user|member)[ _]?(id)?["']?\s*[:=]?\s*["']?[0-9]{3,})", std::regex::icase);
  static const std::regex kPartnerCode(R"(\b(ac|at|pt|st)_[0-9]+)");
  static const std::regex kThirdId(R"(\bthird_?id["']?\s*[:=]\s*["']?(?!\*{6}|\(null\))[0-9A-Za-z])",
                                   std::regex::icase);
  return std::regex_search(line, kUserId) || std::regex_search(line, kNamedUser) ||
         std::regex_search(line, kPartnerCode) || std::regex_search(line, kThirdId);
}

// Every line of `text` that shows one of the demo devices' identities (the
// band's device id, the band's and the scale's addresses, in either byte
// order), a Bluetooth identifier (a UUID that is not a GATT one), an e-mail
// address, plain or percent-encoded, a user's identifier or an authorisation
// code.
std::vector<std::string> linesWithIdentities(const std::string& text) {
  auto band = blesim::SimulatedBand::create();
  auto scale = blesim::SimulatedScale::create();
  const auto deviceId = band->deviceRecord().deviceId;
  std::vector<std::string> needles;
  for (bool reversed : {false, true}) {
    needles.push_back(hexOf(deviceId.data(), deviceId.size(), reversed));
    for (const std::string& text : {band->addressText(), scale->addressText()}) {
      std::string address = hexRun(text);
      std::string swapped;
      for (size_t i = address.size(); i >= 2; i -= 2) swapped += address.substr(i - 2, 2);
      needles.push_back(reversed ? swapped : address);
    }
  }
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool leaks = holdsEmailAddress(line) || holdsDeviceUuid(line) || holdsAccountIdentifier(line);
    const std::string run = hexRun(line);
    for (const std::string& needle : needles) leaks = leaks || run.find(needle) != std::string::npos;
    if (leaks) found.push_back(line.substr(0, 300));
  }
  return found;
}

TEST_F(DemoTest, TellsAShortStoryAndLeavesTheDetailToTheLogFile) {
  std::vector<std::string> story = runDemo();
  std::string all;
  for (const std::string& line : story) all += line + "\n";
  SCOPED_TRACE(all);

  // A story a newcomer reads at a glance.
  ASSERT_GE(story.size(), 10u);
  EXPECT_LT(story.size(), 60u);
  const std::string logNamed = "the full log goes to " + logFile();
  EXPECT_EQ(story[0].substr(story[0].size() - std::min(story[0].size(), logNamed.size())), logNamed);
  EXPECT_EQ(story.back().rfind("Demo finished", 0), 0u);

  // No request bodies, JSON or byte dumps: no braces, no runs of hex bytes.
  for (const std::string& line : story) {
    EXPECT_EQ(line.find_first_of("{}[]"), std::string::npos) << line;
    EXPECT_FALSE(holdsByteDump(line)) << line;
    if (line.find(logFile()) == std::string::npos) EXPECT_LE(line.size(), 140u) << line;
  }

  // One progress line, ending well, and the week's steps and nights in two
  // lines (each day in full in the log).
  int progressLines = 0;
  for (const std::string& line : story) {
    if (line.rfind("Synchronisation of the ", 0) == 0) {
      ++progressLines;
      EXPECT_NE(line.find(" 0% 10% "), std::string::npos) << line;
      EXPECT_EQ(line.substr(line.size() - 5), " done") << line;
    }
  }
  EXPECT_EQ(progressLines, 1);
  EXPECT_TRUE(std::regex_search(
      all, std::regex(R"(\n  steps a day from \d{4}-\d\d-\d\d:( \d+){7}; every day analysed and uploaded\n)")));
  EXPECT_TRUE(std::regex_search(
      all, std::regex(R"(\n  nights, deep/light minutes:( \d+/\d+){7}; health store: \d+ samples\n)")));
  // Two band notices past 10,000 steps raise the step notice once, and opening it shows the day.
  EXPECT_NE(all.find("Band 0x22 x2, "), std::string::npos);
  EXPECT_NE(all.find("\" once, opens "), std::string::npos);
  // The alarm list and the call reminder on the simulated band, each step read back from it.
  EXPECT_NE(
      all.find("Alarms, slot 2 read back: added (07:00 on, days 31), off (07:00 off, days 31), deleted and hidden; "
               "ten alarms refuse an eleventh\n"),
      std::string::npos);
  EXPECT_NE(all.find("FF0F reads 010a; the rewrite check after a bind answers no\n"), std::string::npos);
  // The push step ends the story: one notification handed over twice is heard once.
  EXPECT_NE(all.find("; one notification handed over twice reached the delegate once\n"), std::string::npos);
  EXPECT_NE(all.find("Discovery: a poll found the new campaign \"City night run\" (2 campaigns stored, mark set) and "
                     "posted kvDiscoveryNewItem with newUser YES\n"),
            std::string::npos);
  // A weighing on the weight screen, a line a step, and each member's card in the story.
  EXPECT_TRUE(std::regex_search(
      all,
      std::regex(
          R"(\nWeighing screen over 2 members, someone on the scale: the pop-up follows \d+\.\dkg, \d+\.\dkg[^\n]*, steadies at 70\.2 kg\n)")));
  EXPECT_TRUE(std::regex_search(
      all,
      std::regex(
          R"(\n  matched to the owner alone \(within 3 kg of \d+\.\d kg\), stored 70\.2 kg \(fat [1-9]\d\.\d %[^\n]*\), uploaded alone \(1 request\)\n)")));
  EXPECT_TRUE(std::regex_search(
      all,
      std::regex(
          R"(\nWeight cards \(bands grey unless marked\): Owner 70\.2 kg: BMI \d+\.\d [^,]+, fat \d+\.\d % [^,]+, muscle [^\n]+\n    bone \d+\.\d kg [^,]+, water [^\n]+, visceral \d+ \S+; Mia: no weighings\n)")));

  // The last step is a first start through the screens: the partner's
  // account, the form's sheet and rulers at their starting values, and the
  // band search left for the main screen.
  EXPECT_TRUE(std::regex_search(all, std::regex(R"(  welcome, the form's sheet and rulers: rv-1005, )"
                                                R"(male, born \d{4}-\d\d, 170 cm, 60\.0 kg, [1-9]\d+ steps a day; )"
                                                R"(band search skipped: main screen\n)")))
      << "the form's values as the first start saved them";

  // The workout: the opening clip at once, the counted action's two numbers, the half-way notice
  // before the last action, the whistle ending it, then the finish reported to the cloud.
  // The clips run on over lines of their own: read as one list.
  std::string workout = all.substr(std::min(all.find("Workout of 3 actions"), all.size()));
  for (size_t wrap; (wrap = workout.find(",\n  ")) != std::string::npos;) workout.replace(wrap, 4, ", ");
  for (const char* clip : {"each clip at its second: 0.0 让我们开始今天的训练, ", " 次, ", " 1, ", " 2, ",
                           " 休息一下吧, ", " 本次训练过半, ", " 最后一个动作, ", " 哨子; done in "}) {
    EXPECT_NE(workout.find(clip), std::string::npos) << clip;
  }
  EXPECT_NE(workout.find(", the finish page said 恭喜你, 完成训练, 好样的; reported finished: PATCH .../trainings/3\n"),
            std::string::npos);

  // The log file holds the story and the detail behind it.
  const std::string log = fileText(logFile());
  EXPECT_NE(log.find("[Demo] " + story[2]), std::string::npos);
  EXPECT_NE(log.find("dealRawData:["), std::string::npos) << "the band's bytes are dumped there";
  EXPECT_NE(log.find("[SimBand] write"), std::string::npos) << "and the simulated band's traffic";
  EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 10 * static_cast<long>(story.size()));
  std::regex dayLine(R"(\[Demo\]   \d{4}-\d\d-\d\d: \d+ steps, \d+ m, \d+ kcal, slept \d+ min)");
  EXPECT_GE(std::distance(std::sregex_iterator(log.begin(), log.end(), dayLine), std::sregex_iterator()), 7)
      << "a line for each synchronised day";
  EXPECT_NE(log.find("with ten alarms an eleventh is refused: \"The band holds at most 10 alarms.\""),
            std::string::npos);

  // The week's day models: a summary in the story, a line per day in the log.
  std::smatch modelled;
  ASSERT_TRUE(
      std::regex_search(all, modelled, std::regex(R"(Day details: (\d) days modelled .* useful tips on (\d) days)")));
  EXPECT_GE(std::stoi(modelled[1]), 4);
  EXPECT_LE(std::stoi(modelled[2]), 6) << "three days of each week at most";
  std::regex dayModel(
      R"(  \d{4}-\d\d-\d\d: \d+ steps \(\d+% of goal\), \d+ kcal \(\d+ fillers\), sleep score -?\d+ beating \d+%, bad-sleep metric [0-5]; tips: )");
  EXPECT_GE(std::distance(std::sregex_iterator(log.begin(), log.end(), dayModel), std::sregex_iterator()), 4);
}

// The first line of the story matching `pattern`, with its groups.
std::smatch storyLine(const std::vector<std::string>& story, const std::string& pattern) {
  const std::regex expression(pattern);
  std::smatch match;
  for (const std::string& line : story) {
    if (std::regex_match(line, match, expression)) return match;
  }
  ADD_FAILURE() << "no line of the story matches " << pattern;
  return match;
}

// The recorded run is told as the run service keeps it: the distance it
// received (whole tens of metres) is the one the history and the totals list,
// and the totals' calories are the recorded run's.
TEST_F(DemoTest, TellsTheRunAsTheRunServiceKeepsIt) {
  std::vector<std::string> story = runDemo();
  std::string all;
  for (const std::string& line : story) all += line + "\n";
  SCOPED_TRACE(all);

  auto number = [](const std::ssub_match& group) { return group.matched ? std::stoll(group.str()) : -1LL; };
  std::smatch recorded = storyLine(story, R"(Run recorded \(.*\): (\d+) m in (\d+) s, \d+:\d\d /km, (\d+) kcal)");
  std::smatch uploaded = storyLine(story, R"(Run history: (?:the run of (\d+) m uploaded|uploaded as (\d+) m).*)");
  std::smatch listed = storyLine(story, R"(.*\d{4}-\d\d: \d+ \w+ \d\d:\d\d (\d+) m in (\d+) s;.*)");
  std::smatch totals = storyLine(story, R"(.* totals: 1 runs, (\d+) m, (\d+) s, (\d+) kcal)");
  ASSERT_FALSE(recorded.empty() || uploaded.empty() || listed.empty() || totals.empty());

  const long long metres = number(recorded[1]);
  ASSERT_GT(metres, 10) << "a run is kept only beyond 10 m";
  const long long sent = std::max(number(uploaded[1]), number(uploaded[2]));
  EXPECT_EQ(sent, metres - metres % 10);
  EXPECT_EQ(number(listed[1]), sent);
  EXPECT_EQ(number(totals[1]), sent);
  EXPECT_EQ(number(listed[2]), number(recorded[2]));
  EXPECT_EQ(number(totals[2]), number(recorded[2]));
  EXPECT_EQ(number(totals[3]), number(recorded[3]));
}

// The log travels with feedback and the console with bug reports: neither
// holds the band's device id, an address, a Bluetooth identifier, the e-mail
// address the demo signs up with, the users' identifiers (the ID service's,
// the partner's, a provider's) or an authorisation code; the log is the
// user's alone.
TEST_F(DemoTest, TheLogAndTheConsoleHoldNoIdentities) {
  runDemo();
  const std::string log = fileText(logFile());
  ASSERT_NE(log.find("dealRawData:["), std::string::npos) << "a full run was logged";
  ASSERT_NE(console_.find("URL:"), std::string::npos) << "requests were written on the console";
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"log", log}, {"console", console_}}) {
    std::vector<std::string> found = linesWithIdentities(text);
    std::string shown;
    for (size_t i = 0; i < found.size() && i < 5; ++i) shown += "\n" + found[i].substr(found[i].find("=> ") + 1);
    EXPECT_TRUE(found.empty()) << found.size() << " lines of the " << name << ", among them:" << shown;
  }
  EXPECT_EQ(std::filesystem::status(logFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The scan itself finds what it looks for.
  auto band = blesim::SimulatedBand::create();
  const std::string probes[] = {
      "bound " + band->addressText(),
      "read data:<" + hexOf(band->deviceRecord().deviceId.data(), 4, false) + " " +
          hexOf(band->deviceRecord().deviceId.data() + 4, 4, false) + ">",
      "[ID]5E1A0000-0000-4000-8000-000000000001",
      "URL:http://h/registrations/demo%40mail.example.com",
      "signed up as demo@mail.example.com",
      "KVAccountSDK login Success LoginInfo:tokenInfo:userId:2000000001",
      "upload login tag paramters: {\"userid\":\"1000000003\"}",
      "OAuth2 code ac_18 for that user",
      "thirdId:07023674443a84c1a8e168f67e881298",
      "thirdId:1005",
      "{\"third_id\":\"tp5c0ffee5c0ffee5c0ffee5c\"}",
      "signed profile: user 1002 \"Ravonia user\"; OAuth2 code ****** for that user",
      "Cookie: passToken=******; userId=1002",
      "{\"data\":{\"userId\":3000001}}",
      "save member = 2000000001,1",
      "serviceToken st_4 for the profile",
  };
  for (const std::string& probe : probes) EXPECT_EQ(linesWithIdentities(probe).size(), 1u) << probe;
  EXPECT_TRUE(linesWithIdentities("service 0000FEE0-0000-1000-8000-00805F9B34FB").empty());
  for (const char* masked : {"userId:******", "thirdId:******", "thirdId:(null)", "OAuth2 code ****** for that user",
                             "at 1772409600000 ms", "12000000001 steps", "signed profile: user ****** \"Ravonia user\"",
                             "save member = ******,1", "[Band Logic] room message: 1002", "user id.: 0", "format_12"}) {
    EXPECT_TRUE(linesWithIdentities(masked).empty()) << masked;
  }
}

// The demo's steps place the phone's walks, the band's week and the run
// around "now": they must hold at any hour, across midnight, a shortened
// daylight-saving day and the turn of the year.
struct PinnedInstant {
  const char* name;
  const char* timeZone;
  double secondsSince1970;
};

class DemoAtAnyHourTest : public DemoTest, public ::testing::WithParamInterface<PinnedInstant> {
 protected:
  void TearDown() override {
    (void)base::Calendar::setDefaultTimeZone(tarlin::test::kTimeZone);
    DemoTest::TearDown();
  }
};

TEST_P(DemoAtAnyHourTest, SucceedsWhateverTheWallClockSays) {
  ASSERT_TRUE(base::Calendar::setDefaultTimeZone(GetParam().timeZone));
  tarlin::test::virtualClock().setNow(base::Date{GetParam().secondsSince1970});
  std::vector<std::string> story = runDemo();
  std::string all;
  for (const std::string& line : story) all += line + "\n";
  ASSERT_FALSE(story.empty());
  EXPECT_EQ(story.back().rfind("Demo finished", 0), 0u) << all;
}

INSTANTIATE_TEST_SUITE_P(
    PinnedInstants, DemoAtAnyHourTest,
    ::testing::Values(PinnedInstant{"HalfAMinuteAfterMidnight", "Asia/Shanghai", 1772467230},   // 2026-03-03 00:00:30
                      PinnedInstant{"OneInTheMorning", "Asia/Shanghai", 1772470800},            // 01:00
                      PinnedInstant{"Noon", "Asia/Shanghai", 1772510400},                       // 12:00
                      PinnedInstant{"HalfAMinuteBeforeMidnight", "Asia/Shanghai", 1772553570},  // 23:59:30
                      PinnedInstant{"DaylightSavingDay", "Europe/Berlin",
                                    1774747800},                               // 2026-03-29 03:30, a 23-hour day
                      PinnedInstant{"NewYear", "Asia/Shanghai", 1798732830}),  // 2027-01-01 00:00:30
    [](const ::testing::TestParamInfo<PinnedInstant>& info) { return std::string(info.param.name); });

}  // namespace
