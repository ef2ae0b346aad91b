#include "app/Demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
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

// "  yyyy-MM-dd: <n> steps, ..." with the sleep of the day.
bool isDayLine(const std::string& line) {
  if (line.size() < 14 || line.compare(0, 2, "  ") != 0 || line.compare(12, 2, ": ") != 0) return false;
  for (size_t i = 2; i < 12; ++i) {
    bool dash = i == 6 || i == 9;
    if (dash ? line[i] != '-' : !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  }
  return line.find(" steps, ") != std::string::npos && line.find(" kcal, slept ") != std::string::npos;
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
    app::DemoOptions options;
    options.logFile = logFile();
    options.say = [&](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
    // The log's console echo stays out of the test's output.
    platform::ConsoleCapture quiet = platform::Console::capture();
    app::startDemo(options, [&](bool ok) { outcome = ok ? 1 : 0; });
    for (int i = 0; i < 600 && outcome < 0; ++i) platform::runFor(1);
    platform::Files::setRoot(root);  // the demo made a home of its own
    EXPECT_EQ(outcome, 1) << "the demo did not finish well";
    std::lock_guard lock(mutex);
    return lines;
  }
  std::string logFile() const { return home() + "/demo.log"; }
};

TEST_F(DemoTest, TellsAShortStoryAndLeavesTheDetailToTheLogFile) {
  std::vector<std::string> story = runDemo();
  std::string all;
  for (const std::string& line : story) all += line + "\n";
  SCOPED_TRACE(all);

  ASSERT_GE(story.size(), 10u);
  EXPECT_LT(story.size(), 60u);
  EXPECT_EQ(story[1], "The full log goes to " + logFile());
  EXPECT_EQ(story.back().rfind("Demo finished", 0), 0u);

  // No request bodies, JSON or byte dumps: no braces, no runs of hex bytes.
  for (const std::string& line : story) {
    EXPECT_EQ(line.find_first_of("{}[]"), std::string::npos) << line;
    EXPECT_FALSE(holdsByteDump(line)) << line;
    EXPECT_LE(line.size(), 140u) << line;
  }

  // One progress line, ending well, and a line for each synchronised day.
  int progressLines = 0;
  int dayLines = 0;
  for (const std::string& line : story) {
    if (line.rfind("  progress:", 0) == 0) {
      ++progressLines;
      EXPECT_EQ(line.substr(line.size() - 5), " done") << line;
    }
    if (isDayLine(line)) ++dayLines;
  }
  EXPECT_EQ(progressLines, 1);
  EXPECT_GE(dayLines, 7);
  // The push step ends the story: one notification handed over twice is heard once.
  EXPECT_NE(all.find("Push: one notification handed over twice reached the delegate once\n"), std::string::npos);

  // The log file holds the story and the detail behind it.
  const std::string log = fileText(logFile());
  EXPECT_NE(log.find("[Demo] " + story[2]), std::string::npos);
  EXPECT_NE(log.find("dealRawData:["), std::string::npos) << "the band's bytes are dumped there";
  EXPECT_NE(log.find("[SimBand] write"), std::string::npos) << "and the simulated band's traffic";
  EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 10 * static_cast<long>(story.size()));
}

}  // namespace
